// The panel's controls built from the description records, and the bitmaps they draw with.
#include "editor/cegui.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "debug_trace.h"
#include "editor/controls.h"
#include "editor/editor_detail.h"

using namespace k27::editor_detail;

// A bitmap for a control (the caller holds one reference), or null when its
// resource cannot be loaded (the control then stays absent). Decoded pictures
// are kept for the editor's life, so reopening the window does not decode
// every bitmap again.
cflashbutton* cegui::buildFlashButton(const k27::ButtonDesc& desc) {
    // An absent view builds nothing and returns null, as does a strip that fails to load.
    if (!desc.view.present()) return nullptr;
    CBitmap* strip = loadBitmap(desc.bitmap);
    if (strip == nullptr) return nullptr;
    // The strip holds three frames stacked vertically, so each is a third of its height: a
    // 90-pixel strip gives 30-pixel frames.
    auto* button = new (std::nothrow) cflashbutton(rectOf(desc.view), this, desc.tag, 3,
                                                   strip->getHeight() / 3, strip, CPoint(0, 0));
    // Drops the reference loadBitmap handed over, whether or not the button was built.
    strip->forget();
    if (button == nullptr) return nullptr;
    frame->addView(button);
    button->setState(1);
    return button;
}

CBitmap* cegui::loadBitmap(int32_t id) {
    // A cache hit adds a reference for the caller, so each successful return hands over one
    // reference the caller must forget.
    for (CBitmap* cached : bitmapCache)
        if (cached != nullptr && cached->getResourceId() == id) {
            cached->remember();
            return cached;
        }
    CBitmap* bitmap = new (std::nothrow) CBitmap(id);
    if (bitmap == nullptr) return nullptr;
    // A bitmap whose resource fails to load is released at once, so no cache slot holds one.
    if (!bitmap->isLoaded()) {
        bitmap->forget();
        return nullptr;
    }
    // When every slot is taken the bitmap is still returned, only not cached, and a later request
    // decodes it again.
    for (auto& slot : bitmapCache)
        if (slot == nullptr) {
            slot = bitmap;
            bitmap->remember(); // the cache's reference
            break;
        }
    return bitmap;
}

// ---------------------------------------------------------------- building

void cegui::buildKnobGroup(int32_t i) {
    const k27::KnobGroupDesc& d = knobGroups[i];
    if (!d.head.present()) return;
    // Controls are indexed by the parameter of their entry tag, so a panel may
    // fill its groups in any order.
    const int32_t index = d.entry.tag - kValueEntry;
    // Example: entry tag kValueEntry + 3 (2003) fills slot 3; a tag outside
    // kValueEntry..kValueEntry+kNumKnobGroups-1 leaves the group unbuilt.
    if (index < 0 || index >= kNumKnobGroups) return;

    if (d.knob.view.present()) {
        CBitmap* cap = loadBitmap(d.knob.backgroundBitmap);
        CBitmap* handle = loadBitmap(d.knob.handleBitmap);
        if (cap != nullptr && handle != nullptr) {
            // The knob takes its size from the cap bitmap, so only the description's left and top
            // are used here.
            CRect r(d.knob.view.left, d.knob.view.top, d.knob.view.left + cap->getWidth(),
                    d.knob.view.top + cap->getHeight());
            auto* knob = new (std::nothrow) CKnob(r, this, index, cap, handle, CPoint(0, 0));
            if (knob != nullptr) {
                knob->setTransparency(true);
                knob->setInsetValue(d.knob.inset);
                knob->setWheelInc(1.0f);
                knob->setZoomFactor(2.0f);
                frame->addView(knob);
                knobs[index] = knob;
            }
        }
        // Released even when the knob was not built; either may be null, which release ignores.
        release(cap);
        release(handle);
    }

    // The display is built before the entry so the entry can be linked to it below; when the group
    // has no display the link stays null.
    if (d.display.view.present()) {
        auto* display = new (std::nothrow) cvaluedisplay(rectOf(d.display.view), nullptr, 0);
        if (display != nullptr) {
            display->setFont(d.display.fontId);
            display->setFontColor(k27::toCColor(d.display.fontColour));
            display->setBackColor(k27::toCColor(d.display.backgroundColour));
            display->setMouseEnabled(false);
            display->setStringConvert(d.display.formatter);
            frame->addView(display);
            valueDisplays[index] = display;
        }
    }

    if (d.entry.view.present()) {
        auto* entry = new (std::nothrow)
            cedit(rectOf(d.entry.view), this, d.entry.tag, d.entry.fieldKind, nullptr, nullptr, 0);
        if (entry != nullptr) {
            entry->setFont(4);
            entry->setTransparency(true);
            entry->setFontColor(k27::toCColor(d.display.fontColour));
            entry->setBackColor(k27::toCColor(k27::colourWhite));
            entry->setFrameColor(k27::toCColor(k27::colourWhite));
            entry->setText("0.0");
            entry->setHoriAlign(kCenterText);
            entry->linkedDisplay = valueDisplays[index];
            frame->addView(entry);
            valueEntries[index] = entry;
        }
    }
}

void cegui::buildMeter(int32_t m) {
    const k27::MeterDesc& d = meterGroups[m].meter;
    if (!meterGroups[m].head.present() || !d.view.present()) return;
    CBitmap* lit = loadBitmap(d.litBitmap);
    CBitmap* unlit = loadBitmap(d.unlitBitmap);
    if (lit != nullptr && unlit != nullptr) {
        CRect r(d.view.left, d.view.top, d.view.left + lit->getWidth(),
                d.view.top + lit->getHeight());
        // One LED per pixel row of the lit bitmap, so the meter moves in single pixels.
        auto* meter = new (std::nothrow) cmeter(r, lit, unlit, lit->getHeight(), kVertical);
        if (meter != nullptr) {
            meter->setDecreaseStepValue(d.fallStep);
            meter->levelSource = d.levelSource;
            meter->meterMode = d.meterMode;
            // Value and old value both start at 0, the bottom of the meter.
            meter->setValue(0.0f);
            meter->setOldValue(0.0f);
            frame->addView(meter);
            meters[m] = meter;
        }
    }
    release(lit);
    release(unlit);
}

void cegui::buildIndicator() {
    // Only the first LED group is built; the editor keeps a single indicator.
    const k27::IndicatorDesc& d = ledGroups[0].indicator;
    if (!ledGroups[0].head.present() || !d.view.present()) return;
    auto* led = new (std::nothrow) cled(rectOf(d.view));
    if (led == nullptr) return;
    led->onColour = k27::toCColor(d.onColour);
    led->offColour = k27::toCColor(d.offColour);
    led->flagSource = d.flagSource;
    led->setTransparency(true);
    led->setMouseEnabled(false);
    frame->addView(led);
    indicator = led;
}

void cegui::buildAbout() {
    if (!about.click.present() || !about.open.present()) return;
    CBitmap* picture = loadBitmap(about.bitmap);
    if (picture == nullptr) return;
    // The click rectangle is the logo and the open rectangle is where the picture shows; clicks
    // report kAboutOn.
    auto* screen = new (std::nothrow) caboutscreen(rectOf(about.click), this, kAboutOn, picture,
                                                   rectOf(about.open), CPoint(0, 0));
    // The screen has been given the picture before this reference is dropped, and the drop happens
    // even if construction failed.
    release(picture);
    if (screen == nullptr) return;
    frame->addView(screen);
    aboutScreen = screen;
}
