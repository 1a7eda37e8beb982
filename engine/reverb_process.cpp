// ReverbEngine::process(): the checks every variant shares, then the variant
// of the audio path chosen when the module loaded (audio_path_select.cpp).
#include "engine/audio_path_variants.h"
#include "engine/reverb_engine.h"

namespace {

void passDry(ReverbEngine& e) {
    if (!e.replacing) return;
    for (int c = 0; c < 2; ++c) {
        const float* in = e.inputs[c];
        float* out = e.outputs[c];
        for (int32_t n = 0; n < e.sampleFrames; ++n)
            out[n] = in[n];
    }
}

} // namespace

void ReverbEngine::process() {
    if (sampleFrames <= 0) return;
    if (!buffersReady()) {
        passDry(*this);
        return;
    }
    activeAudioPath()(*this);
}
