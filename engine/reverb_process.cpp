// The audio path.
//
// Speed comes from layout, not from different arithmetic: every SSE lane
// performs exactly the single-precision operations of the frame-by-frame
// formulas, in the same order, so the samples are identical to a plain scalar
// loop over the engine's fields (the tests hold a copy of that loop).
//
// - The left and right chains run side by side, and the loop is software
//   pipelined: one iteration runs the early part of a frame (pre-delay, early
//   diffusers, early shelves) in lanes 0, 1 and the late part of the frame
//   before (late allpasses, loop delays and shelves, blend, equaliser) in
//   lanes 2, 3. Neither waits for the other, and each vector operation serves
//   both.
// - Within a frame only the allpass outputs form a chain; the reads of the
//   delayed samples and the shelves inside the allpass loops depend on nothing
//   computed later in the frame, so they are done four lanes at a time after
//   all writes. Each high/low shelf pair keeps the state the two share once.
// - Read positions are stored an iteration before the reads that use them.
// - The lines of a group (pre-delays, early diffusers, late lines) share their
//   length and always advance together, so each group keeps one write index.
// - Coefficients, gains and filter states live in locals for the whole block
//   and go back into the engine's fields at its end; parameter changes land
//   between blocks (the owner serialises them with process()).
#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <type_traits>

#include "engine/reverb_engine.h"

namespace {

using V = __m128;
using VI = __m128i;

inline V pairOf(float l, float r) {
    return _mm_setr_ps(l, r, 0.0f, 0.0f);
}
inline float lane(V v, int i) {
    alignas(16) float f[4];
    _mm_store_ps(f, v);
    return f[i];
}
inline V add(V a, V b) {
    return _mm_add_ps(a, b);
}
inline V sub(V a, V b) {
    return _mm_sub_ps(a, b);
}
inline V mul(V a, V b) {
    return _mm_mul_ps(a, b);
}
inline V high(V v) {
    return _mm_movehl_ps(v, v);
} // lanes 2, 3 moved to 0, 1
inline V lows(V a, V b) {
    return _mm_movelh_ps(a, b);
} // a0 a1 b0 b1

using Filters4 = std::array<ShelfFilter*, 4>;

// A high shelf feeding a low shelf, four lanes of each. The low shelf's
// previous input plus the offset is exactly the high shelf's previous output
// plus the offset, so the two share that state (mid).
struct Cascade {
    V hb0, hb1, ha1, lb0, lb1, la1;
    V hx1, mid, ly1;

    void load(const Filters4& hi, const Filters4& lo) {
        hb0 = _mm_setr_ps(hi[0]->b0, hi[1]->b0, hi[2]->b0, hi[3]->b0);
        hb1 = _mm_setr_ps(hi[0]->b1, hi[1]->b1, hi[2]->b1, hi[3]->b1);
        ha1 = _mm_setr_ps(hi[0]->a1, hi[1]->a1, hi[2]->a1, hi[3]->a1);
        lb0 = _mm_setr_ps(lo[0]->b0, lo[1]->b0, lo[2]->b0, lo[3]->b0);
        lb1 = _mm_setr_ps(lo[0]->b1, lo[1]->b1, lo[2]->b1, lo[3]->b1);
        la1 = _mm_setr_ps(lo[0]->a1, lo[1]->a1, lo[2]->a1, lo[3]->a1);
        hx1 = _mm_setr_ps(hi[0]->x1, hi[1]->x1, hi[2]->x1, hi[3]->x1);
        mid = _mm_setr_ps(hi[0]->y1, hi[1]->y1, hi[2]->y1, hi[3]->y1);
        ly1 = _mm_setr_ps(lo[0]->y1, lo[1]->y1, lo[2]->y1, lo[3]->y1);
    }
    void save(const Filters4& hi, const Filters4& lo, int count) const {
        for (int i = 0; i < count; ++i) {
            hi[i]->x1 = lane(hx1, i);
            hi[i]->y1 = lo[i]->x1 = lane(mid, i);
            lo[i]->y1 = lane(ly1, i);
        }
    }
    // Returns the low shelf's output; ly1 then holds it plus the offset.
    V tick(V x) {
        const V off = _mm_set1_ps(kDenormalOffset);
        const V yh = sub(add(mul(hb0, x), mul(hb1, hx1)), mul(ha1, mid));
        const V yl = sub(add(mul(lb0, yh), mul(lb1, mid)), mul(la1, ly1));
        hx1 = add(x, off);
        mid = add(yh, off);
        ly1 = add(yl, off);
        return yl;
    }
};

// Stores lanes 0 and 1 at the write position of a left and a right buffer.
inline void writePair(float* left, float* right, int32_t w, V v) {
    _mm_store_ss(left + w, v);
    _mm_store_ss(right + w, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1)));
}

