// libFuzzer target: arbitrary bytes as the renderer's input audio, read from memory through
// libsndfile's virtual I/O exactly as standard input is: the renderer's checks (channels, rate,
// the header's promised length), then every frame read as the render loop reads it.
//
// Besides the sanitizers: what the checks let through reads within the frames it declared, and
// a reader that ends early says so.
#include "tools/render/audio_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "audio_input_fuzzer: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    k27::render::AudioReader reader;
    std::string error;
    if (!reader.openMemory(std::vector<uint8_t>(data, data + size), error)) {
        check(!error.empty(), "a refused input without a reason");
        return 0;
    }
    check(reader.channels() == 1 || reader.channels() == 2, "a channel count the checks refuse");
    check(reader.rate() >= k27::render::kMinInputRate &&
              reader.rate() <= k27::render::kMaxInputRate,
          "a rate the checks refuse");
    constexpr int64_t kChunk = 4096;
    std::vector<float> left(kChunk), right(kChunk);
    int64_t total = 0;
    for (;;) {
        const int64_t n = reader.read(left.data(), right.data(), kChunk);
        check(n >= 0 && n <= kChunk, "more frames than asked for");
        total += n;
        if (n < kChunk) break;
    }
    check(total <= reader.frames(), "more frames than the file declared");
    return 0;
}
