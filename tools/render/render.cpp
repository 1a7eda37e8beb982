/*
 * Runs a plug-in over an input and collects its output, its peaks and, with keep, an in-memory
 * copy. render first processes prerollBlocks of silence whose output is overwritten and never
 * emitted. Then it feeds the input chunk by chunk, and then silent blocks until the TailDetector
 * reports done. Every emitted chunk passes through emit, which tracks peaks, keeps copies, counts
 * frames and writes. An error or interruption ends the loop and returns the partial result with a
 * code and a reason.
 */
#include "tools/render/render.h"

#include "tools/render/tail_detector.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace k27::render {

namespace {

// Running maximum of absolute values, starting from the peaks already stored so it accumulates
// across calls. A NaN sample leaves the peak unchanged, because std::max returns its first
// argument when the comparison is false.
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
    // Rounds up to whole blocks: at 44100 Hz, 8820 frames with block 512 gives (8820 + 511) / 512
    // = 18 blocks, which is 9216 frames.
    return (frames + block - 1) / block;
}

RenderResult render(const RenderJob& job) {
    RenderResult res;
    const auto started = std::chrono::steady_clock::now();
    const int32_t block = job.block;
    // Files are read and written in chunks of whole blocks (about 16k frames): fewer system
    // calls, the same blocks for the plug-in.
    const int64_t chunk = int64_t(block) * std::max<int64_t>(1, 16384 / block);
    std::vector<float> inL(size_t(chunk), 0.0f), inR(size_t(chunk), 0.0f);
    std::vector<float> outL(size_t(chunk), 0.0f), outR(size_t(chunk), 0.0f);
    TailDetector tail(job.sampleRate, job.tailFrames);
    // Without a reader the input is one impulse frame.
    const int64_t total = job.reader ? job.reader->frames() : 1;
    if (job.keep) {
        res.left.reserve(size_t(total));
        res.right.reserve(size_t(total));
        res.inputEnvelope.reserve(size_t(total));
    }

    // Peaks, memory copies and outputFrames are updated before the write, so after a failed write
    // they already include that chunk.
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
        // Checked once per chunk, so a stop takes effect within one chunk of processing.
        if (job.stop && job.stop->load(std::memory_order_relaxed)) {
            res.code = kExitInterrupted;
            res.error = "interrupted";
            return true;
        }
        return false;
    };
    // The plug-in sees blocks of `block` frames; only the last block of the input is shorter.
    auto processChunk = [&](int64_t n) {
        for (int64_t at = 0; at < n; at += block) {
            const int32_t frames = int32_t(std::min<int64_t>(block, n - at));
            job.plugin->process(&inL[size_t(at)], &inR[size_t(at)], &outL[size_t(at)],
                                &outR[size_t(at)], frames);
        }
    };

    // The input buffers are still all zeros from construction here, and the outputs are
    // overwritten by the first input chunk before anything is emitted.
    for (int64_t b = 0; b < job.prerollBlocks; ++b)
        processChunk(block);

    // The input.
    while (res.inputFrames < total) {
        if (interrupted()) return res;
        int64_t n;
        if (job.reader) {
            n = job.reader->read(inL.data(), inR.data(), chunk);
            // Checked before n, so a read error is reported as such even when some frames were
            // returned.
            if (job.reader->failed()) {
                res.code = kExitInput;
                res.error = "cannot be read to the end: " + job.reader->errorText();
                return res;
            }
            if (n <= 0) {
                res.code = kExitInput;
                res.error = "ends early: " + std::to_string(res.inputFrames) + " of " +
                            std::to_string(total) + " frames could be read";
                return res;
            }
        } else {
            // With total 1 this branch runs exactly once.
            n = 1;
            inL[0] = inR[0] = 1.0f;
        }
        processChunk(n);
        // The detector sees each chunk's input and output before the chunk is emitted.
        tail.inputBlock(inL.data(), inR.data(), outL.data(), outR.data(), n);
        if (job.keep)
            for (int64_t i = 0; i < n; ++i)
                res.inputEnvelope.push_back(
                    std::max(std::fabs(inL[size_t(i)]), std::fabs(inR[size_t(i)])));
        res.inputFrames += n;
        if (!emit(n)) return res;
        if (job.progress) job.progress->update(res.inputFrames, 0);
    }

    // The tail: silence in, block by block. Frames are held back until the detector knows
    // they belong to the output, and those beyond its final end are dropped.
    std::fill(inL.begin(), inL.end(), 0.0f);
    std::fill(inR.begin(), inR.end(), 0.0f);
    std::vector<float> heldL, heldR;
    int64_t heldFrom = res.inputFrames; // frame index of heldL[0]
    // Emits held frames from heldFrom up to upTo in chunk-sized pieces through outL and outR, the
    // buffers emit reads. If upTo is not past heldFrom, count is zero or negative and nothing is
    // emitted. Frames beyond upTo stay held until a later end() covers them.
    auto release = [&](int64_t upTo) -> bool {
        int64_t count = std::min<int64_t>(upTo - heldFrom, int64_t(heldL.size()));
        while (count > 0) {
            const int64_t n = std::min(count, chunk);
            std::copy_n(heldL.begin(), n, outL.begin());
            std::copy_n(heldR.begin(), n, outR.begin());
            heldL.erase(heldL.begin(), heldL.begin() + n);
            heldR.erase(heldR.begin(), heldR.begin() + n);
            heldFrom += n;
            count -= n;
            if (!emit(n)) return false;
        }
        return true;
    };
    // Separate block-sized buffers are needed because release reuses outL and outR. Every tail
    // block is a full block, so the tail is rendered in block steps and release trims it to end().
    std::vector<float> tl(static_cast<size_t>(block)), tr(static_cast<size_t>(block));
    while (!tail.done()) {
        if (interrupted()) return res;
        // Renders up to one chunk of tail before releasing, stopping as soon as the detector is
        // done.
        for (int64_t n = 0; n < chunk && !tail.done(); n += block) {
            job.plugin->process(inL.data(), inR.data(), tl.data(), tr.data(), block);
            tail.tailBlock(tl.data(), tr.data(), block);
            heldL.insert(heldL.end(), tl.begin(), tl.end());
            heldR.insert(heldR.end(), tr.begin(), tr.end());
        }
        if (!release(tail.end())) return res;
        // The tail progress counts only frames already released.
        if (job.progress) job.progress->update(res.inputFrames, heldFrom - res.inputFrames);
    }
    // Once done, end() is final: this release settles the output's length, and held frames past it
    // are discarded with the vectors.
    if (!release(tail.end())) return res;
    res.tailFrames = res.outputFrames - res.inputFrames;
    res.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return res;
}

} // namespace k27::render
