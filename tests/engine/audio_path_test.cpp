// The engine's lifecycle and audio path: buffers, silence before a program,
// impulse timing through the early chain and across the late loop, block-size
// independence, accumulating versus replacing, in-place buffers, sample-rate
// rebuilds, meters, non-finite input and failed allocations.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace {

// Scans the half-open range [from, to) and stops at the vector's end as well, so a `to` past the
// end is harmless; an empty range gives 0.
float maxAbs(const std::vector<float>& v, size_t from, size_t to) {
    float m = 0.0f;
    for (size_t i = from; i < to && i < v.size(); ++i)
        m = std::max(m, std::fabs(v[i]));
    return m;
}

// Each expected length is the rate times a fixed span plus two: at 44.1 kHz, 0.4 s gives 17640 +
// 2, 0.3 s gives 13230 + 2 and 2 s gives 88200 + 2. The 768 kHz row checks that this holds far
// from the usual rates.
TEST(Lifecycle, BufferLengthsFollowTheRate) {
    struct Case {
        float rate;
        int32_t pre, early, late;
    };
    for (Case c : {Case{44100.0f, 17642, 13232, 88202},
                   {48000.0f, 19202, 14402, 96002},
                   {768000.0f, 307202, 230402, 1536002}}) {
        EnginePtr e = makeEngine(c.rate);
        ASSERT_TRUE(e->buffersReady());
        EXPECT_EQ(e->preDelayL.length, c.pre);
        EXPECT_EQ(e->preDelayR.length, c.pre);
        // The two pre-delay lines are counted here and the loops below add the early and late
        // lines; 64-bit so the 768 kHz sum cannot overflow.
        int64_t total = 2 * int64_t{c.pre};
        for (const DelayLine& d : e->earlyDiffuser) {
            EXPECT_EQ(d.length, c.early);
            total += d.length;
        }
        for (const DelayLine& d : e->lateLine) {
            EXPECT_EQ(d.length, c.late);
            total += d.length;
        }
        if (c.rate == 44100.0f) {
            // 2 × 17642 + 6 × 13232 + 8 × 88202 = 820292, which holds only with six early lines
            // and eight late lines.
            EXPECT_EQ(total, 820292);
        }
        // Filters taken from four different groups; each must carry corner limits scaled by the
        // same rate.
        for (const ShelfFilter* f : {&e->eqLowShelf[1], &e->earlyHighShelf[0],
                                     &e->lateLine[5].lowShelf, &e->loopLowShelf[1]}) {
            EXPECT_EQ(f->minFreq, c.rate * 4.0690105e-5f);
            EXPECT_EQ(f->maxFreq, c.rate * 0.47058824f);
        }
        // The glide step covers 0.1 s of samples, e.g. 1 / 4410 at 44.1 kHz.
        EXPECT_EQ(e->rampStep, 1.0f / (c.rate * 0.1f));
    }
}

TEST(Lifecycle, SilentUntilAProgramIsApplied) {
    // makeEngine builds the buffers but applies no program, unlike makeProgramEngine.
    EnginePtr e = makeEngine(44100.0f);
    std::vector<float> in = noise(256, 1);
    std::vector<float> outL(256, 0.25f), outR(256, -0.5f);
    // The last argument false accumulates into the outputs; with no program, nothing may be added,
    // so the 0.25 and -0.5 fills must survive bit for bit.
    runBlock(*e, in.data(), in.data(), outL.data(), outR.data(), 256, false);
    for (size_t n = 0; n < 256; ++n) {
        ASSERT_EQ(outL[n], 0.25f);
        ASSERT_EQ(outR[n], -0.5f);
    }
    // Replacing with no program writes zeros rather than leaving the old contents.
    runBlock(*e, in.data(), in.data(), outL.data(), outR.data(), 256, true);
    EXPECT_EQ(maxAbs(outL, 0, 256), 0.0f);
    EXPECT_EQ(maxAbs(outR, 0, 256), 0.0f);
    // Zero frames touch nothing.
    const int32_t w = e->preDelayL.writeIndex;
    // Null buffers with zero or negative counts must return before any pointer is used or any
    // write index moves.
    runBlock(*e, nullptr, nullptr, nullptr, nullptr, 0);
    runBlock(*e, nullptr, nullptr, nullptr, nullptr, -5);
    EXPECT_EQ(e->preDelayL.writeIndex, w);
}

