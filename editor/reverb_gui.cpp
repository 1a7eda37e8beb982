#include "editor/reverb_gui.h"

reverb_gui::reverb_gui(vst_effect* effect_, ReverbEngine* engine_) : cegui(effect_, engine_) {}

reverb_gui::~reverb_gui() = default;
