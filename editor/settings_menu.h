// The editor's settings menu: a right click on the panel where no control
// takes it pops up
//
//   Size 100 %, Size 150 %, Size 200 %,
//   Knob mode: circular, Knob mode: relative circular, Knob mode: linear
//
// with a check mark on the size and the knob mode in force. A choice applies
// at once (a new size resizes the open window and asks the host to follow)
// and is remembered in the settings file (editor/editor_settings.h) for every
// editor opened afterwards.
//
// What applies when an editor opens: the stored size, else the size the host
// asks for, else the desktop's scale (kit/desktop_scale.h); the stored knob mode unless the host
// has chosen one (the host's choice wins).
//
// UI thread only.
#pragma once

#include <cstdint>

#include "kit/vstgui.h"

class SettingsMenu : public CControlListener {
  public:
    enum Entry : int32_t {
        kSize100 = 0,
        kSize150 = 1,
        kSize200 = 2,
        kKnobCircular = 4, // entry 3 is the separator
        kKnobRelative = 5,
        kKnobLinear = 6,
    };

    explicit SettingsMenu(AEffGUIEditor& editor);
    ~SettingsMenu() override;
    SettingsMenu(const SettingsMenu&) = delete;
    SettingsMenu& operator=(const SettingsMenu&) = delete;

    // Reads the settings file and applies what it holds to the editor (see
    // above). Call before the frame is made and before the host reads the
    // editor's rectangle.
    void applyStored();
    // The first call of applyStored, if there was none yet.
    void applyStoredOnce();
    // The size the host asks its plug-in windows to have (a factor; 0 for none): it takes
    // the desktop's place while the user has stored no size.
    void setHostScale(double factor) { hostScale = factor; }
    // Pops the menu up at `where` (frame coordinates) in the editor's open
    // frame; false when there is none or it cannot show a pop-up.
    bool popup(const CPoint& where);
    // The menu, while it exists (for tests): its entries and check marks.
    COptionMenu* getMenu() const { return menu; }

    void valueChanged(CDrawContext* context, CControl* control) override;

  private:
    void remember(int32_t sizePercent, int32_t knobMode); // -1: leave as stored

    AEffGUIEditor& editor;
    COptionMenu* menu = nullptr; // not one of the frame's views: it only pops up
    bool applied = false;
    double hostScale = 0;
};
