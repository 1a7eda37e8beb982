/*
 * Maps font ids to pixel sizes and provides the kit's millisecond tick. The tick reads a
 * replaceable source when one is set and the steady clock otherwise.
 */
#include "kit/ctypes.h"

#include <atomic>
#include <chrono>

int32_t fontSizeOf(int32_t fontId) {
    // Pixel sizes of the kit's font ids.
    static constexpr int32_t sizes[] = {12, 18, 14, 12, 11, 10, 9, 13};
    // Any id outside the table, such as -1 or 8, gets 12.
    if (fontId < 0 || fontId >= static_cast<int32_t>(sizeof(sizes) / sizeof(sizes[0]))) return 12;
    return sizes[fontId];
}

namespace {
// Atomic, so a source set on one thread is seen by kitTicks() on another.
std::atomic<k27::kit::TickSource> tickSource{nullptr};
} // namespace

void k27::kit::setTickSource(TickSource source) {
    tickSource.store(source);
}

int32_t kitTicks() {
    if (const k27::kit::TickSource source = tickSource.load()) return source();
    using namespace std::chrono;
    static const steady_clock::time_point start = steady_clock::now();
    // Wraps after 24 days; callers compare differences only.
    return static_cast<int32_t>(duration_cast<milliseconds>(steady_clock::now() - start).count());
}
