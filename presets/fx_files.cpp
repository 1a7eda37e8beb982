/*
 * Turns preset bytes into program records and back, for any FileFormat when checking and for this
 * plug-in's format when parsing or writing. Both checks read the same 28-byte header through
 * headerOf and return the code of the first field that disagrees with the format. parseBank checks
 * the bank header, then walks the records behind it and stops at the first bad one. The writers
 * zero their output, stamp the header with putHeader and store every field big-endian with
 * putField, which is the inverse of fieldAt.
 */
#include "presets/fx_files.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace k27::presets {

namespace {

// Writes the most significant byte first: 0x01020304 becomes 01 02 03 04 at offset..offset+3,
// which the span must hold.
void putField(std::span<uint8_t> bytes, size_t offset, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    bytes[offset] = static_cast<uint8_t>(bits >> 24);
    bytes[offset + 1] = static_cast<uint8_t>(bits >> 16);
    bytes[offset + 2] = static_cast<uint8_t>(bits >> 8);
    bytes[offset + 3] = static_cast<uint8_t>(bits);
}

// The header fields both kinds of file share, behind the chunk magic and the size.
struct Header {
    // The fields in file order at offsets 0, 4, …, 24; count is the program count in a bank and
    // the parameter count in a program.
    int32_t chunkMagic, byteSize, fxMagic, version, fxId, fxVersion, count;
};

Header headerOf(std::span<const uint8_t> bytes) {
    return {fieldAt(bytes, 0),  fieldAt(bytes, 4),  fieldAt(bytes, 8), fieldAt(bytes, 12),
            fieldAt(bytes, 16), fieldAt(bytes, 20), fieldAt(bytes, 24)};
}

// Always stamps kK27Format's identifier and version, so the writers only produce this plug-in's
// files.
void putHeader(std::span<uint8_t> bytes, int32_t byteSize, int32_t fxMagic, int32_t count) {
    putField(bytes, 0, kChunkMagic);
    putField(bytes, 4, byteSize);
    putField(bytes, 8, fxMagic);
    putField(bytes, 12, kFormatVersion);
    putField(bytes, 16, kK27Format.pluginId);
    putField(bytes, 20, kK27Format.pluginVersion);
    putField(bytes, 24, count);
}

} // namespace

// The bytes are assembled as unsigned to avoid sign extension, then reinterpreted: FF 00 00 01
// gives 0xFF000001, which is -16777215.
int32_t fieldAt(std::span<const uint8_t> bytes, size_t offset) {
    return static_cast<int32_t>((static_cast<uint32_t>(bytes[offset]) << 24) |
                                (static_cast<uint32_t>(bytes[offset + 1]) << 16) |
                                (static_cast<uint32_t>(bytes[offset + 2]) << 8) |
                                static_cast<uint32_t>(bytes[offset + 3]));
}

int32_t checkBankHeader(std::span<const uint8_t> header, const FileFormat& format) {
    const Header h = headerOf(header);
    if (h.chunkMagic != kChunkMagic) return BankNoChunkMagic;
    // The size field counts everything behind itself, so it is 8 less than the whole: 18580 for
    // this plug-in's 18588-byte bank. A zero size is also accepted.
    if (h.byteSize != static_cast<int32_t>(format.bankSize() - 8) && h.byteSize != 0)
        return BankWrongSize;
    if (h.fxMagic != kBankMagic) return BankNoBankMagic;
    if (h.version != kFormatVersion) return BankWrongFormatVersion;
    if (h.fxId != format.pluginId) return BankOtherPlugin;
    if (h.fxVersion != format.pluginVersion) return BankOtherPluginVersion;
    if (h.count != format.numPrograms) return BankWrongProgramCount;
    // Bytes 28..155 are the reserved area.
    for (size_t i = 28; i < kBankHeaderSize; ++i)
        if (header[i] != 0) return BankReservedNotZero;
    return FileValid;
}

int32_t checkProgram(std::span<const uint8_t> record, const FileFormat& format) {
    const Header h = headerOf(record);
    if (h.chunkMagic != kChunkMagic) return ProgramNoChunkMagic;
    if (h.byteSize != static_cast<int32_t>(format.programSize() - 8) && h.byteSize != 0)
        return ProgramWrongSize;
    if (h.fxMagic != kProgramMagic) return ProgramNoProgramMagic;
    if (h.version != kFormatVersion) return ProgramWrongFormatVersion;
    if (h.fxId != format.pluginId) return ProgramOtherPlugin;
    if (h.fxVersion != format.pluginVersion) return ProgramOtherPluginVersion;
    // Bytes 24..27 of the name field (record bytes 52..55) must be zero. This is checked before
    // the parameter count, so a record with both faults reports ProgramNameTooLong.
    for (size_t i = kProgramNameSize; i < kFileNameSize; ++i)
        if (record[28 + i] != 0) return ProgramNameTooLong;
    if (h.count != format.numParams) return ProgramWrongParamCount;
    return FileValid;
}

