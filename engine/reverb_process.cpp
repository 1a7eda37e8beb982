// The audio path.
//
// Speed comes from layout, not from different arithmetic: every SSE lane
// performs exactly the single-precision operations of the frame-by-frame
// formulas, in the same order, so the samples are identical to a plain scalar
// loop over the engine's fields (the tests hold a copy of that loop).
//
// - The left and right chains run side by side in lanes 0 and 1.
// - Within a frame only the allpass outputs form a chain; the reads of the
//   delayed samples and the shelves inside the allpass loops depend on nothing
//   computed later in the frame, so they are done four lanes at a time after
//   all writes: early diffusers 0..3, then 4, 5 with late 0, 1, then late 2..5,
//   and the loop shelves together with the output equaliser.
// - The lines of a group (pre-delays, early diffusers, late lines) share their
//   length and always advance together, so each group keeps one write index.
// - Coefficients, gains and filter states live in locals for the whole block
//   and go back into the engine's fields at its end; parameter changes land
//   between blocks (the owner serialises them with process()).
#include <emmintrin.h>

#include <algorithm>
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

// Up to four ShelfFilters, one per lane.
struct ShelfLanes {
    V b0, b1, a1, x1, y1;

    void load(ShelfFilter* const (&f)[4]) {
        b0 = _mm_setr_ps(f[0]->b0, f[1]->b0, f[2]->b0, f[3]->b0);
        b1 = _mm_setr_ps(f[0]->b1, f[1]->b1, f[2]->b1, f[3]->b1);
        a1 = _mm_setr_ps(f[0]->a1, f[1]->a1, f[2]->a1, f[3]->a1);
        x1 = _mm_setr_ps(f[0]->x1, f[1]->x1, f[2]->x1, f[3]->x1);
        y1 = _mm_setr_ps(f[0]->y1, f[1]->y1, f[2]->y1, f[3]->y1);
    }
    void save(ShelfFilter* const (&f)[4], int count) const {
        for (int i = 0; i < count; ++i) {
            f[i]->x1 = lane(x1, i);
            f[i]->y1 = lane(y1, i);
        }
    }
    V tick(V x) {
        const V y = sub(add(mul(b0, x), mul(b1, x1)), mul(a1, y1));
        x1 = add(x, _mm_set1_ps(kDenormalOffset));
        y1 = add(y, _mm_set1_ps(kDenormalOffset));
        return y;
    }
};

// A high shelf feeding a low shelf, four lanes of each. The low shelf's
// previous input plus the offset is exactly the high shelf's previous output
// plus the offset, so the two share that state (mid).
struct Cascade {
    V hb0, hb1, ha1, lb0, lb1, la1;
    V hx1, mid, ly1;

