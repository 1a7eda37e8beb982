// AEffGUIEditor: the kit's editor base over the effect's AEffEditor.
//
// Holds the editor rectangle reported to the host, the frame while the window
// is open, the knob mode the host chose and the update request.
//
// Scale: the editor may be shown at 1, 1.5 or 2 screen pixels per logical
// pixel. `rect` stays the logical rectangle; getRect reports it times the
// scale, a frame opened afterwards takes the scale (CFrameOwner::getScale),
// and a change while the window is open redraws the frame at the new scale
// and asks the host to resize its window (audioMasterSizeWindow).
//
// Knob mode: the host's choice (setKnobMode) stands once made; a preferred
// mode (the user's stored setting) applies only while the host has chosen
// none, and a mode the user picks in the editor applies at once. A derived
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

    // *rect = the rectangle times the scale; true.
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
    bool hostChoseKnobMode() const { return hostKnobMode.load(std::memory_order_relaxed); }
    // The user's stored mode: taken unless the host has chosen one.
    void setPreferredKnobMode(int32_t mode);
    // The user picked a mode in the editor: it applies now.
    void setUserKnobMode(int32_t mode);

    // ---- scale (UI thread) ----
    // The scales the editor offers, and the nearest of them to any factor.
    static constexpr double kScales[3] = {1.0, 1.5, 2.0};
    static double nearestScale(double factor);
    double getScale() const override { return scale; }
    // Sets the scale (the nearest offered one). While the window is open the
    // frame redraws at it and the host is asked to resize its window; true
    // when the host agreed (or when nothing was open to resize).
    bool setScale(double factor);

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
    // Asks the host to make its window width x height screen pixels.
    virtual bool requestWindowSize(int32_t width, int32_t height);

    ERect rect{};       // logical
    ERect scaledRect{}; // what getRect reports
    double scale = 1.0;
    CFrame* frame = nullptr;
    std::atomic<bool> updateFlag{false};
    std::atomic<int32_t> knobMode{0};
    std::atomic<bool> hostKnobMode{false};
};