// Read positions w - delayInt brought into [0, length).
inline VI readIndex(VI w, VI delayInt, VI length) {
    const VI r = _mm_sub_epi32(w, delayInt);
    return _mm_add_epi32(r, _mm_and_si128(_mm_cmplt_epi32(r, _mm_setzero_si128()), length));
}

// Hermite4 of four lines at once: their taps r+1, r, r-1, r-2 and fractions.
// With knownInside the caller has proved that no tap crosses a buffer's end.
// r: the four read positions, stored well before (read back as scalars, one
// load each, instead of extracting lanes).
template <bool knownInside>
inline V hermite4(float* const* buf, const volatile int32_t* r, VI length, V u) {
    // Rows hold one line's taps oldest first: r-2, r-1, r, r+1.
    V t0, t1, t2, t3;
    bool inside = knownInside;
    if constexpr (!knownInside) {
        const VI readPos = _mm_setr_epi32(r[0], r[1], r[2], r[3]);
        const VI in =
            _mm_and_si128(_mm_cmpgt_epi32(readPos, _mm_set1_epi32(1)),
                          _mm_cmpgt_epi32(_mm_sub_epi32(length, _mm_set1_epi32(1)), readPos));
        inside = _mm_movemask_ps(_mm_castsi128_ps(in)) == 0xf;
    }
    if (inside) {
        t0 = _mm_loadu_ps(buf[0] + r[0] - 2);
        t1 = _mm_loadu_ps(buf[1] + r[1] - 2);
        t2 = _mm_loadu_ps(buf[2] + r[2] - 2);
        t3 = _mm_loadu_ps(buf[3] + r[3] - 2);
    } else {
        alignas(16) int32_t n[4];
        _mm_store_si128(reinterpret_cast<VI*>(n), length);
        V* rows[4] = {&t0, &t1, &t2, &t3};
        for (int i = 0; i < 4; ++i) {
            const float* b = buf[i];
            const int32_t p = r[i];
            const int32_t pn = p + 1 >= n[i] ? p + 1 - n[i] : p + 1;
            const int32_t po = p - 1 < 0 ? p - 1 + n[i] : p - 1;
            const int32_t po2 = p - 2 < 0 ? p - 2 + n[i] : p - 2;
            *rows[i] = _mm_setr_ps(b[po2], b[po], b[p], b[pn]);
        }
    }
    _MM_TRANSPOSE4_PS(t0, t1, t2, t3);
    const V xo2 = t0, xo = t1, x0 = t2, xn = t3;
    const V c1 = mul(_mm_set1_ps(0.5f), sub(xo, xn));
    const V c2 = sub(add(sub(xn, mul(_mm_set1_ps(2.5f), x0)), mul(_mm_set1_ps(2.0f), xo)),
                     mul(_mm_set1_ps(0.5f), xo2));
    const V c3 = add(mul(_mm_set1_ps(1.5f), sub(x0, xo)), mul(_mm_set1_ps(0.5f), sub(xo2, xn)));
    return add(mul(add(mul(add(mul(c3, u), c2), u), c1), u), x0);
}

// Modulation phase offset of each late line: the eight multiples of 1/8, the
// first right line at 0.625.
const V kLfoOffsetLow = _mm_setr_ps(0.0f, 0.625f, 0.125f, 0.25f);
const V kLfoOffsetHigh = _mm_setr_ps(0.375f, 0.5f, 0.75f, 0.875f);

