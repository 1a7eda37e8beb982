// reverb_gui: the K27 panel. Fills the description records of cegui with the
// positions, bitmaps and formatters of this layout and supplies the keyboard
// navigation table.
#pragma once

#include "editor/cegui.h"

class reverb_gui : public cegui {
  public:
    reverb_gui(k27::EditorHost& host, AudioEffect* effect);
    ~reverb_gui() override;

    void buildLayout() override;
    signed char* makeNavTable() override;
};