    void load(ShelfFilter* const (&hi)[4], ShelfFilter* const (&lo)[4]) {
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
    void save(ShelfFilter* const (&hi)[4], ShelfFilter* const (&lo)[4], int count) const {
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
template <bool knownInside> inline V hermite4(float* const* buf, VI readPos, VI length, V u) {
    alignas(16) int32_t stored[4];
    _mm_store_si128(reinterpret_cast<VI*>(stored), readPos);
    const volatile int32_t* r = stored; // one store, four loads: cheaper than extracting lanes
    // Rows hold one line's taps oldest first: r-2, r-1, r, r+1.
    V t0, t1, t2, t3;
    bool inside = knownInside;
    if constexpr (!knownInside) {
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

    // Allpass coefficients and loop states, as pairs (left, right).
    // The loop states sit in memory as the filter groups produce them: early
    // 0, 1 | early 2, late 0 | late 1, 2, each pair read back with one load.
    V g[6]; // early 0..2, late 0..2
    alignas(16) float loopState[12];
    for (int k = 0; k < 3; ++k) {
        g[k] = pairOf(earlyDiffuser[2 * k].allpassCoef, earlyDiffuser[2 * k + 1].allpassCoef);
        g[3 + k] = pairOf(lateLine[2 * k].allpassCoef, lateLine[2 * k + 1].allpassCoef);
        loopState[2 * k] = earlyDiffuser[2 * k].loopState;
        loopState[2 * k + 1] = earlyDiffuser[2 * k + 1].loopState;
        loopState[6 + 2 * k] = lateLine[2 * k].loopState;
        loopState[6 + 2 * k + 1] = lateLine[2 * k + 1].loopState;
    }
    auto loopPair = [&loopState](int k) {
        return _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(loopState + 2 * k)));
    };

    // Filters by lane group: A early 0..3, B early 4, 5 and late 0, 1, C late
    // 2..5 (the shelves inside the allpass loops); D the loop shelves with the
    // output equaliser; E the early shelves (a left/right pair).
    ShelfFilter* const hiA[4] = {&earlyDiffuser[0].highShelf, &earlyDiffuser[1].highShelf,
                                 &earlyDiffuser[2].highShelf, &earlyDiffuser[3].highShelf};
    ShelfFilter* const loA[4] = {&earlyDiffuser[0].lowShelf, &earlyDiffuser[1].lowShelf,
                                 &earlyDiffuser[2].lowShelf, &earlyDiffuser[3].lowShelf};
    ShelfFilter* const hiB[4] = {&earlyDiffuser[4].highShelf, &earlyDiffuser[5].highShelf,
                                 &lateLine[0].highShelf, &lateLine[1].highShelf};
    ShelfFilter* const loB[4] = {&earlyDiffuser[4].lowShelf, &earlyDiffuser[5].lowShelf,
                                 &lateLine[0].lowShelf, &lateLine[1].lowShelf};
    ShelfFilter* const hiC[4] = {&lateLine[2].highShelf, &lateLine[3].highShelf,
                                 &lateLine[4].highShelf, &lateLine[5].highShelf};
    ShelfFilter* const loC[4] = {&lateLine[2].lowShelf, &lateLine[3].lowShelf,
                                 &lateLine[4].lowShelf, &lateLine[5].lowShelf};
    ShelfFilter* const hiD[4] = {&loopHighShelf[0], &loopHighShelf[1], &eqHighShelf[0],
                                 &eqHighShelf[1]};
    ShelfFilter* const loD[4] = {&loopLowShelf[0], &loopLowShelf[1], &eqLowShelf[0],
                                 &eqLowShelf[1]};
    ShelfFilter* const hiE[4] = {&earlyHighShelf[0], &earlyHighShelf[1], &earlyHighShelf[0],
                                 &earlyHighShelf[1]};
    ShelfFilter* const loE[4] = {&earlyLowShelf[0], &earlyLowShelf[1], &earlyLowShelf[0],
                                 &earlyLowShelf[1]};
    Cascade fA, fB, fC, fD, fE;
    fA.load(hiA, loA);
    fB.load(hiB, loB);
    fC.load(hiC, loC);
    fD.load(hiD, loD);
    fE.load(hiE, loE);

    LateDelays lateA, lateB;
    lateA.load(&lateLine[0], &lateDelayNow[0]);
    lateB.load(&lateLine[4], &lateDelayNow[4]);
    V depth = _mm_set1_ps(modDepthNow);

    const V gainLoop = _mm_set1_ps(loopGain);
    const V earlyGain = pairOf(earlyGainL, earlyGainR);
    const V lateGain = pairOf(lateGainL, lateGainR);
    const V dryGain = pairOf(dryGainL, dryGainR);
    const V wetGain = pairOf(wetGainL, wetGainR);
    const V vol = _mm_set1_ps(volume);
    // The left chain takes the right tail and the right chain the left one.
    V crossFeed = pairOf(loopFeedback[1], loopFeedback[0]);
    float phase = lfoPhase;
    const float step = lfoStep;
    V peakIn = _mm_setzero_ps(), peakOut = _mm_setzero_ps();
    const V absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const bool replace = replacing != 0;
    const float* inL = inputs[0];
    const float* inR = inputs[1];
    float* outL = outputs[0];
    float* outR = outputs[1];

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

    auto frame = [&](int32_t n, auto ramping, auto unwrapped) {
        constexpr bool stretch = decltype(unwrapped)::value;
        const V in = finiteOrZero(_mm_unpacklo_ps(_mm_load_ss(inL + n), _mm_load_ss(inR + n)));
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

        // Read positions (writes come first, so these are where the reads of
        // this frame land).
        alignas(16) int32_t storedRs[8];
        const volatile int32_t* rs = storedRs; // read back from memory, see hermite4
        _mm_store_si128(reinterpret_cast<VI*>(storedRs),
                        readIndex(_mm_setr_epi32(wPre, wPre, wEarly, wEarly), dShortA, lenShortA));
        _mm_store_si128(reinterpret_cast<VI*>(storedRs + 4),
                        readIndex(_mm_set1_epi32(wEarly), dShortB, lenShortB));

        // Pre-delay.
        writePair(pre[0], pre[1], wPre, in);
        const V p = _mm_unpacklo_ps(_mm_load_ss(pre[0] + rs[0]), _mm_load_ss(pre[1] + rs[1]));

        // Early allpass chain: outputs and writes.
        V x = p;
        for (int k = 0; k < 3; ++k) {
            const V out = sub(loopPair(k), mul(g[k], x));
            writePair(ed[2 * k], ed[2 * k + 1], wEarly, add(x, mul(g[k], out)));
            x = out;
        }
        const V earlyOut = fE.tick(x);

        // Late allpass chain and the loop delay: outputs and writes.
        const V lateIn = add(earlyOut, mul(gainLoop, crossFeed));
        x = lateIn;
        for (int k = 0; k < 3; ++k) {
            const V out = sub(loopPair(3 + k), mul(g[3 + k], x));
            writePair(ll[2 * k], ll[2 * k + 1], wLate, add(x, mul(g[3 + k], out)));
            x = out;
        }
        const V lateOut = x;
        writePair(ll[6], ll[7], wLate, lateOut);

        // Delayed samples of all lines.
        const V e01 = lows(_mm_unpacklo_ps(_mm_load_ss(ed[0] + rs[2]), _mm_load_ss(ed[1] + rs[3])),
                           _mm_unpacklo_ps(_mm_load_ss(ed[2] + rs[4]), _mm_load_ss(ed[3] + rs[5])));
        const V e2 = _mm_unpacklo_ps(_mm_load_ss(ed[4] + rs[6]), _mm_load_ss(ed[5] + rs[7]));
        const VI wLateV = _mm_set1_epi32(wLate);
        const V l01 = hermite4<stretch>(ll, readIndex(wLateV, lateA.delayInt, lenLateV), lenLateV,
                                        lateA.delayFrac);
        const V l23 = hermite4<stretch>(ll + 4, readIndex(wLateV, lateB.delayInt, lenLateV),
                                        lenLateV, lateB.delayFrac);

        // The shelves inside the allpass loops, four lanes at a time.
        fA.tick(e01);
        fB.tick(lows(e2, l01));
        fC.tick(_mm_shuffle_ps(l01, l23, _MM_SHUFFLE(1, 0, 3, 2)));
        const V loopA = fA.ly1, loopB = fB.ly1, loopC = fC.ly1;
        _mm_store_ps(loopState, loopA);
        _mm_store_ps(loopState + 4, loopB);
        _mm_store_ps(loopState + 8, loopC);

        // Loop shelves on the tails, output equaliser on the early/late blend.
        const V mix = add(mul(earlyGain, earlyOut), mul(lateGain, lateOut));
        const V shaped = fD.tick(_mm_shuffle_ps(l23, mix, _MM_SHUFFLE(1, 0, 3, 2)));
        crossFeed = _mm_shuffle_ps(shaped, shaped, _MM_SHUFFLE(3, 2, 0, 1));
        const V wet = high(shaped);
        const V out = mul(add(mul(in, dryGain), mul(wet, wetGain)), vol);
        peakOut = _mm_max_ps(peakOut, _mm_and_ps(out, absMask));

        if (++wPre == lenPre) wPre = 0;
        if (++wEarly == lenEarly) wEarly = 0;
        if (++wLate == lenLate) wLate = 0;

        if (replace) {
            _mm_store_ss(outL + n, out);
            _mm_store_ss(outR + n, _mm_shuffle_ps(out, out, _MM_SHUFFLE(1, 1, 1, 1)));
        } else {
            outL[n] += _mm_cvtss_f32(out);
            outR[n] += _mm_cvtss_f32(_mm_shuffle_ps(out, out, _MM_SHUFFLE(1, 1, 1, 1)));
        }
    };

    // The ramp runs only in the first 100 ms after a change: frames with it and
    // frames without it get loops of their own, so that the common loop holds
    // no call (which would push every vector register out to memory).
    int32_t n = 0;
    for (; n < sampleFrames && rampActive; ++n)
        frame(n, std::true_type{}, std::false_type{});
    // Without the ramp the late lines' delays stay within their modulation
    // range; while that range cannot reach a buffer's end during a stretch of
    // frames, the clamps and the wrap checks of the Hermite taps are skipped.
    const int32_t stretchEnd = n + unwrappedStretch(n, wLate);
    for (; n < stretchEnd; ++n)
        frame(n, std::false_type{}, std::true_type{});
    for (; n < sampleFrames; ++n)
        frame(n, std::false_type{}, std::false_type{});

    // Back into the engine's fields.
    preDelayL.writeIndex = preDelayR.writeIndex = wPre;
    for (DelayLine& d : earlyDiffuser)
        d.writeIndex = wEarly;
    for (DelayLine& d : lateLine)
        d.writeIndex = wLate;
    for (int k = 0; k < 3; ++k) {
        earlyDiffuser[2 * k].loopState = loopState[2 * k];
        earlyDiffuser[2 * k + 1].loopState = loopState[2 * k + 1];
        lateLine[2 * k].loopState = loopState[6 + 2 * k];
        lateLine[2 * k + 1].loopState = loopState[6 + 2 * k + 1];
    }
    lateA.save(&lateLine[0]);
    lateB.save(&lateLine[4]);
    fA.save(hiA, loA, 4);
    fB.save(hiB, loB, 4);
    fC.save(hiC, loC, 4);
    fD.save(hiD, loD, 4);
    fE.save(hiE, loE, 2);
    loopFeedback[0] = lane(crossFeed, 1);
    loopFeedback[1] = lane(crossFeed, 0);
    lfoPhase = phase;

    raisePeak(inPeakL, lane(peakIn, 0));
    raisePeak(inPeakR, lane(peakIn, 1));
    raisePeak(outPeakL, lane(peakOut, 0));
    raisePeak(outPeakR, lane(peakOut, 1));
    lfoPositive.store(phase >= 0.0f ? 1 : 0, std::memory_order_relaxed);
}