// The delays of four late lines: the modulation shape, then
// DelayLine::setDelay's conversion, clamp and split.
struct LateDelays {
    V rate, lengthF, lastF; // per line: sampleRate, length, length - 1
    V now;                  // lateDelayNow
    VI delayInt;
    V delayFrac;

    void load(const DelayLine* lines, const float* lateNow) {
        rate = _mm_setr_ps(lines[0].sampleRate, lines[1].sampleRate, lines[2].sampleRate,
                           lines[3].sampleRate);
        lengthF = _mm_setr_ps(float(lines[0].length), float(lines[1].length),
                              float(lines[2].length), float(lines[3].length));
        lastF = _mm_setr_ps(float(lines[0].length - 1), float(lines[1].length - 1),
                            float(lines[2].length - 1), float(lines[3].length - 1));
        now = _mm_loadu_ps(lateNow);
        delayInt = _mm_setzero_si128();
        delayFrac = _mm_setzero_ps();
    }
    void save(DelayLine* lines) const {
        alignas(16) int32_t di[4];
        alignas(16) float df[4];
        _mm_store_si128(reinterpret_cast<VI*>(di), delayInt);
        _mm_store_ps(df, delayFrac);
        for (int k = 0; k < 4; ++k) {
            lines[k].delayInt = di[k];
            lines[k].delayFrac = df[k];
        }
    }
    // With knownInRange the caller has proved that the clamp changes nothing.
    template <bool knownInRange> void update(V phase, V offsets, V depth) {
        V q = add(phase, offsets);
        const V wrapMask = _mm_cmpgt_ps(q, _mm_set1_ps(0.5f));
        q = sub(q, _mm_and_ps(wrapMask, _mm_set1_ps(1.0f)));
        const V absQ = _mm_andnot_ps(_mm_set1_ps(-0.0f), q);
        const V m = mul(sub(_mm_set1_ps(8.0f), mul(_mm_set1_ps(16.0f), absQ)), q);
        V d = mul(rate, add(mul(m, depth), now));
        if constexpr (!knownInRange) {
            d = _mm_andnot_ps(_mm_cmplt_ps(d, _mm_setzero_ps()), d);
            const V tooLong = _mm_cmpge_ps(d, lengthF);
            d = _mm_or_ps(_mm_and_ps(tooLong, lastF), _mm_andnot_ps(tooLong, d));
        }
        delayInt = _mm_cvttps_epi32(d);
        delayFrac = sub(d, _mm_cvtepi32_ps(delayInt));
    }
};

// A NaN or infinity from upstream would circulate in the loop for good: it
// enters as silence. Finite samples (and -0.0) pass bit for bit.
inline V finiteOrZero(V x) {
    const VI exponent = _mm_set1_epi32(0x7f800000);
    const VI nonFinite = _mm_cmpeq_epi32(_mm_and_si128(_mm_castps_si128(x), exponent), exponent);
    return _mm_andnot_ps(_mm_castsi128_ps(nonFinite), x);
}

inline void raisePeak(std::atomic<float>& cell, float local) {
    if (local > cell.load(std::memory_order_relaxed)) cell.store(local, std::memory_order_relaxed);
}

void passDry(ReverbEngine& e) {
    if (!e.replacing) return;
    for (int c = 0; c < 2; ++c) {
        const float* in = e.inputs[c];
        float* out = e.outputs[c];
        for (int32_t n = 0; n < e.sampleFrames; ++n)
            out[n] = in[n];
    }
}

