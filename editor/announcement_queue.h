// AnnouncementQueue: the effect's announcements (program selected, program
// renamed, activity while armed) made on a thread other than the editor's,
// kept in order until the editor's thread applies them.
//
// A bounded multi-producer queue without locks (one sequence number per cell,
// after D. Vyukov's bounded queue): producers never wait, and when the queue is
// full the announcement is dropped and `overflowed` tells the consumer to
// rebuild its picture of the programs from scratch.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

namespace k27 {

struct Announcement {
    int32_t tag = 0;
    float value = 0.0f;
    intptr_t extra = 0;   // an integer; for a renaming, unused (see name)
    int32_t program = -1; // the effect's current program when announced
    char name[24] = {};   // the new name of a renaming
};

class AnnouncementQueue {
  public:
    static constexpr uint32_t kCapacity = 128; // a power of two

    AnnouncementQueue() {
        for (uint32_t i = 0; i < kCapacity; ++i)
            cells[i].sequence.store(i, std::memory_order_relaxed);
    }

    // Any thread. False (and overflowed set) when full.
    bool push(const Announcement& a) {
        uint32_t pos = tail.load(std::memory_order_relaxed);
        for (;;) {
            Cell& cell = cells[pos & (kCapacity - 1)];
            const uint32_t seq = cell.sequence.load(std::memory_order_acquire);
            const int32_t diff = int32_t(seq - pos);
            if (diff == 0) {
                if (tail.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                    cell.data = a;
                    cell.sequence.store(pos + 1, std::memory_order_release);
                    return true;
                }
            } else if (diff < 0) {
                overflowed.store(true, std::memory_order_relaxed);
                return false;
            } else {
                pos = tail.load(std::memory_order_relaxed);
            }
        }
    }

    // The editor's thread only.
    bool pop(Announcement& out) {
        Cell& cell = cells[head & (kCapacity - 1)];
        const uint32_t seq = cell.sequence.load(std::memory_order_acquire);
        if (int32_t(seq - (head + 1)) < 0) return false;
        out = cell.data;
        cell.sequence.store(head + kCapacity, std::memory_order_release);
        ++head;
        return true;
    }

    std::atomic<bool> overflowed{false};

  private:
    struct Cell {
        std::atomic<uint32_t> sequence;
        Announcement data;
    };
    Cell cells[kCapacity];
    std::atomic<uint32_t> tail{0};
    uint32_t head = 0;
};

} // namespace k27