// Flat filters everywhere, so an impulse's path can be timed exactly.
std::vector<float> flatProgram() {
    // Starts from program 0 and overrides only what makes every filter and the diffusion neutral.
    std::vector<float> p(kProgram0, kProgram0 + kParamCount);
    p[3] = 0.0f;  // Early Diff
    p[10] = 0.0f; // Low Damp 0 dB
    p[12] = 0.0f; // High Damp 0 dB
    p[16] = 0.5f; // Low Shelf 0 dB
    p[18] = 0.5f; // High Shelf 0 dB
    p[20] = 1.0f; // Volume 0 dB
    p[21] = 1.0f; // wet only
    return p;
}

// Runs 8192 silent frames before the impulse, so the delays read afterwards are final; the impulse
// goes in on the left only.
Stereo impulseResponse(ReverbEngine& e, size_t frames) {
    std::vector<float> silence(8192, 0.0f);
    render(e, silence, silence, 512); // let the program's glide finish
    std::vector<float> l(frames, 0.0f), r(frames, 0.0f);
    l[0] = 1.0f;
    return render(e, l, r, 256);
}

TEST(AudioPath, ImpulseThroughTheEarlyChainArrivesAfterItsDelays) {
    std::vector<float> p = flatProgram();
    p[19] = 0.0f; // early only
    EnginePtr e = makeProgramEngine(44100.0f, p.data());
    Stereo out = impulseResponse(*e, 16384);
    // The timing below reads delayInt values, which are only final once no glide is running.
    ASSERT_EQ(e->rampActive, 0);
    // The left early path is taken to be the pre-delay plus diffusers 0, 2 and 4; the +3 matches
    // the one extra step each allpass adds in the line tests.
    const size_t at = e->preDelayL.delayInt + e->earlyDiffuser[0].delayInt +
                      e->earlyDiffuser[2].delayInt + e->earlyDiffuser[4].delayInt + 3;
    // With diffusion 0 the whole impulse arrives on one sample at unit gain; everything else must
    // stay under 1e-18, leaving room for the filters' small state offsets.
    EXPECT_NEAR(out.l[at], 1.0f, 1e-6f);
    EXPECT_LT(maxAbs(out.l, 0, at), 1e-18f);
    EXPECT_LT(maxAbs(out.l, at + 1, out.l.size()), 1e-18f);
    EXPECT_LT(maxAbs(out.r, 0, out.r.size()), 1e-18f);
}

TEST(AudioPath, LateLoopCrossesToTheOtherChannelAfterTheLoopDelay) {
    std::vector<float> p = flatProgram();
    p[19] = 1.0f; // late only
    p[14] = 0.0f; // no modulation: fixed delays
    p[8] = 0.75f; // 10 s decay
    EnginePtr e = makeProgramEngine(44100.0f, p.data());
    Stereo out = impulseResponse(*e, 16384);
    const size_t early = e->preDelayL.delayInt + e->earlyDiffuser[0].delayInt +
                         e->earlyDiffuser[2].delayInt + e->earlyDiffuser[4].delayInt + 3;
    // The right chain hears nothing until the left loop delay (read one tap
    // early by the Hermite interpolator) has passed and the tail has crossed.
    // Mod Depth 0: the loop delay sits exactly on its base delay.
    const auto loopDelay = static_cast<size_t>(e->lateLine[6].sampleRate * e->lateDelayNow[6]);
    const size_t crossed = early + loopDelay;
    EXPECT_LT(maxAbs(out.l, 0, early), 1e-14f);
    EXPECT_GT(maxAbs(out.l, early, early + 1), 1e-3f); // diffusion's direct path
    EXPECT_LT(maxAbs(out.r, 0, crossed), 1e-14f);
    // A 3-frame window after `crossed` allows for the interpolator's reach either side of the tap.
    EXPECT_GT(maxAbs(out.r, crossed, crossed + 3), 1e-4f);
    EXPECT_GT(maxAbs(out.r, 8000, 16384), 1e-4f); // both carry the tail
    EXPECT_GT(maxAbs(out.l, 8000, 16384), 1e-4f);
}

