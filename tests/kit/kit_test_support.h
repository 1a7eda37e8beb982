// Small fixtures shared by the kit suites: an offscreen frame, a listener that
// records reports, an owner that records gestures, and bitmaps drawn in code.
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "kit/offscreen.h"
#include "kit/popup_menu.h"
#include "kit/vstgui.h"

namespace kittest {

struct Report {
    int32_t tag;
    float value;
};

class Recorder : public CControlListener {
  public:
    void valueChanged(CDrawContext*, CControl* control) override {
        reports.push_back({control->getTag(), control->getValue()});
    }
    std::vector<Report> reports;
};

class FakeOwner : public CFrameOwner {
  public:
    void beginEdit(int32_t index) override { gestures.push_back(+(index + 1)); }
    void endEdit(int32_t index) override { gestures.push_back(-(index + 1)); }
    int32_t getKnobMode() const override { return knobMode; }
    int32_t knobMode = 0;
    std::vector<int32_t> gestures; // +(tag+1) begin, -(tag+1) end
};

// A bitmap of w x h whose pixel (x, y) is colour(x, y) (0xRRGGBB).
inline CBitmap* makeBitmap(int w, int h, const std::function<uint32_t(int, int)>& colour) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reinterpret_cast<uint32_t*>(data + y * stride)[x] = colour(x, y);
    cairo_surface_mark_dirty(s);
    auto* bitmap = new CBitmap(s);
    cairo_surface_destroy(s);
    return bitmap;
}

inline CBitmap* solidBitmap(int w, int h, uint32_t colour) {
    return makeBitmap(w, h, [colour](int, int) { return colour; });
}

// An offscreen frame over a plain background colour.
class OffscreenFrameTest : public ::testing::Test {
  protected:
    static constexpr uint32_t kBackground = 0x405060;

    void SetUp() override {
        frame =
            new CFrame(CRect(0, 0, 300, 200), nullptr, &owner, k27::kit::PlatformKind::Offscreen);
        ASSERT_TRUE(frame->isOpen());
        CBitmap* background = solidBitmap(300, 200, kBackground);
        frame->setBackground(background);
        background->forget();
    }
    void TearDown() override { delete frame; }

    template <class V> V* add(V* view) {
        frame->addView(view);
        return view;
    }
    uint32_t pixel(int x, int y) { return k27::kit::offscreen::pixel(frame, x, y); }

    FakeOwner owner;
    Recorder listener;
    CFrame* frame = nullptr;
};

} // namespace kittest
