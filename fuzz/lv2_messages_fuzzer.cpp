// Fuzzes the reader of the LV2 program bar's messages: any bytes, read as the atom a host or a
// UI put on the control port (or the notify port), are either one well-formed request whose
// texts lie inside the bytes, or nothing. The same bytes as worker bytes are either a whole
// request or refused.
#include "lv2/bank_ops.h"
#include "lv2/messages.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "lv2_messages_fuzzer: %s\n", what);
        std::abort();
    }
}

// URIDs 1, 2, 3 … in the order of first use, so that the corpus can spell them as small numbers.
LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri) {
    auto& ids = *static_cast<std::map<std::string, LV2_URID>*>(handle);
    return ids.emplace(uri, static_cast<LV2_URID>(ids.size() + 1)).first->second;
}

bool inside(const void* p, uint32_t size, const uint8_t* data, size_t available) {
    const auto* b = static_cast<const uint8_t*>(p);
    return b >= data && b + size <= data + available;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::map<std::string, LV2_URID> table;
    static LV2_URID_Map map{&table, mapUri};
    static const k27::lv2::MessageUrids ids(&map);
    using namespace k27::lv2;

    // The parser reads from an aligned copy, as a host's buffers are.
    std::vector<uint64_t> aligned((size + 7) / 8 + 1);
    std::memcpy(aligned.data(), data, size);
    const auto* bytes = reinterpret_cast<const uint8_t*>(aligned.data());
    const auto* atom = reinterpret_cast<const LV2_Atom*>(bytes);
    const auto available = static_cast<uint32_t>(size);

    const Request r = parseRequest(ids, atom, available);
    if (r.kind == RequestKind::None) {
        check(r.text == nullptr && r.textSize == 0, "an ignored request carries a text");
    } else {
        check(size >= sizeof(LV2_Atom) && atom->size + sizeof(LV2_Atom) <= size,
              "a request was read from an atom larger than its bytes");
        if (r.text) {
            check(inside(r.text, r.textSize, bytes, size), "a text lies outside the bytes");
            check(r.textSize > 0 && r.text[r.textSize - 1] == '\0' &&
                      std::strlen(r.text) + 1 == r.textSize,
                  "a text does not end where its size says");
            WorkRequest work;
            check(toWorkRequest(r, work), "a parsed request does not fit the worker");
            WorkRequest back;
            check(fromWorkBytes(&work, work.usedSize(), back) && back.kind == r.kind,
                  "a request does not come back from worker bytes");
        }
        if (r.kind == RequestKind::SelectProgram || r.kind == RequestKind::CopyTo ||
            r.kind == RequestKind::Favourite)
            check(r.program >= 0 && r.program < kNumPrograms, "a program out of range");
    }

    const Notice n = parseNotice(ids, atom, available);
    if (n.name)
        check(inside(n.name, static_cast<uint32_t>(std::strlen(n.name) + 1), bytes, size),
              "a name lies outside the bytes");
    if (n.values)
        check(inside(n.values, kParamCount * sizeof(float), bytes, size),
              "values lie outside the bytes");

    WorkRequest work;
    if (fromWorkBytes(bytes, available, work))
        check(work.textSize == 0 || work.text[work.textSize - 1] == '\0',
              "worker bytes taken with an unterminated text");
    return 0;
}