TEST(AudioPath, LoopGainZeroPassesTheLateChainOnce) {
    std::vector<float> p = flatProgram();
    p[19] = 1.0f;
    p[14] = 0.0f;
    EnginePtr e = makeProgramEngine(44100.0f, p.data());
    // Set after the program is applied; the test relies on rendering not rewriting it, so nothing
    // crosses the loop to the right channel.
    e->loopGain = 0.0f;
    Stereo out = impulseResponse(*e, 30000);
    EXPECT_LT(maxAbs(out.r, 0, out.r.size()), 1e-14f);
}

TEST(AudioPath, BlockSizeDoesNotChangeTheOutput) {
    const std::vector<float> l = noise(10000, 3), r = noise(10000, 4);
    EnginePtr whole = makeProgramEngine(44100.0f);
    // One 10000-frame block is the reference; each other size must give the same bits.
    const Stereo reference = render(*whole, l, r, 10000);
    for (int32_t block : {1, 2, 3, 7, 64, 512, 4096}) {
        EnginePtr e = makeProgramEngine(44100.0f);
        const Stereo out = render(*e, l, r, block);
        // memcmp compares raw bits, so even a different rounding order between block sizes would
        // fail; 4 is the byte size of a float.
        EXPECT_EQ(std::memcmp(out.l.data(), reference.l.data(), l.size() * 4), 0) << block;
        EXPECT_EQ(std::memcmp(out.r.data(), reference.r.data(), r.size() * 4), 0) << block;
    }
}

TEST(AudioPath, AccumulatingAddsWhatReplacingWritesAndInPlaceIsTheSame) {
    std::vector<float> l = noise(3000, 5), r = noise(3000, 6);
    // Three engines built alike have identical states, so their outputs can be compared exactly.
    EnginePtr a = makeProgramEngine(44100.0f), b = makeProgramEngine(44100.0f),
              c = makeProgramEngine(44100.0f);
    std::vector<float> repL(3000), repR(3000);
    runBlock(*a, l.data(), r.data(), repL.data(), repR.data(), 3000, true);

    // The right accumulator holds noise, not a constant, so any scaling or reordering of the added
    // wet signal would show up.
    std::vector<float> accL(3000, 0.125f), accR = noise(3000, 8);
    const std::vector<float> baseR = accR;
    runBlock(*b, l.data(), r.data(), accL.data(), accR.data(), 3000, false);
    for (size_t n = 0; n < 3000; ++n) {
        // Exact equality: accumulating must be a single addition of the very sample that replacing
        // writes.
        ASSERT_EQ(accL[n], 0.125f + repL[n]) << n;
        ASSERT_EQ(accR[n], baseR[n] + repR[n]) << n;
    }

    std::vector<float> inPlaceL = l, inPlaceR = r;
    // Input and output share memory here; each input sample must be read before its output is
    // written for this to match.
    runBlock(*c, inPlaceL.data(), inPlaceR.data(), inPlaceL.data(), inPlaceR.data(), 3000, true);
    EXPECT_EQ(inPlaceL, repL);
    EXPECT_EQ(inPlaceR, repR);
}

TEST(AudioPath, DryOnlyIsTheInputTimesVolumeWhileTheNetworkRuns) {
    std::vector<float> p(kProgram0, kProgram0 + kParamCount);
    // Mix 0 is dry only.
    p[21] = 0.0f;
    p[20] = 0.75f; // -6 dB
    EnginePtr e = makeProgramEngine(44100.0f, p.data());
    const std::vector<float> l = noise(2048, 11), r = noise(2048, 12);
    const Stereo out = render(*e, l, r, 512);
    for (size_t n = 0; n < l.size(); ++n) {
        // Dry-only output is exactly input × volume, with no wet term added even as a zero.
        ASSERT_EQ(out.l[n], l[n] * e->volume);
        ASSERT_EQ(out.r[n], r[n] * e->volume);
    }
    // The network still takes the input while muted in the mix, so a later change of mix has a
    // tail ready.
    EXPECT_NE(e->loopFeedback[0], 0.0f);
}

