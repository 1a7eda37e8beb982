/*
 * Constructs the panel by handing host and effect to cegui; destruction adds nothing.
 */
#include "editor/reverb_gui.h"

reverb_gui::reverb_gui(k27::EditorHost& host_, AudioEffect* effect_) : cegui(host_, effect_) {}

reverb_gui::~reverb_gui() = default;
