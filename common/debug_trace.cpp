#include "debug_trace.h"

#ifdef K27_TRACE
#include <atomic>

namespace k27 {
namespace {
struct Installed {
    TraceSink sink;
    void* context;
};
std::atomic<const Installed*> installed{nullptr};
Installed slots[2];
int nextSlot = 0;
} // namespace

// Tests install sinks from one thread at a time; the double slot keeps a
// concurrent emitter reading a complete pair while the other slot is rewritten.
void setTraceSink(TraceSink sink, void* context) {
    if (!sink) {
        installed.store(nullptr, std::memory_order_release);
        return;
    }
    Installed& slot = slots[nextSlot];
    nextSlot ^= 1;
    slot = {sink, context};
    installed.store(&slot, std::memory_order_release);
}

void emitTrace(const char* message, const TraceValue& value) {
    if (const Installed* current = installed.load(std::memory_order_acquire))
        current->sink(current->context, message, value);
}
} // namespace k27
#endif
