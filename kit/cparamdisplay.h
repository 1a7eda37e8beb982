// CParamDisplay: shows a value as text through a string-conversion function.
//
// Drawing: the background bitmap if any, else (unless transparency is on) a
// fill with the background colour; the frame line in the frame colour (in the
// context's draw mode, so black in OR mode leaves the pixels as they are)
// unless the style has kNoFrame; then the text (the conversion of the value,
// or "%2.2f" without a function) in the font and font colour, aligned
// horizontally (centred by default) and centred vertically, without a text
// background. It takes no mouse input of its own.
#pragma once

#include "kit/cview.h"

class CParamDisplay : public CControl {
  public:
    using StringConvert = void (*)(float value, char* text);

    explicit CParamDisplay(const CRect& size, CBitmap* background = nullptr, int32_t style = 0);
    ~CParamDisplay() override;

    void draw(CDrawContext* context) override;

    void setFont(int32_t fontId) {
        fontID = fontId;
        setDirty();
    }
    int32_t getFont() const { return fontID; }
    void setFontColor(const CColor& c) {
        fontColor = c;
        setDirty();
    }
    CColor getFontColor() const { return fontColor; }
    void setBackColor(const CColor& c) {
        backColor = c;
        setDirty();
    }
    CColor getBackColor() const { return backColor; }
    void setFrameColor(const CColor& c) {
        frameColor = c;
        setDirty();
    }
    CColor getFrameColor() const { return frameColor; }
    void setHoriAlign(CHoriTxtAlign a) {
        horiAlign = a;
        setDirty();
    }
    CHoriTxtAlign getHoriAlign() const { return horiAlign; }
    void setStyle(int32_t s) {
        style = s;
        setDirty();
    }
    int32_t getStyle() const { return style; }
    void setStringConvert(StringConvert convert) {
        stringConvert = convert;
        setDirty();
    }
    StringConvert getStringConvert() const { return stringConvert; }

    // The text the display shows for its current value (at most 255 chars).
    void getDisplayText(char* text) const;

  protected:
    // Background, frame and `string` as drawn by draw().
    void drawText(CDrawContext* context, const char* string);

    int32_t fontID = kNormalFontSmall;
    CColor fontColor = kWhiteCColor;
    CColor backColor = kBlackCColor;
    CColor frameColor = kBlackCColor;
    CHoriTxtAlign horiAlign = kCenterText;
    int32_t style = 0;
    StringConvert stringConvert = nullptr;
};
