// Renders stereo noise through any VST 2 module loaded by the plug-in host, for
// instruction counts under callgrind (run twice with different frame counts and
// divide the difference of the totals by the difference of the frames):
//   k27_plugin_frames <module.so> <frames> [program] [block]
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/plugin_host.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s module.so frames [program] [block]\n", argv[0]);
        return 2;
    }
    const long frames = std::atol(argv[2]);
    const int32_t block = argc > 4 ? std::atoi(argv[4]) : 512;
    if (block < 1 || block > 4096) {
        std::fprintf(stderr, "block size must be 1..4096\n");
        return 2;
    }
    k27::PluginHost host;
    if (!host.load(argv[1])) {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1], host.lastError().c_str());
        return 1;
    }
    host.open();
    host.setSampleRate(44100.0f);
    host.setBlockSize(block);
    if (argc > 3) host.setProgram(std::atoi(argv[3]));
    host.resume();
    host.startProcess();
    std::vector<float> l(block), r(block), outL(block), outR(block);
    uint32_t seed = 1;
    for (size_t i = 0; i < l.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        l[i] = static_cast<float>(seed >> 8) * (2.0f / 16777216.0f) - 1.0f;
        r[i] = -l[i] * 0.5f;
    }
    double sum = 0.0;
    for (long done = 0; done < 44032 + frames; done += block) {
        float* ins[2] = {l.data(), r.data()};
        float* outs[2] = {outL.data(), outR.data()};
        host.processReplacing(ins, outs, block);
        sum += outL[0];
    }
    host.stopProcess();
    host.suspend();
    std::printf("%ld frames, checksum %g\n", frames, sum);
    return 0;
}
