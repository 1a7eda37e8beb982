// Renders noise through factory program 0 at 44.1 kHz in blocks of 512 (or
// the second argument), for counting instructions per frame under callgrind:
//   valgrind --tool=callgrind k27_engine_frames 44100   (and again with 88200;
//   the difference of the two totals divided by 44100 is the per-frame cost).
// K27_ISA picks the audio path's variant (valgrind runs none beyond AVX2).
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/reverb_engine.h"

int main(int argc, char** argv) {
    const long frames = argc > 1 ? std::atol(argv[1]) : 44100;
    const int32_t block = argc > 2 ? std::atoi(argv[2]) : 512;
    if (block < 1 || block > 4096) {
        std::fprintf(stderr, "block size must be 1..4096\n");
        return 2;
    }
    static const float program0[kParamCount] = {
        0.201712f, 0.568278f, 0.666667f, 0.8704f,   0.71307f,  0.431722f, 0.649024f, 0.359722f,
        0.319207f, 0.136555f, 0.650375f, 0.469888f, 0.833333f, 0.306944f, 0.124778f, 0.190149f,
        0.276833f, 0.414079f, 0.636555f, 0.375222f, 1.0f,      1.0f};
    ReverbEngine* e = new ReverbEngine();
    e->clear(44100.0f);
    e->init();
    e->setParameter(CommandReset, 0.0f);
    for (int32_t i = 0; i < kParamCount; ++i)
        e->setParameter(i, program0[i]);

    std::vector<float> l(block), r(block), outL(block), outR(block);
    uint32_t seed = 1;
    for (size_t i = 0; i < l.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        l[i] = static_cast<float>(seed >> 8) * (2.0f / 16777216.0f) - 1.0f;
        r[i] = -l[i] * 0.5f;
    }
    // One second first, so the program's 100 ms glide is over in both runs.
    double sum = 0.0;
    for (long done = 0; done < 44032 + frames; done += block) {
        float* ins[2] = {l.data(), r.data()};
        float* outs[2] = {outL.data(), outR.data()};
        e->inputs = ins;
        e->outputs = outs;
        e->sampleFrames = block;
        e->replacing = 1;
        e->process();
        sum += outL[0];
    }
    std::printf("%ld frames, checksum %g\n", frames, sum);
    e->freeBuffers();
    delete e;
    return 0;
}
