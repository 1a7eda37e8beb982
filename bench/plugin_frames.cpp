// Renders stereo noise through any VST 2 module loaded by the plug-in host, for
// instruction counts under callgrind (run twice with different frame counts and
// divide the difference of the totals by the difference of the frames):
//   k27_plugin_frames <module.so> <frames> [program]
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/plugin_host.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s module.so frames [program]\n", argv[0]);
        return 2;
    }
    const long frames = std::atol(argv[2]);
    k27::PluginHost host;
    if (!host.load(argv[1])) {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1], host.lastError().c_str());
        return 1;
    }
    host.open();
    host.setSampleRate(44100.0f);
    host.setBlockSize(512);
    if (argc > 3) host.setProgram(std::atoi(argv[3]));
    host.resume();
    host.startProcess();
    std::vector<float> l(512), r(512), outL(512), outR(512);
    uint32_t seed = 1;
    for (size_t i = 0; i < 512; ++i) {
        seed = seed * 1664525u + 1013904223u;
        l[i] = static_cast<float>(seed >> 8) * (2.0f / 16777216.0f) - 1.0f;
        r[i] = -l[i] * 0.5f;
    }
    double sum = 0.0;
    for (long done = 0; done < 44032 + frames; done += 512) {
        float* ins[2] = {l.data(), r.data()};
        float* outs[2] = {outL.data(), outR.data()};
        host.processReplacing(ins, outs, 512);
        sum += outL[0];
    }
    host.stopProcess();
    host.suspend();
    std::printf("%ld frames, checksum %g\n", frames, sum);
    return 0;
}
