// What the editor's units share: its size, bar patterns and small helpers.
#pragma once

#include <climits>
#include <cstdint>
#include <cstring>

#include "editor/view_desc.h"
#include "kit/vstgui.h"

namespace k27::editor_detail {

inline constexpr int32_t kWidth = 901;
inline constexpr int32_t kHeight = 223;
inline constexpr int32_t kBackgroundBitmap = 10001;
inline constexpr int32_t kBlinkPeriodMs = 200;
inline constexpr int32_t kEntriesPerColumn = 32;
// Where the tip on knob drags appears: over the strip of section captions between the two
// rows of knobs, so that neither row is covered.
inline constexpr int32_t kKnobTipTop = 122;

inline constexpr const char* kEnableAll = "11111?11";
inline constexpr const char* kEnableSetMode = "11000?00";
inline constexpr const char* kEnableCopyMode = "00101?00";

inline void release(CBitmap* bitmap) {
    if (bitmap != nullptr) bitmap->forget();
}

inline CRect rectOf(const k27::ViewDesc& v) {
    return CRect(v.left, v.top, v.left + v.width, v.top + v.height);
}

// The integer part of a command value; kNoIndex for values that have none
// (not a number, or beyond any index), so garbage from a host selects nothing.
inline constexpr int32_t kNoIndex = INT32_MIN;
inline int32_t integerPart(float v) {
    if (!(v > -1.0e9f && v < 1.0e9f)) return kNoIndex;
    return int32_t(v);
}

// The visible part of a stored name (after its two-character prefix).
inline const char* visiblePart(const char* name) {
    return std::strlen(name) >= 2 ? name + 2 : name + std::strlen(name);
}

} // namespace k27::editor_detail