// The ramp's frame step over the engine's fields (only while it runs).
void rampFrame(ReverbEngine& e) {
    const float p = e.rampPos;
    for (int k = 0; k < 8; ++k)
        rampInterpolate(e.rampPair[k], p, e.shortDelayTarget[k]);
    for (int k = 0; k < 8; ++k) {
        rampInterpolate(e.rampPair[8 + k], p, e.lateDelayTarget[k]);
        e.lateDelayNow[k] = e.rampPair[8 + k].now;
    }
    rampInterpolate(e.rampPair[16], p, e.modDepthTarget);
    e.modDepthNow = e.rampPair[16].now;
    rampTick(e.rampPos, e.rampStep, e.rampActive);
    e.preDelayL.setDelay(e.rampPair[0].now);
    e.preDelayR.setDelay(e.rampPair[1].now);
    for (int k = 0; k < 6; ++k)
        e.earlyDiffuser[k].setDelay(e.rampPair[2 + k].now);
}

} // namespace

void ReverbEngine::process() {
    if (sampleFrames <= 0) return;
    if (!buffersReady()) {
        passDry(*this);
        return;
    }

    // Buffers and group write positions.
    float* const pre[2] = {preDelayL.buffer, preDelayR.buffer};
    float* const ed[6] = {earlyDiffuser[0].buffer, earlyDiffuser[1].buffer,
                          earlyDiffuser[2].buffer, earlyDiffuser[3].buffer,
                          earlyDiffuser[4].buffer, earlyDiffuser[5].buffer};
    float* const ll[8] = {lateLine[0].buffer, lateLine[1].buffer, lateLine[2].buffer,
                          lateLine[3].buffer, lateLine[4].buffer, lateLine[5].buffer,
                          lateLine[6].buffer, lateLine[7].buffer};
    const int32_t lenPre = preDelayL.length, lenEarly = earlyDiffuser[0].length,
                  lenLate = lateLine[0].length;
    int32_t wPre = preDelayL.writeIndex, wEarly = earlyDiffuser[0].writeIndex,
            wLate = lateLine[0].writeIndex;
    // Integer delays of the short lines: [pre L, pre R, early 0, 1] and [early 2..5].
    auto shortDelays = [this](VI& a, VI& b) {
        a = _mm_setr_epi32(preDelayL.delayInt, preDelayR.delayInt, earlyDiffuser[0].delayInt,
                           earlyDiffuser[1].delayInt);
        b = _mm_setr_epi32(earlyDiffuser[2].delayInt, earlyDiffuser[3].delayInt,
                           earlyDiffuser[4].delayInt, earlyDiffuser[5].delayInt);
    };
    VI dShortA, dShortB;
    shortDelays(dShortA, dShortB);
    const VI lenShortA = _mm_setr_epi32(lenPre, lenPre, lenEarly, lenEarly);
    const VI lenShortB = _mm_set1_epi32(lenEarly);
    const VI lenLateV = _mm_set1_epi32(lenLate);

    // Software pipeline: iteration i runs the early part of frame i (input,
    // ramp, oscillator, pre-delay, early diffusers, early shelves) in lanes 0, 1
    // and the late part of frame i - 1 (late allpasses, loop delays, loop
    // shelves, blend, output equaliser, output) in lanes 2, 3. The two never
    // depend on each other within an iteration, so one vector operation serves
    // both and the frame's work is split into two shorter chains. The first
    // iteration of a block runs only the early part, an extra last one only the
    // late part; lanes that an iteration does not run keep their state.
    //
    // Allpass stage k: coefficients and loop states [early 2k, 2k+1, late 2k, 2k+1].
    V g[3];
    for (int k = 0; k < 3; ++k)
        g[k] = _mm_setr_ps(earlyDiffuser[2 * k].allpassCoef, earlyDiffuser[2 * k + 1].allpassCoef,
                           lateLine[2 * k].allpassCoef, lateLine[2 * k + 1].allpassCoef);
    auto stage = [this](int k, auto member) {
        ShelfFilter* const a[4] = {&(earlyDiffuser[2 * k].*member),
                                   &(earlyDiffuser[2 * k + 1].*member), &(lateLine[2 * k].*member),
                                   &(lateLine[2 * k + 1].*member)};
        return std::to_array(a);
    };
    // Filters: the shelves inside allpass stages 0..2 (fed by delayed reads),
    // the loop shelves (lanes 0, 1), and the early shelves (lanes 0, 1, frame i)
    // with the output equaliser (lanes 2, 3, frame i - 1).
    const auto hi0 = stage(0, &DelayLine::highShelf), lo0 = stage(0, &DelayLine::lowShelf);
    const auto hi1 = stage(1, &DelayLine::highShelf), lo1 = stage(1, &DelayLine::lowShelf);
    const auto hi2 = stage(2, &DelayLine::highShelf), lo2 = stage(2, &DelayLine::lowShelf);
    const std::array<ShelfFilter*, 4> hiT = {&loopHighShelf[0], &loopHighShelf[1],
                                             &loopHighShelf[0], &loopHighShelf[1]};
    const std::array<ShelfFilter*, 4> loT = {&loopLowShelf[0], &loopLowShelf[1], &loopLowShelf[0],
                                             &loopLowShelf[1]};
    const std::array<ShelfFilter*, 4> hiQ = {&earlyHighShelf[0], &earlyHighShelf[1],
                                             &eqHighShelf[0], &eqHighShelf[1]};
    const std::array<ShelfFilter*, 4> loQ = {&earlyLowShelf[0], &earlyLowShelf[1], &eqLowShelf[0],
                                             &eqLowShelf[1]};
    Cascade f0, f1, f2, fT, fQ;
    f0.load(hi0, lo0);
    f1.load(hi1, lo1);
    f2.load(hi2, lo2);
    fT.load(hiT, loT);
    fQ.load(hiQ, loQ);
    // The allpass loop states are the low shelves' y1 (f0.ly1, f1.ly1, f2.ly1).
    f0.ly1 = _mm_setr_ps(earlyDiffuser[0].loopState, earlyDiffuser[1].loopState,
                         lateLine[0].loopState, lateLine[1].loopState);
    f1.ly1 = _mm_setr_ps(earlyDiffuser[2].loopState, earlyDiffuser[3].loopState,
                         lateLine[2].loopState, lateLine[3].loopState);
    f2.ly1 = _mm_setr_ps(earlyDiffuser[4].loopState, earlyDiffuser[5].loopState,
                         lateLine[4].loopState, lateLine[5].loopState);

    LateDelays lateA, lateB;
    lateA.load(&lateLine[0], &lateDelayNow[0]);
    lateB.load(&lateLine[4], &lateDelayNow[4]);
    V depth = _mm_set1_ps(modDepthNow);

    const V gainLoop = _mm_set1_ps(loopGain);
    const V earlyGain = _mm_setr_ps(0.0f, 0.0f, earlyGainL, earlyGainR);
    const V lateGain = _mm_setr_ps(0.0f, 0.0f, lateGainL, lateGainR);
    const V dryGain = _mm_setr_ps(0.0f, 0.0f, dryGainL, dryGainR);
    const V wetGain = _mm_setr_ps(0.0f, 0.0f, wetGainL, wetGainR);
    const V vol = _mm_set1_ps(volume);
    // The left chain takes the right tail and the right chain the left one:
    // crossFeed is [tail R, tail L] in both halves.
    V crossFeed = _mm_setr_ps(loopFeedback[1], loopFeedback[0], loopFeedback[1], loopFeedback[0]);
    float phase = lfoPhase;
    const float step = lfoStep;
    V peakIn = _mm_setzero_ps(), peakOut = _mm_setzero_ps();
    const V absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const bool replace = replacing != 0;
    const float* inL = inputs[0];
    const float* inR = inputs[1];
    float* outL = outputs[0];
    float* outR = outputs[1];

    // Carried from the early part of a frame to its late part (lanes 2, 3).
    V lateIn = _mm_setzero_ps();  // early output plus the fed-back tail
    V earlyHi = _mm_setzero_ps(); // early output
    V inHi = _mm_setzero_ps();    // input
    V fracA = _mm_setzero_ps(), fracB = _mm_setzero_ps();
    int32_t wLateE = wLate; // late write index of the frame in the early part
    int32_t wLateL = wLate; // and of the frame in the late part

    // How many frames from `first` on (with the late write position at w) can
    // run without clamping a late delay and without a Hermite tap crossing a
    // buffer's end. |m| <= 1 (up to a rounding of the parabola), so every delay
    // lies within rate * (now -+ |depth|); a sample and a millionth of slack
    // on each side covers the roundings.
    auto unwrappedStretch = [&](int32_t first, int32_t w) -> int32_t {
        const int32_t count = std::min(sampleFrames - first, lenLate - w);
        if (count <= 0) return 0;
        const double depthAbs = modDepthNow < 0.0f ? -double{modDepthNow} : double{modDepthNow};
        for (int k = 0; k < 8; ++k) {
            const double rate = lateLine[k].sampleRate;
            const double centre = rate * double{lateDelayNow[k]};
            const double swing = rate * depthAbs;
            const double slack = 1.0 + (centre + swing) * 1e-6;
            const double lo = centre - swing - slack;
            const double hi = centre + swing + slack;
            if (!(lo >= 0.0 && hi < static_cast<double>(lenLate - 1))) return 0;
            // Integer delays lie in [floor(lo), ceil(hi)]; the read positions of
            // frames first..first+count-1 in [w - dHi, w + count - 1 - dLo],
            // taken modulo the length. Their taps r-2..r+1 must not cross an end.
            const int64_t dLo = static_cast<int64_t>(lo);
            const int64_t dHi = static_cast<int64_t>(hi) + 1;
            const int64_t rLo = int64_t{w} - dHi;
            const int64_t rHi = int64_t{w} + count - 1 - dLo;
            const bool direct = rLo >= 2 && rHi <= lenLate - 2;
            const bool wrapped = rLo + lenLate >= 2 && rHi + lenLate <= lenLate - 2;
            if (!direct && !wrapped) return 0;
        }
        return count;
    };

    // lanes 0, 1 of a, lanes 2, 3 of b
    auto lowHigh = [](V a, V b) { return _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 2, 1, 0)); };
    // Keeps the lanes of a cascade's state that this iteration does not run.
    auto keep = [&](Cascade& c, const Cascade& old, bool early, bool late) {
        if (early && late) return;
        if (early) {
            c.hx1 = lowHigh(c.hx1, old.hx1);
            c.mid = lowHigh(c.mid, old.mid);
            c.ly1 = lowHigh(c.ly1, old.ly1);
        } else {
            c.hx1 = lowHigh(old.hx1, c.hx1);
            c.mid = lowHigh(old.mid, c.mid);
            c.ly1 = lowHigh(old.ly1, c.ly1);
        }
    };

    // Read positions, stored an iteration ahead of their use and read back as
    // scalars: 0..7 the short lines of the early part's frame (pre-delay L, R,
    // early diffusers 0..5), 8..15 the late lines of the late part's frame.
    // Writes come first, so these are where the reads of a frame land.
    alignas(16) int32_t readPositions[16] = {};
    const volatile int32_t* rs = readPositions;
    auto storeShortReads = [&] {
        _mm_store_si128(reinterpret_cast<VI*>(readPositions),
                        readIndex(_mm_setr_epi32(wPre, wPre, wEarly, wEarly), dShortA, lenShortA));
        _mm_store_si128(reinterpret_cast<VI*>(readPositions + 4),
                        readIndex(_mm_set1_epi32(wEarly), dShortB, lenShortB));
    };
    storeShortReads();

    // n: the frame of the early part (the late part runs frame n - 1).
    auto iteration = [&](int32_t n, auto earlyPart, auto latePart, auto ramping, auto unwrapped)
        __attribute__((always_inline)) {
        constexpr bool early = decltype(earlyPart)::value;
        constexpr bool late = decltype(latePart)::value;
        constexpr bool stretch = decltype(unwrapped)::value;

        V in = _mm_setzero_ps();
        V p = _mm_setzero_ps();
        VI nextReadA = _mm_setzero_si128(), nextReadB = _mm_setzero_si128();
        if constexpr (early) {
            in = finiteOrZero(_mm_unpacklo_ps(_mm_load_ss(inL + n), _mm_load_ss(inR + n)));
            peakIn = _mm_max_ps(peakIn, _mm_and_ps(in, absMask));

            if constexpr (decltype(ramping)::value) {
                rampFrame(*this);
                shortDelays(dShortA, dShortB);
                lateA.now = _mm_loadu_ps(&lateDelayNow[0]);
                lateB.now = _mm_loadu_ps(&lateDelayNow[4]);
                depth = _mm_set1_ps(modDepthNow);
            }

            phase = wrapPhase(phase + step);
            const V phaseV = _mm_set1_ps(phase);
            lateA.update<stretch>(phaseV, kLfoOffsetLow, depth);
            lateB.update<stretch>(phaseV, kLfoOffsetHigh, depth);
            const VI wLateV = _mm_set1_epi32(wLateE);
            nextReadA = readIndex(wLateV, lateA.delayInt, lenLateV);
            nextReadB = readIndex(wLateV, lateB.delayInt, lenLateV);

            if constexpr (decltype(ramping)::value) storeShortReads();

            // Pre-delay.
            writePair(pre[0], pre[1], wPre, in);
            p = _mm_unpacklo_ps(_mm_load_ss(pre[0] + rs[0]), _mm_load_ss(pre[1] + rs[1]));
        }

        // Both allpass chains: outputs and writes.
        V x = lowHigh(p, lateIn);
        for (int k = 0; k < 3; ++k) {
            const V out = sub((k == 0 ? f0 : k == 1 ? f1 : f2).ly1, mul(g[k], x));
            const V w = add(x, mul(g[k], out));
            if constexpr (early) writePair(ed[2 * k], ed[2 * k + 1], wEarly, w);
            if constexpr (late) writePair(ll[2 * k], ll[2 * k + 1], wLateL, high(w));
            x = out;
        }
        if constexpr (late) writePair(ll[6], ll[7], wLateL, high(x));

        // Early shelves on the early chain's output, the output equaliser on the
        // early/late blend.
        const V mix = add(mul(earlyGain, earlyHi), mul(lateGain, x));
        const Cascade oldQ = fQ;
        const V shaped = fQ.tick(lowHigh(x, mix));
        keep(fQ, oldQ, early, late);
        if constexpr (late) {
            const V out = mul(add(mul(inHi, dryGain), mul(shaped, wetGain)), vol);
            peakOut = _mm_max_ps(peakOut, _mm_and_ps(out, absMask));
            const V o = high(out);
            if (replace) {
                _mm_store_ss(outL + n - 1, o);
                _mm_store_ss(outR + n - 1, _mm_shuffle_ps(o, o, _MM_SHUFFLE(1, 1, 1, 1)));
            } else {
                outL[n - 1] += _mm_cvtss_f32(o);
                outR[n - 1] += _mm_cvtss_f32(_mm_shuffle_ps(o, o, _MM_SHUFFLE(1, 1, 1, 1)));
            }
        }

        // Delayed samples of all lines and the shelves inside the loops.
        V e01 = _mm_setzero_ps(), e23 = _mm_setzero_ps(), e45 = _mm_setzero_ps();
        if constexpr (early) {
            e01 = _mm_unpacklo_ps(_mm_load_ss(ed[0] + rs[2]), _mm_load_ss(ed[1] + rs[3]));
            e23 = _mm_unpacklo_ps(_mm_load_ss(ed[2] + rs[4]), _mm_load_ss(ed[3] + rs[5]));
            e45 = _mm_unpacklo_ps(_mm_load_ss(ed[4] + rs[6]), _mm_load_ss(ed[5] + rs[7]));
        }
        V l0123 = _mm_setzero_ps(), l4567 = _mm_setzero_ps();
        if constexpr (late) {
            l0123 = hermite4<stretch>(ll, rs + 8, lenLateV, fracA);
            l4567 = hermite4<stretch>(ll + 4, rs + 12, lenLateV, fracB);
        }
        const Cascade old0 = f0, old1 = f1, old2 = f2;
        f0.tick(lows(e01, l0123));
        f1.tick(lowHigh(e23, l0123));
        f2.tick(lows(e45, l4567));
        keep(f0, old0, early, late);
        keep(f1, old1, early, late);
        keep(f2, old2, early, late);
        if constexpr (late) {
            const V tails = fT.tick(high(l4567)); // loop L, loop R
            crossFeed = _mm_shuffle_ps(tails, tails, _MM_SHUFFLE(0, 1, 0, 1));
        }

        // Hand the frame of the early part to the next iteration's late part.
        if constexpr (early) {
            earlyHi = lows(shaped, shaped);
            inHi = lows(in, in);
            lateIn = add(earlyHi, mul(gainLoop, crossFeed));
            _mm_store_si128(reinterpret_cast<VI*>(readPositions + 8), nextReadA);
            _mm_store_si128(reinterpret_cast<VI*>(readPositions + 12), nextReadB);
            fracA = lateA.delayFrac;
            fracB = lateB.delayFrac;
            if (++wPre == lenPre) wPre = 0;
            if (++wEarly == lenEarly) wEarly = 0;
            storeShortReads();
            wLateL = wLateE;
            if (++wLateE == lenLate) wLateE = 0;
        } else {
            wLateL = wLateE;
        }
    };

    using Yes = std::true_type;
    using No = std::false_type;
    const int32_t frames = sampleFrames;
    if (rampActive)
        iteration(0, Yes{}, No{}, Yes{}, No{});
    else
        iteration(0, Yes{}, No{}, No{}, No{});
    int32_t n = 1;
    // The ramp runs only in the first 100 ms after a change: iterations with
    // it and iterations without it get loops of their own, so that the common
    // loop holds no call (which would push every vector register out to memory).
    for (; n < frames && rampActive; ++n)
        iteration(n, Yes{}, Yes{}, Yes{}, No{});
    // Without the ramp the late lines' delays stay within their modulation
    // range; while that range cannot reach a buffer's end during a stretch of
    // frames (those of both parts of an iteration), the clamps and the wrap
    // checks of the Hermite taps are skipped.
    const int32_t stretchEnd = n - 1 + unwrappedStretch(n - 1, wLateL);
    for (; n < stretchEnd; ++n)
        iteration(n, Yes{}, Yes{}, No{}, Yes{});
    for (; n < frames; ++n)
        iteration(n, Yes{}, Yes{}, No{}, No{});
    iteration(frames, No{}, Yes{}, No{}, No{});

    // Back into the engine's fields.
    preDelayL.writeIndex = preDelayR.writeIndex = wPre;
    for (DelayLine& d : earlyDiffuser)
        d.writeIndex = wEarly;
    for (DelayLine& d : lateLine)
        d.writeIndex = wLateE;
    for (int k = 0; k < 2; ++k) {
        earlyDiffuser[k].loopState = lane(f0.ly1, k);
        lateLine[k].loopState = lane(f0.ly1, 2 + k);
        earlyDiffuser[2 + k].loopState = lane(f1.ly1, k);
        lateLine[2 + k].loopState = lane(f1.ly1, 2 + k);
        earlyDiffuser[4 + k].loopState = lane(f2.ly1, k);
        lateLine[4 + k].loopState = lane(f2.ly1, 2 + k);
    }
    lateA.save(&lateLine[0]);
    lateB.save(&lateLine[4]);
    f0.save(hi0, lo0, 4);
    f1.save(hi1, lo1, 4);
    f2.save(hi2, lo2, 4);
    fT.save(hiT, loT, 2);
    fQ.save(hiQ, loQ, 4);
    loopFeedback[0] = lane(crossFeed, 1);
    loopFeedback[1] = lane(crossFeed, 0);
    lfoPhase = phase;

    raisePeak(inPeakL, lane(peakIn, 0));
    raisePeak(inPeakR, lane(peakIn, 1));
    raisePeak(outPeakL, lane(peakOut, 2));
    raisePeak(outPeakR, lane(peakOut, 3));
    lfoPositive.store(phase >= 0.0f ? 1 : 0, std::memory_order_relaxed);
}
