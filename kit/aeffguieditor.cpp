#include "kit/aeffguieditor.h"

#include "vst/audioeffect.h"

AEffGUIEditor::AEffGUIEditor(AudioEffect* e) : AEffEditor(e) {}

AEffGUIEditor::~AEffGUIEditor() {
    delete frame;
    frame = nullptr;
}

bool AEffGUIEditor::getRect(ERect** out) {
    if (!out) return false;
    *out = &rect;
    return true;
}

bool AEffGUIEditor::open(void* parentWindow) {
    systemWindow = parentWindow;
    return true;
}

void AEffGUIEditor::close() {
    delete frame;
    frame = nullptr;
    systemWindow = nullptr;
}

void AEffGUIEditor::idle() {
    if (updateFlag.exchange(false, std::memory_order_relaxed)) update();
    if (frame) frame->idle();
}

int32_t AEffGUIEditor::setKnobMode(int32_t mode) {
    if (mode < 0 || mode > 2) return 0;
    knobMode.store(mode, std::memory_order_relaxed);
    return 1;
}

void AEffGUIEditor::setParameter(int32_t, float) {}

void AEffGUIEditor::beginEdit(int32_t index) {
    if (effect) effect->beginEdit(index);
}

void AEffGUIEditor::endEdit(int32_t index) {
    if (effect) effect->endEdit(index);
}
