// Small numeric helpers shared by the engine and the editor's meters.
//
// Everything here works on 32-bit floats with 32-bit constants, one rounding per
// operation, so the results do not depend on the compiler (the build disables
// FMA contraction). Float-to-integer conversions truncate toward zero.
#pragma once

#include <cstdint>
#include <cstring>

// Added to every stored filter state so that a decaying tail never reaches the
// denormal range; nothing is ever flushed.
inline constexpr float kDenormalOffset = 2e-20f;

// Polynomial stand-in for tan() used by every shelf's frequency warping. Well
// below the true tangent near the top of its range, and the filters are
// designed around this polynomial, not the real tangent.
inline float tanApprox(float t) {
    const float t2 = t * t;
    return t * (1.0f + t2 * (0.31755f + 0.2033f * t2));
}

// x minus its nearest integer (halves away from zero), so the result lies in
// [-0.5, 0.5]; 0.5 maps to -0.5.
inline float wrapPhase(float x) {
    const int32_t n = x >= 0.0f ? static_cast<int32_t>(x + 0.5f) : static_cast<int32_t>(x - 0.5f);
    return x - static_cast<float>(n);
}

// Two parabola segments approximating sin(2*pi*p) for p in [-0.5, 0.5].
inline float parabolicSine(float p) {
    const float a = p < 0.0f ? -p : p;
    return (8.0f - 16.0f * a) * p;
}

// log10 from the float's exponent and a quadratic fit of the mantissa: cheap
// enough for meters, within 0.003 of the real thing.
inline float fastLog10(float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const int32_t e = static_cast<int32_t>((bits >> 23) & 0xffu);
    const uint32_t mantissaBits = (bits & 0x807fffffu) | (127u << 23);
    float m;
    std::memcpy(&m, &mantissaBits, sizeof m);
    return (static_cast<float>(e - 128) + (m * (2.0f - m * 0.33333334f) - 0.6666667f)) * 0.30103f;
}

inline float fastDb(float x) {
    return 20.0f * fastLog10(x);
}
