// The audio path.
//
// The left and right chains are computed side by side in the two low lanes of
// SSE registers: every lane performs exactly the single-precision operations of
// the frame-by-frame formulas, in the same order, so the samples are identical
// to a plain scalar loop. Coefficients, gains, indices and filter states live
// in locals for the whole block and go back into the engine's fields at its
// end; parameter changes land between blocks (the owner serialises them).
#include <emmintrin.h>

#include <cstdint>

#include "engine/reverb_engine.h"

namespace {

using V = __m128;

inline V pairOf(float l, float r) {
    return _mm_setr_ps(l, r, 0.0f, 0.0f);
}
inline float lane0(V v) {
    return _mm_cvtss_f32(v);
}
inline float lane1(V v) {
    return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1)));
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

const V kOffset = _mm_set1_ps(kDenormalOffset);

// Two ShelfFilters (left, right) in lanes 0 and 1.
struct ShelfPair {
    V b0, b1, a1, x1, y1;

    void load(const ShelfFilter& l, const ShelfFilter& r) {
        b0 = pairOf(l.b0, r.b0);
        b1 = pairOf(l.b1, r.b1);
        a1 = pairOf(l.a1, r.a1);
        x1 = pairOf(l.x1, r.x1);
        y1 = pairOf(l.y1, r.y1);
    }
    void save(ShelfFilter& l, ShelfFilter& r) const {
        l.x1 = lane0(x1);
        r.x1 = lane1(x1);
        l.y1 = lane0(y1);
        r.y1 = lane1(y1);
    }
    V tick(V x) {
        const V y = sub(add(mul(b0, x), mul(b1, x1)), mul(a1, y1));
        x1 = add(x, kOffset);
        y1 = add(y, kOffset);
        return y;
    }
};

// Two DelayLines (left, right) side by side.
struct LinePair {
    float* buf[2];
    int32_t len[2];
    int32_t w[2];
    int32_t d[2];
    V g, loop, frac;
    ShelfPair hi, lo;

    void load(const DelayLine& l, const DelayLine& r) {
        const DelayLine* lines[2] = {&l, &r};
        for (int c = 0; c < 2; ++c) {
            buf[c] = lines[c]->buffer;
            len[c] = lines[c]->length;
            w[c] = lines[c]->writeIndex;
            d[c] = lines[c]->delayInt;
        }
        g = pairOf(l.allpassCoef, r.allpassCoef);
        loop = pairOf(l.loopState, r.loopState);
        frac = pairOf(l.delayFrac, r.delayFrac);
        hi.load(l.highShelf, r.highShelf);
        lo.load(l.lowShelf, r.lowShelf);
    }
    void save(DelayLine& l, DelayLine& r, bool withLoop) const {
        l.writeIndex = w[0];
        r.writeIndex = w[1];
        if (withLoop) {
            l.loopState = lane0(loop);
            r.loopState = lane1(loop);
            hi.save(l.highShelf, r.highShelf);
            lo.save(l.lowShelf, r.lowShelf);
        }
    }

    void write(V v) {
        _mm_store_ss(buf[0] + w[0], v);
        _mm_store_ss(buf[1] + w[1], _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1)));
    }
    int32_t readIndex(int c) const {
        const int32_t r = w[c] - d[c];
        return r < 0 ? r + len[c] : r;
    }
    V readInt() const {
        return _mm_unpacklo_ps(_mm_load_ss(buf[0] + readIndex(0)),
                               _mm_load_ss(buf[1] + readIndex(1)));
    }
    // The four Hermite taps of one lane: [r-2, r-1, r, r+1] (oldest first).
    V taps(int c) const {
        const int32_t r = readIndex(c);
        const float* b = buf[c];
        const int32_t n = len[c];
        if (r >= 2 && r + 1 < n) return _mm_loadu_ps(b + r - 2);
        const int32_t rn = r + 1 >= n ? r + 1 - n : r + 1;
        const int32_t ro = r - 1 < 0 ? r - 1 + n : r - 1;
        const int32_t ro2 = r - 2 < 0 ? r - 2 + n : r - 2;
        return _mm_setr_ps(b[ro2], b[ro], b[r], b[rn]);
    }
    V readHermite() const {
        const V a = taps(0), b = taps(1);
        const V lo2 = _mm_unpacklo_ps(a, b); // xo2 L, xo2 R, xo L, xo R
        const V hi2 = _mm_unpackhi_ps(a, b); // x0 L, x0 R, xn L, xn R
        const V xo2 = lo2;
        const V xo = _mm_movehl_ps(lo2, lo2);
        const V x0 = hi2;
        const V xn = _mm_movehl_ps(hi2, hi2);
        const V u = frac;
        const V c1 = mul(_mm_set1_ps(0.5f), sub(xo, xn));
        const V c2 = sub(add(sub(xn, mul(_mm_set1_ps(2.5f), x0)), mul(_mm_set1_ps(2.0f), xo)),
                         mul(_mm_set1_ps(0.5f), xo2));
        const V c3 = add(mul(_mm_set1_ps(1.5f), sub(x0, xo)), mul(_mm_set1_ps(0.5f), sub(xo2, xn)));
        return add(mul(add(mul(add(mul(c3, u), c2), u), c1), u), x0);
    }
    void advance() {
        if (++w[0] == len[0]) w[0] = 0;
        if (++w[1] == len[1]) w[1] = 0;
    }

    V plain(V x) {
        write(x);
        const V s = readInt();
        advance();
        return s;
    }
    V plainHermite(V x) {
        write(x);
        const V s = readHermite();
        advance();
        return s;
    }
    V allpass(V x) {
        const V out = sub(loop, mul(g, x));
        write(add(x, mul(g, out)));
        const V s = readInt();
        advance();
        loop = add(lo.tick(hi.tick(s)), kOffset);
        return out;
    }
    V allpassHermite(V x) {
        const V out = sub(loop, mul(g, x));
        write(add(x, mul(g, out)));
        const V s = readHermite();
        advance();
        loop = add(lo.tick(hi.tick(s)), kOffset);
        return out;
    }
};

