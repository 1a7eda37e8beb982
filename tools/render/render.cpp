#include "tools/render/render.h"

#include "tools/render/tail_detector.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace k27::render {

namespace {

void notePeaks(const float* l, const float* r, int64_t n, float peak[2]) {
    float pl = peak[0], pr = peak[1];
    for (int64_t i = 0; i < n; ++i) {
        pl = std::max(pl, std::fabs(l[i]));
        pr = std::max(pr, std::fabs(r[i]));
    }
    peak[0] = pl;
    peak[1] = pr;
}

} // namespace

int64_t prerollBlocks(double sampleRate, int32_t block) {
    const int64_t frames = int64_t(std::ceil(0.2 * sampleRate));
    return (frames + block - 1) / block;
}

RenderResult render(const RenderJob& job) {
    RenderResult res;
    const auto started = std::chrono::steady_clock::now();
    const int32_t block = job.block;
    std::vector<float> inL(size_t(block), 0.0f), inR(size_t(block), 0.0f);
    std::vector<float> outL(size_t(block), 0.0f), outR(size_t(block), 0.0f);
    TailDetector tail(job.sampleRate, job.tailFrames);
    const int64_t total = job.reader ? job.reader->frames() : 1;
    if (job.keep) {
        res.left.reserve(size_t(total));
        res.right.reserve(size_t(total));
        res.inputEnvelope.reserve(size_t(total));
    }

    auto emit = [&](int64_t n) -> bool {
        notePeaks(outL.data(), outR.data(), n, res.peak);
        if (job.keep) {
            res.left.insert(res.left.end(), outL.begin(), outL.begin() + n);
            res.right.insert(res.right.end(), outR.begin(), outR.begin() + n);
        }
        res.outputFrames += n;
        if (job.writer && !job.writer->write(outL.data(), outR.data(), n, res.error)) {
            res.code = kExitOutput;
            return false;
        }
        return true;
    };
    auto interrupted = [&]() {
        if (job.stop && *job.stop) {
            res.code = kExitInterrupted;
            res.error = "interrupted";
            return true;
        }
        return false;
    };

    for (int64_t b = 0; b < job.prerollBlocks; ++b)
        job.plugin->process(inL.data(), inR.data(), outL.data(), outR.data(), block);

    // The input.
    while (res.inputFrames < total) {
        if (interrupted()) return res;
        int64_t n;
        if (job.reader) {
            n = job.reader->read(inL.data(), inR.data(), block);
            if (job.reader->failed()) {
                res.code = kExitInput;
                res.error = "cannot be read to the end: " + job.reader->errorText();
                return res;
            }
            if (n <= 0) break; // the file was shorter than its header said
        } else {
            n = 1;
            inL[0] = inR[0] = 1.0f;
        }
        std::fill(inL.begin() + n, inL.end(), 0.0f);
        std::fill(inR.begin() + n, inR.end(), 0.0f);
        job.plugin->process(inL.data(), inR.data(), outL.data(), outR.data(), int32_t(n));
        tail.inputBlock(inL.data(), inR.data(), outL.data(), outR.data(), n);
        if (job.keep)
            for (int64_t i = 0; i < n; ++i)
                res.inputEnvelope.push_back(
                    std::max(std::fabs(inL[size_t(i)]), std::fabs(inR[size_t(i)])));
        res.inputFrames += n;
        if (!emit(n)) return res;
        if (job.progress) job.progress->update(res.inputFrames, 0);
    }

    // The tail: silence in, until the detector says the response has ended.
    std::fill(inL.begin(), inL.end(), 0.0f);
    std::fill(inR.begin(), inR.end(), 0.0f);
    while (!tail.done()) {
        if (interrupted()) return res;
        job.plugin->process(inL.data(), inR.data(), outL.data(), outR.data(), block);
        const int64_t keep = tail.tailBlock(outL.data(), outR.data(), block);
        if (!emit(keep)) return res;
        if (job.progress) job.progress->update(res.inputFrames, tail.tailFrames());
    }
    res.tailFrames = tail.tailFrames();
    res.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return res;
}

} // namespace k27::render
