// cegui: the editor base. Owns the editor state, builds the controls from the
// description records that a concrete panel fills in, routes every control
// change and runs the command protocol (setUIParameter).
//
// Threads: the host opens, idles and closes the editor on its user-interface
// thread. The effect calls setParameter / setUIParameter / postUpdate from
// whichever thread changed something; those calls only store values and
// states. All drawing and window work happens in open, idle and close.
#pragma once

#include <atomic>
#include <cstdint>

#include "editor/editor_base.h"

class vst_effect;
struct ReverbEngine;

enum EditMode : int32_t { Normal = 0, SetArmed = 1, CopyArmed = 2 };

class cegui : public k27::EditorBase {
  public:
    cegui(vst_effect* effect, ReverbEngine* engine);
    ~cegui() override;

    // The editor's edit-mode word; the effect reads it before it announces a change.
    std::atomic<EditMode> mode{Normal};

    // The command entry: a tag of the command table, a value, and an integer or
    // a text (a const char* cast to intptr_t) as extra.
    void setUIParameter(int32_t tag, float value = 0.f, intptr_t extra = 0);

    // A parameter changed: index 0..21 and its value in the parameter's own unit.
    void setParameter(int32_t index, float display) override;

    void postUpdate() override;

    virtual int32_t vendorRequest(int32_t arg1, intptr_t arg2, void* pointer, float value);

    // True while one of the editor's text fields is being edited.
    bool isEditing();

  protected:
    vst_effect* effect;
    ReverbEngine* engine;
};
