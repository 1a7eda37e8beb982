/*
 * ReverbCore keeps the bank of programs, an atomic copy of the current program's values and a
 * described parameter table, and hands each change on to the engine runner. setParameter and
 * selectProgram write the bank, the atomics and the table, then tell the runner. The save
 * functions wrap a little-endian payload in a header that opened() checks field by field. Restores
 * decode into a separate bank or record first, so a failed check leaves the bank as it was, and
 * they end with selectProgram so the engine hears the restored values. Most methods do nothing, or
 * return empty or StateDamaged, when the bank was not allocated.
 */
#include "core/reverb_core.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <zlib.h>

namespace k27 {

namespace {

// State layout, little-endian:
//   0  "K27S"           magic
//   4  u32 version
//   8  u32 payload size  (bytes after the header)
//  12  u32 CRC-32 of the payload
//  16  payload: u32 current program, then 128 x (24 name bytes, 22 x f32 values)
// A program's state ("K27P") has the same header and one record as its payload.
constexpr char kStateMagic[4] = {'K', '2', '7', 'S'};
constexpr char kProgramMagic[4] = {'K', '2', '7', 'P'};
constexpr size_t kHeaderSize = 16;
constexpr size_t kRecordSize = kProgramNameSize + 4 * kNumParams;
// With the layout's 24-byte name and 22 values, a record is 24 + 88 = 112 bytes and the payload is
// 4 + 128 × 112 = 14340 bytes.
constexpr size_t kPayloadSize = 4 + kNumPrograms * kRecordSize;

// Least significant byte first: 0x01020304 is written as 04 03 02 01, whatever the machine's byte
// order.
void putU32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t getU32(const uint8_t* at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(at[i]) << (8 * i);
    return v;
}

uint32_t crcOf(const uint8_t* data, size_t size) {
    // zlib's CRC-32, seeded with the value crc32 returns for no data.
    return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), data, static_cast<uInt>(size)));
}

} // namespace

// The nothrow allocation may leave programs null; ok() and the early checks below test for that.
ReverbCore::ReverbCore() : programs(new (std::nothrow) ProgramBank{}) {
    for (auto& v : values)
        v.store(0.0f, std::memory_order_relaxed);
    initParamTable(table);
}

ReverbCore::~ReverbCore() = default;

void ReverbCore::describe(int32_t index, float value) {
    float engineValue = 0.0f;
    // The table record is brought up to date for the new value; the engine-side value it also
    // yields is not used here.
    describeParam(table[index], value, engineValue);
}

void ReverbCore::setParameter(int32_t index, float value) {
    if (index < 0 || index >= kParamCount || !programs) return;
    (*programs)[currentProgram()].values[index] = value;
    values[index].store(value, std::memory_order_relaxed);
    describe(index, value);
    runner.setParameter(index, value);
}

float ReverbCore::parameter(int32_t index) const {
    if (index < 0 || index >= kParamCount) return 0.0f;
    return values[index].load(std::memory_order_relaxed);
}

void ReverbCore::selectProgram(int32_t program) {
    if (!programs || program < 0 || program >= kNumPrograms) return;
    // The index is stored first, so currentProgram() already names the new program while its
    // values are copied in.
    current.store(program, std::memory_order_relaxed);
    const ProgramRecord& record = (*programs)[program];
    for (int32_t i = 0; i < kParamCount; ++i) {
        values[i].store(record.values[i], std::memory_order_relaxed);
        describe(i, record.values[i]);
    }
    // The whole record goes to the runner at once, not as kParamCount separate parameter changes.
    runner.applyProgram(record.values);
}

bool ReverbCore::rebuild(float rate) {
    return runner.build(rate);
}

