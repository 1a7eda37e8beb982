/*
 * Carries the editor's requests to the vst_effect it was built with and returns the effect's
 * answers. Reads and direct changes to the program store take the effect's state lock. Parameter,
 * program and file changes run inside editorEdit so the host hears of them as edits. fileActionAt
 * lends a path to fileAction through fx.chosenPath, which getUserPath takes in place of the host's
 * file selector.
 */
#include "plugin/editor_link.h"

#include <cstring>

#include "plugin/vst_effect.h"
#include "presets/fx_files.h"

void EditorLink::parameterNow(int32_t index, float& normalized, float& display) {
    // Set first, so an out-of-range index answers 0 for both values.
    normalized = display = 0.0f;
    if (index < 0 || index >= kNumParams) return;
    // Both values are read under this one acquisition, so they come from the same state.
    auto lock = fx.lockState(); // a host thread may be changing it
    normalized = fx.core.parameter(index);
    display = fx.core.params()[index].display;
}

void EditorLink::beginEdit(int32_t index) {
    fx.beginEdit(index);
}

void EditorLink::automate(int32_t index, float normalized) {
    fx.setParameterAutomated(index, normalized);
}

void EditorLink::endEdit(int32_t index) {
    fx.endEdit(index);
}

void EditorLink::setParameter(int32_t index, float normalized) {
    if (index < 0 || index >= kNumParams) return;
    fx.editorEdit([&] { fx.setParameter(index, normalized); });
}

int32_t EditorLink::currentProgram() {
    return fx.getProgram();
}

void EditorLink::programName(int32_t program, char* name) {
    // Cleared first, so the caller gets an empty string if the effect writes nothing.
    name[0] = '\0';
    fx.getProgramNameIndexed(0, program, name);
}

void EditorLink::selectProgram(int32_t program) {
    fx.editorEdit([&] { fx.setProgram(program); });
}

void EditorLink::copyCurrentProgramTo(int32_t destination) {
    if (destination < 0 || destination >= kNumPrograms) return;
    auto lock = fx.lockState();
    // The store may be absent, and this is checked only once the lock is held.
    if (fx.programs == nullptr) return;
    ProgramBank& bank = *fx.programs;
    const int32_t source = fx.core.currentProgram();
    if (source == destination) return;
    std::memcpy(bank[destination].name, bank[source].name, sizeof bank[destination].name);
    // As in saveFXP, the two prefix characters become spaces, so the copy does not take over the
    // source's favourite mark.
    bank[destination].name[0] = ' ';
    bank[destination].name[1] = ' ';
    std::memcpy(bank[destination].values, bank[source].values, sizeof bank[destination].values);
}

void EditorLink::renameCurrentProgram(const char* name) {
    // strncpy copies at most sizeof text - 1 bytes, so the zeroed last byte always ends the
    // string, and a null name becomes empty.
    char text[kProgramNameSize + 2] = {};
    std::strncpy(text, name != nullptr ? name : "", sizeof text - 1);
    fx.setProgramName(text);
}

void EditorLink::setFavouriteMark(int32_t program, char mark) {
    if (program < 0 || program >= kNumPrograms) return;
    auto lock = fx.lockState();
    if (fx.programs != nullptr) (*fx.programs)[program].name[0] = mark;
}

bool EditorLink::hostCanSelectFiles() {
    return fx.hostCanFileSelect;
}

int32_t EditorLink::fileAction(k27::FileAction action) {
    using k27::FileAction;
    namespace presets = k27::presets;
    // Stays 0 for an action that matches no case.
    int32_t result = 0;
    // A load changes the current program's values: the host hears of each as one edit.
    fx.editorEdit([&] {
        switch (action) {
        case FileAction::SaveBank:
            result = fx.saveFXB(presets::SaveChosenBank);
            break;
        case FileAction::LoadBank:
            result = fx.loadFXB(presets::LoadChosenBank);
            break;
        case FileAction::SaveProgram:
            result = fx.saveFXP();
            break;
        case FileAction::LoadProgram:
            result = fx.loadFXP();
            break;
        case FileAction::SaveDefaultBank:
            result = fx.saveFXB(presets::SaveDefaultBank);
            break;
        case FileAction::LoadDefaultBank:
            result = fx.loadFXB(presets::LoadDefaultBank);
            break;
        case FileAction::RestoreFactory:
            result = fx.loadFXB(presets::RestoreFactoryBank);
            break;
        }
    });
    return result;
}

int32_t EditorLink::fileActionAt(k27::FileAction action, const char* path) {
    if (path == nullptr || path[0] == '\0') return -1;
    fx.chosenPath = path; // what the host's selector would have answered
    const int32_t result = fileAction(action);
    // Cleared again, so later loads and saves ask the host's selector instead of reusing this
    // path.
    fx.chosenPath = nullptr;
    return result;
}

const char* EditorLink::defaultBankFile() {
    return fx.defaultBankPath;
}

k27::EditorViewState& EditorLink::viewState() {
    return fx.editorViewState;
}

k27::EngineMeters* EditorLink::meters() {
    return &fx.core.meters();
}