TEST(AudioPath, ProgramChangeGlidesDelaysFromZeroOver100ms) {
    std::vector<float> p(kProgram0, kProgram0 + kParamCount);
    // Pre-delay 0.5 maps to 0.1 s, which is 4410 samples at 44.1 kHz.
    p[0] = 0.5f; // 100 ms
    p[1] = 0.5f; // no symmetry
    EnginePtr e = makeProgramEngine(44100.0f, p.data());
    std::vector<float> silence(2205, 0.0f);
    render(*e, silence, silence, 2205);
    // 2205 frames is half the 4410-step glide, so the delay has moved from 0 to half its 0.1 s
    // target.
    EXPECT_NEAR(e->rampPair[0].now, 0.05f, 1e-4f); // half-way at 50 ms
    EXPECT_EQ(e->rampActive, 1);
    render(*e, silence, silence, 2205);
    // The glide reaches its target on step 4410 and clears the flag one sample later, hence the 2
    // extra frames.
    render(*e, silence, silence, 2);
    EXPECT_EQ(e->rampPair[0].now, 0.1f);
    EXPECT_EQ(e->rampActive, 0);
    EXPECT_EQ(e->preDelayL.delayInt, 4410);

    // A change between blocks glides again and ends exactly on the new target.
    e->setParameter(0, 0.25f);
    std::vector<float> one(1, 0.0f);
    render(*e, one, one, 1);
    // The first step of a new glide sits at its start, so one frame in the delay has not moved
    // yet.
    EXPECT_EQ(e->preDelayL.delayInt, 4410);
    std::vector<float> longer(4420, 0.0f); // 100 ms and a few frames of f32 accumulation
    render(*e, longer, longer, 64);
    EXPECT_EQ(e->rampPair[0].now, e->shortDelayTarget[0]);
    // Pre-delay 0.25 ends on 2205 samples, i.e. 0.05 s.
    EXPECT_EQ(e->preDelayL.delayInt, 2205);
}

TEST(AudioPath, RebuildAtANewRateKeepsDelayTimesInSeconds) {
    EnginePtr e = makeProgramEngine(44100.0f);
    std::vector<float> silence(9600, 0.0f);
    render(*e, silence, silence, 512);
    float shortSeconds[8], late[8];
    const DelayLine* shortLines[8] = {&e->preDelayL, &e->preDelayR};
    for (int k = 0; k < 6; ++k)
        shortLines[2 + k] = &e->earlyDiffuser[k];
    for (int k = 0; k < 8; ++k) {
        // The pointers stay valid through the rebuild below, because the engine object is kept and
        // only its buffers are replaced.
        shortSeconds[k] = (shortLines[k]->delayInt + shortLines[k]->delayFrac) / 44100.0f;
        late[k] = e->lateDelayNow[k];
    }
    const float loopGain = e->loopGain;

    // The rebuild runs in this order: release the buffers, reset at the new rate, allocate again,
    // then apply the program.
    e->freeBuffers();
    e->clear(48000.0f);
    e->init();
    applyProgram(*e, kProgram0);
    render(*e, silence, silence, 512);
    EXPECT_EQ(e->lateLine[0].length, 96002);
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR((shortLines[k]->delayInt + shortLines[k]->delayFrac) / 48000.0f,
                    shortSeconds[k], 1e-6f)
            << k;
        // Late delays are kept in seconds, so they must match exactly; the short lines are
        // compared in samples converted back to seconds, within 1e-6.
        EXPECT_EQ(e->lateDelayNow[k], late[k]) << k;
    }
    // Loop gain must come out equal at the new rate.
    EXPECT_EQ(e->loopGain, loopGain);
}

