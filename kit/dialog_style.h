// The look the kit's own dialogs share (the file dialog, questions, notices):
// colours, button sizes, and how a button is drawn.
#pragma once

#include "kit/cdrawcontext.h"
#include "kit/ctypes.h"

namespace k27::kit::style {

inline constexpr CColor kPanelColour{236, 236, 236, 255};
inline constexpr CColor kBorderColour{96, 96, 96, 255};
inline constexpr CColor kHighlightColour{99, 156, 206, 255};
inline constexpr CColor kHintColour{120, 120, 120, 255};
inline constexpr CColor kProblemColour{170, 20, 20, 255};

// Layout units.
inline constexpr CCoord kButtonWidth = 84;
inline constexpr CCoord kButtonHeight = 24;

// A push button: the main one (what goes ahead) filled with the highlight.
inline void drawButton(CDrawContext& context, const CRect& r, const char* label, bool main) {
    context.setFillColor(main ? kHighlightColour : kWhiteCColor);
    context.fillRect(r);
    context.setFrameColor(kBorderColour);
    context.frameRect(r);
    context.setFontColor(main ? kWhiteCColor : kBlackCColor);
    context.drawString(label, r, false, kCenterText);
}

} // namespace k27::kit::style
