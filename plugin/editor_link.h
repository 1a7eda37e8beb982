// EditorLink: the VST 2 plug-in's side of the editor seam. Each request of the editor becomes
// the effect's own call, with the host told what a person changed (begin, automation, end).
#pragma once

#include "editor/editor_seam.h"

class vst_effect;

class EditorLink final : public k27::EditorHost {
  public:
    explicit EditorLink(vst_effect& effect) : fx(effect) {}

    void parameterNow(int32_t index, float& normalized, float& display) override;
    void beginEdit(int32_t index) override;
    void automate(int32_t index, float normalized) override;
    void endEdit(int32_t index) override;
    void setParameter(int32_t index, float normalized) override;

    int32_t currentProgram() override;
    void programName(int32_t program, char* name) override;
    void selectProgram(int32_t program) override;
    void copyCurrentProgramTo(int32_t destination) override;
    void renameCurrentProgram(const char* name) override;
    void setFavouriteMark(int32_t program, char mark) override;

    bool hostCanSelectFiles() override;
    int32_t fileAction(k27::FileAction action) override;
    int32_t fileActionAt(k27::FileAction action, const char* path) override;
    const char* defaultBankFile() override;

    k27::EditorViewState& viewState() override;
    k27::EngineMeters* meters() override;

  private:
    vst_effect& fx;
};