TEST(AudioPath, AnyPositiveRateStaysInsideItsBuffers) {
    // From buffers of a few samples (every read wraps) to 768 kHz.
    for (float rate : {1.0f, 100.0f, 8000.0f, 22050.5f, 768000.0f}) {
        std::vector<float> p(kProgram0, kProgram0 + kParamCount);
        p[13] = 1.0f; // full modulation
        p[14] = 1.0f;
        // Full modulation rate and depth make the reads move as far as the parameters allow.
        EnginePtr e = makeProgramEngine(rate, p.data());
        const Stereo out = render(*e, noise(6000, 51), noise(6000, 52), 333);
        for (size_t n = 0; n < out.l.size(); ++n) {
            ASSERT_TRUE(std::isfinite(out.l[n])) << rate << " " << n;
            ASSERT_TRUE(std::isfinite(out.r[n])) << rate << " " << n;
        }
        // The late lines' modulated reads are checked by the sanitizer builds; the short
        // lines keep their delays between blocks.
        for (const DelayLine* d :
             {&e->preDelayL, &e->preDelayR, &e->earlyDiffuser[0], &e->earlyDiffuser[5]}) {
            EXPECT_GE(d->delayInt, 0);
            // A short line's delay must stay a valid index, 0 ≤ delayInt < length, even when the
            // buffer is only a few samples long.
            EXPECT_LT(d->delayInt, d->length);
        }
    }
}

TEST(AudioPath, EachBlockLeavesItsOwnPeaks) {
    EnginePtr e = makeProgramEngine(44100.0f);
    std::vector<float> l(512, 0.1f), r(512, -0.2f);
    l[100] = -0.8f;
    const Stereo out = render(*e, l, r, 512);
    // Peaks 0 and 1 are input magnitudes (the -0.8 counts as 0.8); peaks 2 and 3 are output
    // magnitudes.
    EXPECT_EQ(e->blockPeak[0], 0.8f);
    EXPECT_EQ(e->blockPeak[1], 0.2f);
    EXPECT_EQ(e->blockPeak[2], maxAbs(out.l, 0, 512));
    EXPECT_EQ(e->blockPeak[3], maxAbs(out.r, 0, 512));

    // A quieter block does not keep the louder one's peaks.
    std::vector<float> quiet(512, 0.3f);
    render(*e, quiet, quiet, 512);
    // 0.3 replaces 0.8, so each block's peaks start afresh.
    EXPECT_EQ(e->blockPeak[0], 0.3f);
    EXPECT_EQ(e->blockPeak[1], 0.3f);
}

TEST(AudioPath, ModulationFlagFollowsTheOscillator) {
    std::vector<float> p(kProgram0, kProgram0 + kParamCount);
    // At 44.1 kHz a 2 Hz half cycle is 0.25 s, i.e. 11025 frames.
    p[13] = 1.0f; // 2 Hz: a half cycle every 11025 frames
    p[14] = 0.0f;
    EnginePtr e = makeProgramEngine(44100.0f, p.data());
    std::vector<float> silence(441, 0.0f);
    int changes = 0;
    // Starts at 1, so the phase is expected to be non-negative at first; sign flips near 0.25, 0.5
    // and 0.75 s make the three changes.
    uint8_t last = 1;
    for (int block = 0; block < 90; ++block) { // 0.9 s
        render(*e, silence, silence, 441);
        // The flag must agree with the phase's sign after every 10 ms block.
        EXPECT_EQ(e->lfoPositive, e->lfoPhase >= 0.0f ? 1 : 0);
        if (e->lfoPositive != last) ++changes;
        last = e->lfoPositive;
    }
    EXPECT_EQ(changes, 3);
}

TEST(AudioPath, NonFiniteInputEntersAsSilence) {
    std::vector<float> l = noise(4096, 21), r = noise(4096, 22);
    std::vector<float> cleanL = l, cleanR = r;
    struct Bad {
        bool left;
        size_t at;
        float value;
    };
    // Both channels, both infinities and NaN, including the first frame and neighbouring frames
    // across channels.
    for (Bad b :
         {Bad{true, 0, NAN}, {true, 700, INFINITY}, {false, 701, -INFINITY}, {false, 2000, NAN}}) {
        (b.left ? l : r)[b.at] = b.value;
        (b.left ? cleanL : cleanR)[b.at] = 0.0f;
    }
    EnginePtr dirty = makeProgramEngine(44100.0f), clean = makeProgramEngine(44100.0f);
    const Stereo got = render(*dirty, l, r, 4096);
    const Stereo want = render(*clean, cleanL, cleanR, 4096);
    // Bitwise equality with zeros in the clean input means each non-finite sample enters as 0.
    EXPECT_EQ(std::memcmp(got.l.data(), want.l.data(), l.size() * 4), 0);
    EXPECT_EQ(std::memcmp(got.r.data(), want.r.data(), r.size() * 4), 0);
    EXPECT_TRUE(std::isfinite(dirty->blockPeak[0]));
    // The meter must also see the zero, not the infinity.
    EXPECT_EQ(dirty->blockPeak[1], clean->blockPeak[1]);
    // The tail late in the block shows that a bad sample did not silence the network.
    EXPECT_GT(maxAbs(got.l, 3000, 4096), 1e-3f);
}