// Modulation phase offset of each late line: the eight multiples of 1/8, the
// first right line at 0.625.
const V kLfoOffsetLow = _mm_setr_ps(0.0f, 0.625f, 0.125f, 0.25f);
const V kLfoOffsetHigh = _mm_setr_ps(0.375f, 0.5f, 0.75f, 0.875f);

// The late lines' delays for four lines at once: the modulation shape, then
// DelayLine::setDelay's conversion, clamp and split.
struct LateDelays {
    V rate, lengthF, lastF; // per line: sampleRate, length, length - 1
    V now;                  // lateDelayNow
    __m128i delayInt;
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
    void update(float phase, V offsets, V depth) {
        V q = add(_mm_set1_ps(phase), offsets);
        const V wrapMask = _mm_cmpgt_ps(q, _mm_set1_ps(0.5f));
        q = sub(q, _mm_and_ps(wrapMask, _mm_set1_ps(1.0f)));
        const V absQ = _mm_andnot_ps(_mm_set1_ps(-0.0f), q);
        const V m = mul(sub(_mm_set1_ps(8.0f), mul(_mm_set1_ps(16.0f), absQ)), q);
        V d = mul(rate, add(mul(m, depth), now));
        d = _mm_andnot_ps(_mm_cmplt_ps(d, _mm_setzero_ps()), d);
        const V tooLong = _mm_cmpge_ps(d, lengthF);
        d = _mm_or_ps(_mm_and_ps(tooLong, lastF), _mm_andnot_ps(tooLong, d));
        delayInt = _mm_cvttps_epi32(d);
        delayFrac = sub(d, _mm_cvtepi32_ps(delayInt));
    }
};

