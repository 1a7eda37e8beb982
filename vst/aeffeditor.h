// AEffEditor: the editor interface the effect's dispatcher talks to.
//
// An editor belongs to one effect. Constructing it attaches it to that effect (which then reports
// the has-editor flag and deletes the editor in its own destructor). The host reaches it through
// effEditGetRect / Open / Close / Idle / KeyDown / KeyUp / SetEditKnobMode.
//
// Threads: the host calls open, idle and close on its user-interface thread (some hosts use their
// X-event thread); an editor does all window work on whichever thread calls those.
#pragma once

#include "vst/aeffect.h"

#include <cstdint>

class AudioEffect;

class AEffEditor {
  public:
    explicit AEffEditor(AudioEffect* effect);
    virtual ~AEffEditor() = default;
    AEffEditor(const AEffEditor&) = delete;
    AEffEditor& operator=(const AEffEditor&) = delete;

    // Stores a pointer to the editor's own rectangle (which stays valid) in *rect.
    virtual bool getRect(ERect** rect) {
        *rect = nullptr;
        return false;
    }
    // parentWindow: on Linux the X11 Window id of the host's window, as a pointer-sized value.
    virtual bool open(void* parentWindow) {
        systemWindow = parentWindow;
        return false;
    }
    virtual void close() { systemWindow = nullptr; }
    virtual void idle() {}
    // Keys the host forwards (effEditKeyDown/Up); nonzero when the editor used the key.
    virtual int32_t onKeyDown(VstKeyCode& key) {
        (void)key;
        return 0;
    }
    virtual int32_t onKeyUp(VstKeyCode& key) {
        (void)key;
        return 0;
    }
    // 0 circular, 1 circular relative, 2 linear; nonzero when accepted.
    virtual int32_t setKnobMode(int32_t mode) {
        (void)mode;
        return 0;
    }

    AudioEffect* getEffect() const { return effect; }
    void* getSystemWindow() const { return systemWindow; }

  protected:
    AudioEffect* effect;
    void* systemWindow = nullptr;
};
