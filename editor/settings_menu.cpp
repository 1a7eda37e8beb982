/*
 * Builds and handles the editor's right-click settings menu. popup creates the option menu once
 * from kEntries, places it at the click and checks the size and knob mode in force. valueChanged
 * maps the chosen entry back to a scale or knob mode, applies it and calls remember, which rereads
 * the settings file, changes only that field and saves it. applyStored sets the editor from the
 * file when it opens, and applyStoredOnce skips it once it has run.
 */
#include "editor/settings_menu.h"

#include <cmath>

#include "common/debug_trace.h"
#include "editor/editor_settings.h"
#include "kit/desktop_scale.h"

namespace {

// kPercents[i] is the scale of entry kSize100 + i, so its order must match kEntries and Entry.
constexpr int32_t kPercents[] = {100, 150, 200};
// A string's index is its menu result: "-" at index 3 is the separator, so the knob modes start at
// 4.
constexpr const char* kEntries[] = {
    "Size 100 %",          "Size 150 %",
    "Size 200 %",          "-",
    "Knob mode: circular", "Knob mode: relative circular",
    "Knob mode: linear",
};

int32_t percentOf(double scale) {
    // Rounding turns a scale of 1.4999 into 150, so the exact comparison in popup still finds its
    // entry.
    return static_cast<int32_t>(std::lround(scale * 100));
}

} // namespace

SettingsMenu::SettingsMenu(AEffGUIEditor& e) : editor(e) {}

SettingsMenu::~SettingsMenu() {
    if (menu != nullptr) menu->forget();
}

void SettingsMenu::applyStored() {
    applied = true;
    const k27::EditorSettings settings = k27::EditorSettings::load(k27::editorSettingsPath());
    const auto size = settings.sizePercent();
    // A stored size wins; with none, a host scale above 0 is snapped by nearestScale, else the
    // desktop's scale applies.
    editor.setScale(size            ? *size / 100.0
                    : hostScale > 0 ? AEffGUIEditor::nearestScale(hostScale)
                                    : k27::kit::desktopScale());
    if (const auto mode = settings.knobMode()) editor.setPreferredKnobMode(*mode);
}

void SettingsMenu::applyStoredOnce() {
    if (!applied) applyStored();
}

bool SettingsMenu::popup(const CPoint& where) {
    CFrame* frame = editor.getFrame();
    if (frame == nullptr) return false;
    if (menu == nullptr) {
        // Made on the first popup, with this object as listener, and reused for every later one.
        menu = new COptionMenu(CRect(), this, 0);
        for (const char* entry : kEntries)
            menu->addEntry(entry);
    }
    // The pop-up opens below its control's rectangle: an empty one at the click.
    menu->setViewSize(CRect(where.h, where.v, where.h, where.v));
    const int32_t percent = percentOf(editor.getScale());
    // One loop serves both groups: knob mode i (0 circular, 1 relative, 2 linear) checks entry
    // kKnobCircular + i; scale 2.0 gives 200 and checks only entry 2.
    for (int32_t i = 0; i < 3; ++i) {
        menu->setChecked(kSize100 + i, kPercents[i] == percent);
        menu->setChecked(kKnobCircular + i, editor.getKnobMode() == i);
    }
    return frame->openPopup(menu);
}

void SettingsMenu::valueChanged(CDrawContext*, CControl* control) {
    if (control != menu || menu == nullptr) return;
    const int32_t chosen = menu->getLastResult();
    if (chosen >= kSize100 && chosen <= kSize200) {
        // Entry 1 gives kPercents[1] = 150, a scale of 1.5.
        const int32_t percent = kPercents[chosen - kSize100];
        if (!editor.setScale(percent / 100.0))
            debugTrace("SettingsMenu: the host did not resize its window", percent);
        // Stored even when the host refuses the resize; -1 leaves the stored knob mode untouched.
        remember(percent, -1);
    } else if (chosen >= kKnobCircular && chosen <= kKnobLinear) {
        editor.setUserKnobMode(chosen - kKnobCircular);
        remember(-1, chosen - kKnobCircular);
    }
}

void SettingsMenu::remember(int32_t sizePercent, int32_t knobMode) {
    const std::string path = k27::editorSettingsPath();
    // Without a settings path the choice holds only for this editor.
    if (path.empty()) return;
    // Read afresh: another editor may have stored something meanwhile.
    k27::EditorSettings settings = k27::EditorSettings::load(path);
    if (sizePercent > 0) settings.setSizePercent(sizePercent);
    if (knobMode >= 0) settings.setKnobMode(knobMode);
    if (!settings.save(path)) debugTrace("SettingsMenu: cannot store the settings");
}