// A NaN or infinity from upstream would circulate in the loop for good: it
// enters as silence. Finite samples (and -0.0) pass bit for bit.
inline V finiteOrZero(V x) {
    const __m128i exponent = _mm_set1_epi32(0x7f800000);
    const __m128i bits = _mm_castps_si128(x);
    const __m128i nonFinite = _mm_cmpeq_epi32(_mm_and_si128(bits, exponent), exponent);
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

    LinePair pre, early[3], late[4];
    pre.load(preDelayL, preDelayR);
    for (int k = 0; k < 3; ++k)
        early[k].load(earlyDiffuser[2 * k], earlyDiffuser[2 * k + 1]);
    for (int k = 0; k < 4; ++k)
        late[k].load(lateLine[2 * k], lateLine[2 * k + 1]);
    ShelfPair earlyHigh, earlyLow, loopHigh, loopLow, eqHigh, eqLow;
    earlyHigh.load(earlyHighShelf[0], earlyHighShelf[1]);
    earlyLow.load(earlyLowShelf[0], earlyLowShelf[1]);
    loopHigh.load(loopHighShelf[0], loopHighShelf[1]);
    loopLow.load(loopLowShelf[0], loopLowShelf[1]);
    eqHigh.load(eqHighShelf[0], eqHighShelf[1]);
    eqLow.load(eqLowShelf[0], eqLowShelf[1]);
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
    // loopFeedback swapped: the left chain takes the right tail and vice versa.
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

    for (int32_t n = 0; n < sampleFrames; ++n) {
        const V in = finiteOrZero(_mm_unpacklo_ps(_mm_load_ss(inL + n), _mm_load_ss(inR + n)));
        peakIn = _mm_max_ps(peakIn, _mm_and_ps(in, absMask));

        if (rampActive) {
            rampFrame(*this);
            pre.d[0] = preDelayL.delayInt;
            pre.d[1] = preDelayR.delayInt;
            for (int k = 0; k < 3; ++k) {
                early[k].d[0] = earlyDiffuser[2 * k].delayInt;
                early[k].d[1] = earlyDiffuser[2 * k + 1].delayInt;
            }
            lateA.now = _mm_loadu_ps(&lateDelayNow[0]);
            lateB.now = _mm_loadu_ps(&lateDelayNow[4]);
            depth = _mm_set1_ps(modDepthNow);
        }

        phase = wrapPhase(phase + step);
        lateA.update(phase, kLfoOffsetLow, depth);
        lateB.update(phase, kLfoOffsetHigh, depth);
        alignas(16) int32_t di[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(di), lateA.delayInt);
        _mm_store_si128(reinterpret_cast<__m128i*>(di + 4), lateB.delayInt);
        for (int k = 0; k < 4; ++k) {
            late[k].d[0] = di[2 * k];
            late[k].d[1] = di[2 * k + 1];
        }
        late[0].frac = lateA.delayFrac;
        late[1].frac = _mm_movehl_ps(lateA.delayFrac, lateA.delayFrac);
        late[2].frac = lateB.delayFrac;
        late[3].frac = _mm_movehl_ps(lateB.delayFrac, lateB.delayFrac);

        const V p = pre.plain(in);
        const V e = early[2].allpass(early[1].allpass(early[0].allpass(p)));
        const V earlyOut = earlyLow.tick(earlyHigh.tick(e));
        const V lateIn = add(earlyOut, mul(gainLoop, crossFeed));
        const V lateOut =
            late[2].allpassHermite(late[1].allpassHermite(late[0].allpassHermite(lateIn)));
        const V tail = loopLow.tick(loopHigh.tick(late[3].plainHermite(lateOut)));
        crossFeed = _mm_shuffle_ps(tail, tail, _MM_SHUFFLE(3, 2, 0, 1));
        const V mix = add(mul(earlyGain, earlyOut), mul(lateGain, lateOut));
        const V wet = eqLow.tick(eqHigh.tick(mix));
        const V out = mul(add(mul(in, dryGain), mul(wet, wetGain)), vol);
        peakOut = _mm_max_ps(peakOut, _mm_and_ps(out, absMask));

        if (replace) {
            outL[n] = lane0(out);
            outR[n] = lane1(out);
        } else {
            outL[n] += lane0(out);
            outR[n] += lane1(out);
        }
    }

    // Back into the engine's fields.
    pre.save(preDelayL, preDelayR, false);
    for (int k = 0; k < 3; ++k)
        early[k].save(earlyDiffuser[2 * k], earlyDiffuser[2 * k + 1], true);
    for (int k = 0; k < 3; ++k)
        late[k].save(lateLine[2 * k], lateLine[2 * k + 1], true);
    late[3].save(lateLine[6], lateLine[7], false);
    alignas(16) int32_t di[8];
    alignas(16) float df[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(di), lateA.delayInt);
    _mm_store_si128(reinterpret_cast<__m128i*>(di + 4), lateB.delayInt);
    _mm_store_ps(df, lateA.delayFrac);
    _mm_store_ps(df + 4, lateB.delayFrac);
    for (int k = 0; k < 8; ++k) {
        lateLine[k].delayInt = di[k];
        lateLine[k].delayFrac = df[k];
    }
    earlyHigh.save(earlyHighShelf[0], earlyHighShelf[1]);
    earlyLow.save(earlyLowShelf[0], earlyLowShelf[1]);
    loopHigh.save(loopHighShelf[0], loopHighShelf[1]);
    loopLow.save(loopLowShelf[0], loopLowShelf[1]);
    eqHigh.save(eqHighShelf[0], eqHighShelf[1]);
    eqLow.save(eqLowShelf[0], eqLowShelf[1]);
    loopFeedback[0] = lane1(crossFeed);
    loopFeedback[1] = lane0(crossFeed);
    lfoPhase = phase;

    raisePeak(inPeakL, lane0(peakIn));
    raisePeak(inPeakR, lane1(peakIn));
    raisePeak(outPeakL, lane0(peakOut));
    raisePeak(outPeakR, lane1(peakOut));
    lfoPositive.store(phase >= 0.0f ? 1 : 0, std::memory_order_relaxed);
}
