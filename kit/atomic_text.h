// AtomicText: a short text that one thread may replace while another reads it.
//
// A sequence counter guards the characters (themselves atomics): a reader
// copies and retries when a writer ran meanwhile, so it never sees a mixture
// of two texts. Writers are serialised by the counter's odd state. No fences
// (ThreadSanitizer does not model them): the characters carry release/acquire.
// Used for control texts that the effect may set from any thread.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace k27::kit {

template <size_t N> class AtomicText {
  public:
    AtomicText() { chars[0].store(0, std::memory_order_relaxed); }

    // Copies at most N - 1 characters of text (null = empty).
    void set(const char* text) {
        uint32_t s = seq.load(std::memory_order_relaxed);
        for (;;) {
            if ((s & 1u) == 0 && seq.compare_exchange_weak(s, s + 1, std::memory_order_acquire,
                                                           std::memory_order_relaxed))
                break;
            s = seq.load(std::memory_order_relaxed);
        }
        // Release stores: a reader that sees one of these characters also sees
        // the odd counter, and so retries.
        size_t i = 0;
        if (text)
            for (; i + 1 < N && text[i]; ++i)
                chars[i].store(text[i], std::memory_order_release);
        chars[i].store(0, std::memory_order_release);
        seq.store(s + 2, std::memory_order_release);
    }

    // Copies the text into out (N bytes at least, always terminated).
    void get(char* out) const {
        for (;;) {
            const uint32_t before = seq.load(std::memory_order_acquire);
            if (before & 1u) continue;
            size_t i = 0;
            for (; i + 1 < N; ++i) {
                const char c = chars[i].load(std::memory_order_acquire);
                out[i] = c;
                if (!c) break;
            }
            out[N - 1] = 0;
            if (seq.load(std::memory_order_relaxed) == before) return;
        }
    }

    static constexpr size_t capacity = N;

  private:
    std::array<std::atomic<char>, N> chars{};
    std::atomic<uint32_t> seq{0};
};

} // namespace k27::kit
