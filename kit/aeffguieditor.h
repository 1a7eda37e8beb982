// AEffGUIEditor: the kit's editor base over the effect's AEffEditor.
//
// Holds the editor rectangle reported to the host, the frame while the window
// is open, the knob mode the host chose and the update request. A derived
// editor creates its CFrame in open() (after calling this open) and deletes
// it in close(); it must answer false from open() when the frame is not open
// (CFrame::isOpen()), so a bad parent window or a missing display fail
// cleanly.
//
// Events: the frame reads its window's events only when the host calls
// idle() (XPending/XNextEvent, never blocking, no thread); idle() then
// redraws every dirty view. Hosts that call idle rarely see correspondingly
// late redraws, but nothing is lost: X queues the events until then.
//
// Threads: open, idle and close on the host's UI thread. setParameter and
// postUpdate may be called from any thread and only store values/flags.
#pragma once

#include <atomic>
#include <cstdint>

#include "kit/cframe.h"
#include "vst/aeffeditor.h"

class AEffGUIEditor : public AEffEditor, public CFrameOwner {
  public:
    explicit AEffGUIEditor(AudioEffect* effect);
    ~AEffGUIEditor() override;

    // *rect = &this->rect; true.
    bool getRect(ERect** rect) override;
    // Stores the parent window; true. The derived editor builds its frame after.
    bool open(void* parentWindow) override;
    // Deletes the frame if one is still set.
    void close() override;
    // Runs the update step when one was posted, then lets the frame read its
    // events and redraw what is dirty.
    void idle() override;
    int32_t setKnobMode(int32_t mode) override; // 0, 1 or 2; 1 when accepted
    int32_t getKnobMode() const override { return knobMode.load(std::memory_order_relaxed); }

    // A parameter changed (display value); the kit's base does nothing.
    virtual void setParameter(int32_t index, float value);
    // Requests the update step at the next idle (any thread).
    virtual void postUpdate() { updateFlag.store(true, std::memory_order_relaxed); }
    // The update step; the base does nothing further (dirty views redraw anyway).
    virtual void update() {}

    // Gestures, forwarded to the effect (AudioEffect::beginEdit/endEdit).
    void beginEdit(int32_t index) override;
    void endEdit(int32_t index) override;

    // The kit's tick count in milliseconds (a steady clock).
    static int32_t getTicks() { return kitTicks(); }

    CFrame* getFrame() const { return frame; }

  protected:
    ERect rect{};
    CFrame* frame = nullptr;
    std::atomic<bool> updateFlag{false};
    std::atomic<int32_t> knobMode{0};
};
