// The cells where the audio thread leaves its levels and the modulation light for whoever shows
// them (an editor reads them at its idle). Written with relaxed stores; any thread reads.
#pragma once

#include <atomic>
#include <cstdint>

namespace k27 {

struct EngineMeters {
    std::atomic<float> inPeakL{0.0f};
    std::atomic<float> inPeakR{0.0f};
    std::atomic<float> outPeakL{0.0f};
    std::atomic<float> outPeakR{0.0f};
    std::atomic<uint8_t> lfoPositive{0};
};

} // namespace k27
