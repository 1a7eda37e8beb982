// TripleBuffer: hands the newest value of T from one writer thread to one reader thread without
// either ever waiting. The writer fills its own slot and swaps it into the middle; the reader
// swaps the middle out when it is newer than what it holds. Values in between may be skipped:
// the reader always gets the latest whole value, never a torn one.
#pragma once

#include <atomic>
#include <cstdint>

namespace k27 {

template <typename T> class TripleBuffer {
  public:
    // Writer side.
    T& writeSlot() { return slots[back]; }
    void publish() {
        back = middle.exchange(static_cast<uint8_t>(back | kFresh), std::memory_order_acq_rel) &
               kIndex;
    }

    // Reader side: true when a newer value arrived since the last call.
    bool update() {
        if (!(middle.load(std::memory_order_relaxed) & kFresh)) return false;
        front = middle.exchange(front, std::memory_order_acq_rel) & kIndex;
        return true;
    }
    const T& readSlot() const { return slots[front]; }

  private:
    static constexpr uint8_t kIndex = 3;
    static constexpr uint8_t kFresh = 4;
    T slots[3]{};
    uint8_t back = 0;               // writer's
    std::atomic<uint8_t> middle{1}; // shared: index, and kFresh while unread
    uint8_t front = 2;              // reader's
};

} // namespace k27