namespace {

// The header in front of a payload: magic, version, payload size, CRC-32 of the payload.
std::vector<uint8_t> sealed(const char (&magic)[4], std::vector<uint8_t>&& blob) {
    // The blob already holds the payload after 16 zero bytes; only those first 16 bytes are
    // written here.
    std::memcpy(blob.data(), magic, 4);
    putU32(blob.data() + 4, ReverbCore::kStateVersion);
    // The stored size excludes the header; for a whole bank it is 14340.
    putU32(blob.data() + 8, static_cast<uint32_t>(blob.size() - kHeaderSize));
    putU32(blob.data() + 12, crcOf(blob.data() + kHeaderSize, blob.size() - kHeaderSize));
    return std::move(blob);
}

// The payload of a blob that passes every check of its header, or a code below 0.
int32_t opened(const char (&magic)[4], const void* data, size_t size, size_t payloadSize,
               const uint8_t*& payload) {
    // The order of the checks decides the code: short, then wrong magic, then version 0 (damaged)
    // or newer, then size field, then bytes present, then CRC. Bytes beyond the payload are
    // accepted and ignored.
    if (!data || size < kHeaderSize) return ReverbCore::StateTooShort;
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (std::memcmp(bytes, magic, 4) != 0) return ReverbCore::StateNotOurs;
    const uint32_t version = getU32(bytes + 4);
    if (version == 0) return ReverbCore::StateDamaged;
    if (version > static_cast<uint32_t>(ReverbCore::kStateVersion))
        return ReverbCore::StateNewerVersion;
    // The size field must equal the expected payload exactly, so a blob of the other kind or
    // another layout is refused before its bytes are read.
    if (getU32(bytes + 8) != payloadSize) return ReverbCore::StateDamaged;
    // size is at least kHeaderSize here, so the subtraction cannot wrap.
    if (size - kHeaderSize < payloadSize) return ReverbCore::StateTooShort;
    // payload is set before the CRC test, so a caller must ignore it whenever the return is not 0.
    payload = bytes + kHeaderSize;
    if (crcOf(payload, payloadSize) != getU32(bytes + 12)) return ReverbCore::StateDamaged;
    return 0;
}

void putRecord(uint8_t* at, const ProgramRecord& record) {
    std::memcpy(at, record.name, kProgramNameSize);
    for (int32_t i = 0; i < kNumParams; ++i)
        putU32(at + kProgramNameSize + 4 * i, std::bit_cast<uint32_t>(record.values[i]));
}

// False for a name without its terminator or a value outside 0..1 (NaN included).
bool getRecord(const uint8_t* at, ProgramRecord& record) {
    std::memcpy(record.name, at, kProgramNameSize);
    // A zero last byte guarantees the name ends within its 24 bytes.
    if (record.name[kProgramNameSize - 1] != '\0') return false;
    for (int32_t i = 0; i < kNumParams; ++i) {
        const float v = std::bit_cast<float>(getU32(at + kProgramNameSize + 4 * i));
        // Written as a negated range test so that NaN, for which both comparisons are false, is
        // refused too.
        if (!(v >= 0.0f && v <= 1.0f)) return false;
        record.values[i] = v;
    }
    return true;
}

} // namespace

std::vector<uint8_t> ReverbCore::saveState() const {
    if (!programs) return {};
    std::vector<uint8_t> blob(kHeaderSize + kPayloadSize, 0);
    uint8_t* payload = blob.data() + kHeaderSize;
    putU32(payload, static_cast<uint32_t>(currentProgram()));
    for (int32_t p = 0; p < kNumPrograms; ++p)
        putRecord(payload + 4 + p * kRecordSize, (*programs)[p]);
    return sealed(kStateMagic, std::move(blob));
}

int32_t ReverbCore::restoreState(const void* data, size_t size) {
    if (!programs) return StateDamaged;
    const uint8_t* payload = nullptr;
    // A non-zero code from opened() is returned unchanged.
    if (const int32_t code = opened(kStateMagic, data, size, kPayloadSize, payload)) return code;
    // Everything is checked into a copy before the bank is touched.
    auto incoming = std::unique_ptr<ProgramBank>(new (std::nothrow) ProgramBank{});
    if (!incoming) return StateDamaged;
    const uint32_t program = getU32(payload);
    if (program >= static_cast<uint32_t>(kNumPrograms)) return StateDamaged;
    for (int32_t p = 0; p < kNumPrograms; ++p)
        if (!getRecord(payload + 4 + p * kRecordSize, (*incoming)[p])) return StateDamaged;
    *programs = *incoming;
    // Reselecting refreshes the atomics, the table and the engine from the new bank.
    selectProgram(static_cast<int32_t>(program));
    return 0;
}

std::vector<uint8_t> ReverbCore::saveProgramState() const {
    if (!programs) return {};
    std::vector<uint8_t> blob(kHeaderSize + kRecordSize, 0);
    // Only the current program's record goes after the header, with no program index.
    putRecord(blob.data() + kHeaderSize, (*programs)[currentProgram()]);
    return sealed(kProgramMagic, std::move(blob));
}

int32_t ReverbCore::restoreProgramState(const void* data, size_t size) {
    if (!programs) return StateDamaged;
    const uint8_t* payload = nullptr;
    if (const int32_t code = opened(kProgramMagic, data, size, kRecordSize, payload)) return code;
    ProgramRecord record;
    if (!getRecord(payload, record)) return StateDamaged;
    (*programs)[currentProgram()] = record;
    // Reselecting the same program pushes the new values to the atomics, the table and the engine.
    selectProgram(currentProgram());
    return 0;
}

} // namespace k27