std::span<const uint8_t> bankRecord(std::span<const uint8_t> bank, int32_t n,
                                    const FileFormat& format) {
    // Record n starts at 156 + n * programSize(); for this plug-in n = 2 starts at 156 + 288 =
    // 444.
    return bank.subspan(kBankHeaderSize + static_cast<size_t>(n) * format.programSize(),
                        format.programSize());
}

void readProgramFields(std::span<const uint8_t> record, char (&name)[kFileNameSize],
                       std::span<float> values, const FileFormat& format) {
    std::memcpy(name, record.data() + 28, kFileNameSize);
    // Taking the smaller count means a short `values` span gets only its first entries and is
    // never overrun.
    const size_t count = std::min(values.size(), static_cast<size_t>(format.numParams));
    for (size_t i = 0; i < count; ++i)
        values[i] = std::bit_cast<float>(fieldAt(record, kProgramHeaderSize + 4 * i));
}

void readProgram(std::span<const uint8_t> record, ProgramRecord& out) {
    char field[kFileNameSize];
    readProgramFields(record, field, out.values);
    std::memset(out.name, 0, sizeof out.name);
    // Zeroing the name first and copying 23 bytes leaves the name terminated even when the field
    // has no zero in its first 23 bytes.
    std::memcpy(out.name, field, kProgramNameSize - 1);
}

BankRead parseBank(std::span<const uint8_t> bytes, std::span<ProgramRecord, kNumPrograms> out) {
    // Input that is too short, even 18587 bytes, fails as BankNoChunkMagic without being read.
    if (bytes.size() < static_cast<size_t>(kBankFileSize)) return {BankNoChunkMagic, 0};
    BankRead result{checkBankHeader(bytes), 0};
    if (result.failure != FileValid) return result;
    // On a break, usable is the failed record's index, so exactly the records before it were read
    // and the later entries of `out` stay untouched. On success it ends at 128 with failure
    // FileValid.
    for (; result.usable < kNumPrograms; ++result.usable) {
        const auto record = bankRecord(bytes, result.usable);
        result.failure = checkProgram(record);
        if (result.failure != FileValid) break;
        readProgram(record, out[static_cast<size_t>(result.usable)]);
    }
    return result;
}

int32_t parseProgram(std::span<const uint8_t> bytes, ProgramRecord& out) {
    if (bytes.size() < static_cast<size_t>(kProgramFileSize)) return ProgramNoChunkMagic;
    const auto record = bytes.first(static_cast<size_t>(kProgramFileSize));
    const int32_t failure = checkProgram(record);
    if (failure == FileValid) readProgram(record, out);
    return failure;
}

void writeProgram(const ProgramRecord& record, std::span<uint8_t, kProgramFileSize> out) {
    // Zeroing first leaves the padding behind the name zero.
    std::fill(out.begin(), out.end(), uint8_t{0});
    putHeader(out, kProgramFileSize - 8, kProgramMagic, kNumParams);
    // strnlen is bounded by 24, so at most 24 name bytes are copied and bytes 24..27 of the field
    // stay zero, as checkProgram requires.
    const size_t length = strnlen(record.name, kProgramNameSize);
    std::memcpy(out.data() + 28, record.name, length);
    for (size_t i = 0; i < static_cast<size_t>(kNumParams); ++i)
        putField(out, kProgramHeaderSize + 4 * i, std::bit_cast<int32_t>(record.values[i]));
}

void writeBankHeader(std::span<uint8_t> out) {
    // Only the header is zeroed; writeProgram zeroes each record itself.
    std::fill(out.begin(), out.begin() + kBankHeaderSize, uint8_t{0});
    putHeader(out, kBankFileSize - 8, kBankMagic, kNumPrograms);
}

std::span<uint8_t, kProgramFileSize> bankRecord(std::span<uint8_t, kBankFileSize> bank, int32_t n) {
    return bank.subspan(kBankHeaderSize + static_cast<size_t>(n) * kProgramFileSize)
        .first<kProgramFileSize>();
}

void writeBank(std::span<const ProgramRecord, kNumPrograms> records,
               std::span<uint8_t, kBankFileSize> out) {
    writeBankHeader(out);
    for (int32_t n = 0; n < kNumPrograms; ++n)
        writeProgram(records[static_cast<size_t>(n)], bankRecord(out, n));
}

} // namespace k27::presets
