#include "editor/cegui.h"

cegui::cegui(vst_effect* effect_, ReverbEngine* engine_)
    : k27::EditorBase(effect_), effect(effect_), engine(engine_) {}

cegui::~cegui() = default;

void cegui::setUIParameter(int32_t, float, intptr_t) {}
void cegui::setParameter(int32_t, float) {}
void cegui::postUpdate() {}
int32_t cegui::vendorRequest(int32_t, intptr_t, void*, float) {
    return 0;
}
bool cegui::isEditing() {
    return false;
}
