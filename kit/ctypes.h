// Basic kit types: points, rectangles, colours, fonts, mouse buttons and keys.
//
// Coordinates are whole pixels measured from the frame's top-left corner. A
// rectangle covers the pixels left <= x < right, top <= y < bottom.
#pragma once

#include <algorithm>
#include <cstdint>

using CCoord = int32_t;

struct CPoint {
    CCoord h = 0; // x
    CCoord v = 0; // y

    constexpr CPoint() = default;
    constexpr CPoint(CCoord x, CCoord y) : h(x), v(y) {}
    constexpr CPoint& offset(CCoord dx, CCoord dy) {
        h += dx;
        v += dy;
        return *this;
    }
    constexpr bool operator==(const CPoint&) const = default;
};

struct CRect {
    CCoord left = 0, top = 0, right = 0, bottom = 0;

    constexpr CRect() = default;
    constexpr CRect(CCoord l, CCoord t, CCoord r, CCoord b)
        : left(l), top(t), right(r), bottom(b) {}
    constexpr CRect(const CPoint& origin, const CPoint& size)
        : left(origin.h), top(origin.v), right(origin.h + size.h), bottom(origin.v + size.v) {}

    constexpr CCoord width() const { return right - left; }
    constexpr CCoord height() const { return bottom - top; }
    constexpr bool isEmpty() const { return right <= left || bottom <= top; }
    constexpr CPoint getTopLeft() const { return {left, top}; }

    constexpr CRect& offset(CCoord dx, CCoord dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
        return *this;
    }
    constexpr CRect& moveTo(CCoord x, CCoord y) { return offset(x - left, y - top); }
    constexpr CRect& inset(CCoord dx, CCoord dy) {
        left += dx;
        right -= dx;
        top += dy;
        bottom -= dy;
        return *this;
    }
    constexpr bool pointInside(const CPoint& p) const {
        return p.h >= left && p.h < right && p.v >= top && p.v < bottom;
    }
    constexpr bool rectOverlap(const CRect& r) const {
        return left < r.right && r.left < right && top < r.bottom && r.top < bottom;
    }
    constexpr bool contains(const CRect& r) const {
        return r.left >= left && r.right <= right && r.top >= top && r.bottom <= bottom;
    }
    // Intersection; empty (all zero) when the two do not overlap.
    constexpr CRect& bound(const CRect& r) {
        left = std::max(left, r.left);
        top = std::max(top, r.top);
        right = std::min(right, r.right);
        bottom = std::min(bottom, r.bottom);
        if (isEmpty()) *this = CRect();
        return *this;
    }
    // Smallest rectangle holding both; an empty rectangle adds nothing.
    constexpr CRect& unite(const CRect& r) {
        if (r.isEmpty()) return *this;
        if (isEmpty()) return *this = r;
        left = std::min(left, r.left);
        top = std::min(top, r.top);
        right = std::max(right, r.right);
        bottom = std::max(bottom, r.bottom);
        return *this;
    }
    constexpr bool operator==(const CRect&) const = default;
};

struct CColor {
    uint8_t red = 0, green = 0, blue = 0, alpha = 255;
    constexpr bool operator==(const CColor&) const = default;
};

constexpr CColor MakeCColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    return CColor{r, g, b, a};
}

inline constexpr CColor kTransparentCColor{255, 255, 255, 0};
inline constexpr CColor kBlackCColor{0, 0, 0, 255};
inline constexpr CColor kWhiteCColor{255, 255, 255, 255};
inline constexpr CColor kGreyCColor{127, 127, 127, 255};
inline constexpr CColor kRedCColor{255, 0, 0, 255};
inline constexpr CColor kGreenCColor{0, 255, 0, 255};
inline constexpr CColor kBlueCColor{0, 0, 255, 255};
inline constexpr CColor kYellowCColor{255, 255, 0, 255};

// Font ids. Every id is Liberation Sans (Arial metrics); the size in pixels is
// fontSizeOf(id): 1 = 18, 2 = 14, 4 = 11.
enum CFont : int32_t {
    kSystemFont = 0,
    kNormalFontVeryBig = 1,
    kNormalFontBig = 2,
    kNormalFont = 3,
    kNormalFontSmall = 4,
    kNormalFontSmaller = 5,
    kNormalFontVerySmall = 6,
    kSymbolFont = 7,
};
int32_t fontSizeOf(int32_t fontId); // pixels; unknown ids get 12

enum CHoriTxtAlign : int32_t { kLeftText = 0, kCenterText = 1, kRightText = 2 };

enum CDrawMode : int32_t {
    kCopyMode = 0, // lines and fills replace the pixels
    kOrMode = 1,   // lines are OR-ed into the pixels: black lines leave them unchanged
};

// Mouse buttons and modifier keys, combined in one bit set ("buttons").
enum CButton : int32_t {
    kLButton = 1 << 0,
    kMButton = 1 << 1,
    kRButton = 1 << 2,
    kShift = 1 << 3,
    kControl = 1 << 4,
    kAlt = 1 << 5,
    kApple = 1 << 6, // the "super" key on X11
};

enum CMouseEventResult : int32_t {
    kMouseEventNotHandled = 0,
    kMouseEventHandled = 1, // the view takes the following moves and the release
    kMouseEventNotImplemented = 2,
};

// Keys delivered to the view that edits text. character is the typed
// character (0 for none), virt one of CVirtualKey, modifiers a CButton set.
enum CVirtualKey : int32_t {
    kVKeyNone = 0,
    kVKeyBack,
    kVKeyTab,
    kVKeyReturn,
    kVKeyEnter, // keypad Enter
    kVKeyEscape,
    kVKeyLeft,
    kVKeyRight,
    kVKeyUp,
    kVKeyDown,
    kVKeyHome,
    kVKeyEnd,
    kVKeyDelete,
};

struct CKeyCode {
    int32_t character = 0;
    int32_t virt = kVKeyNone;
    int32_t modifiers = 0;
};

// Style bits of the display-like controls.
enum CControlStyle : int32_t {
    kShadowText = 1 << 0,
    k3DIn = 1 << 1,
    k3DOut = 1 << 2,
    kNoFrame = 1 << 3,
    kCheckStyle = 0x400,  // COptionMenu: the current entry carries a check mark
    kNoTextStyle = 0x800, // COptionMenu / CParamDisplay: draw no text
    kNoDrawStyle = 0x1000,
};

// CVuMeter orientation.
enum CMeterStyle : int32_t { kVertical = 1 << 0, kHorizontal = 1 << 1 };

// Milliseconds of a steady clock: the kit's tick count.
int32_t kitTicks();

namespace k27::kit {
// Where kitTicks() reads the time: null (the default) is the steady clock; a
// test sets its own function to step the kit's time by hand.
using TickSource = int32_t (*)();
void setTickSource(TickSource source);
} // namespace k27::kit
