#include "editor/reverb_gui.h"

reverb_gui::reverb_gui(vst_effect* effect_, const ParamRecord* params_, k27::EngineMeters* meters_)
    : cegui(effect_, params_, meters_) {}

reverb_gui::~reverb_gui() = default;