TEST(AudioPath, SilenceAfterNoiseDecaysWithoutDenormals) {
    std::vector<float> p(kProgram0, kProgram0 + kParamCount);
    p[8] = 0.25f; // 0.1 s decay: the tail is gone long before the end
    EnginePtr e = makeProgramEngine(44100.0f, p.data());
    render(*e, noise(44100, 31), noise(44100, 32), 512);
    std::vector<float> silence(441000, 0.0f);
    const Stereo out = render(*e, silence, silence, 512);
    // The last second of 10 s of silence must be nearly zero.
    EXPECT_LT(maxAbs(out.l, 400000, 441000), 1e-15f);
    // Every output sample and every feedback and filter state must avoid the subnormal range.
    for (float v : out.l)
        ASSERT_NE(std::fpclassify(v), FP_SUBNORMAL);
    for (float v : e->loopFeedback)
        EXPECT_NE(std::fpclassify(v), FP_SUBNORMAL);
    for (const auto* states : {&e->filter.x1, &e->filter.mid, &e->filter.y1})
        for (const auto& group : *states)
            for (float v : group)
                EXPECT_NE(std::fpclassify(v), FP_SUBNORMAL);
}

// ---------------------------------------------------------------------------
// A delay buffer that cannot be allocated.

int gAllocCalls = 0;
int gFailAt = -1;
int gReleases = 0;
float* failingAllocate(std::size_t samples) {
    // Post-increment numbers the calls from 0, so call number gFailAt returns null and every other
    // call allocates.
    return gAllocCalls++ == gFailAt ? nullptr : new float[samples];
}
void countingRelease(float* buffer) {
    ++gReleases;
    delete[] buffer;
}

TEST(AllocationFailure, EngineNeverRunsItsNetworkAndRecovers) {
    // Calls 0, 3 and 15 are the first, a middle and the last of the 16 delay lines.
    for (int failAt : {0, 3, 15}) {
        gAllocCalls = 0;
        gReleases = 0;
        gFailAt = failAt;
        setDelayBufferAllocator(failingAllocate, countingRelease);
        EnginePtr e = makeEngine(44100.0f);
        EXPECT_FALSE(e->buffersReady()) << failAt;
        // All 16 allocations are attempted after a failure.
        EXPECT_EQ(gAllocCalls, 16); // init went on with the remaining lines
        applyProgram(*e, kProgram0);

        std::vector<float> l = noise(256, 41), r = noise(256, 42);
        std::vector<float> outL(256), outR(256);
        // With a buffer missing, replacing copies the input unchanged.
        runBlock(*e, l.data(), r.data(), outL.data(), outR.data(), 256, true);
        EXPECT_EQ(outL, l);
        EXPECT_EQ(outR, r);
        std::vector<float> accL(256, 0.5f);
        runBlock(*e, l.data(), r.data(), accL.data(), outR.data(), 256, false);
        // Accumulating with a buffer missing adds nothing.
        EXPECT_EQ(accL, std::vector<float>(256, 0.5f));

        e->freeBuffers();
        // Only the 15 buffers that were allocated are released.
        EXPECT_EQ(gReleases, 15);
        // A second release finds nothing, so freed buffers must not stay referenced.
        e->freeBuffers(); // nothing left to release
        EXPECT_EQ(gReleases, 15);

        // Null pointers restore the default allocator, so the rebuild below succeeds.
        setDelayBufferAllocator(nullptr, nullptr);
        e->clear(44100.0f);
        e->init();
        EXPECT_TRUE(e->buffersReady());
        applyProgram(*e, kProgram0);
        const Stereo out = render(*e, noise(4096, 43), noise(4096, 44), 512);
        EXPECT_GT(maxAbs(out.l, 0, 4096), 1e-3f);
    }
}

} // namespace
