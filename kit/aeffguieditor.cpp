/*
 * Implements the kit's editor base. getRect multiplies the logical rect by the current scale into
 * scaledRect. setScale snaps a factor to one of kScales and, when a frame exists, rescales the
 * frame and asks the host through AudioEffectX::sizeWindow to resize. idle runs a posted update,
 * then the frame's idle. The three knob-mode setters share knobMode, and hostKnobMode blocks later
 * preferred modes once the host has chosen.
 */
#include "kit/aeffguieditor.h"

#include <cmath>

#include "vst/audioeffectx.h"

AEffGUIEditor::AEffGUIEditor(AudioEffect* e) : AEffEditor(e) {}

AEffGUIEditor::~AEffGUIEditor() {
    delete frame;
    frame = nullptr;
}

bool AEffGUIEditor::getRect(ERect** out) {
    if (!out) return false;
    // Rounds to the nearest pixel, e.g. scale 1.5 and right 301 give 451.5, reported as 452.
    auto scaled = [this](int16_t v) { return static_cast<int16_t>(std::lround(v * scale)); };
    scaledRect.top = scaled(rect.top);
    scaledRect.left = scaled(rect.left);
    scaledRect.bottom = scaled(rect.bottom);
    scaledRect.right = scaled(rect.right);
    *out = &scaledRect;
    return true;
}

double AEffGUIEditor::nearestScale(double factor) {
    double best = kScales[0];
    // NaN or infinity falls back to 1.0.
    if (!std::isfinite(factor)) return best;
    for (double s : kScales)
        if (std::fabs(factor - s) < std::fabs(factor - best)) best = s;
    return best;
}

bool AEffGUIEditor::setScale(double factor) {
    const double s = nearestScale(factor);
    // An unchanged scale sends no resize request.
    if (s == scale) return true;
    scale = s;
    ERect* r = nullptr;
    getRect(&r);
    // With no frame the scale is only remembered; a frame opened later reads it through getScale.
    if (!frame) return true;
    frame->setScale(s);
    return requestWindowSize(r->right - r->left, r->bottom - r->top);
}

bool AEffGUIEditor::requestWindowSize(int32_t width, int32_t height) {
    auto* host = dynamic_cast<AudioEffectX*>(effect);
    return host != nullptr && host->sizeWindow(width, height);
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
    // An out-of-range mode answers 0 and leaves the host's choice unrecorded.
    if (mode < 0 || mode > 2) return 0;
    knobMode.store(mode, std::memory_order_relaxed);
    hostKnobMode.store(true, std::memory_order_relaxed);
    return 1;
}

void AEffGUIEditor::setPreferredKnobMode(int32_t mode) {
    if (mode < 0 || mode > 2 || hostChoseKnobMode()) return;
    knobMode.store(mode, std::memory_order_relaxed);
}

void AEffGUIEditor::setUserKnobMode(int32_t mode) {
    if (mode < 0 || mode > 2) return;
    knobMode.store(mode, std::memory_order_relaxed);
}

void AEffGUIEditor::setParameter(int32_t, float) {}

void AEffGUIEditor::beginEdit(int32_t index) {
    if (effect) effect->beginEdit(index);
}

void AEffGUIEditor::endEdit(int32_t index) {
    if (effect) effect->endEdit(index);
}
