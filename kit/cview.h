// CView, CControlListener and CControl: the base of every view of a frame.
//
// Threads: the frame draws and delivers mouse and key events on the thread
// that calls the editor's open/idle/close (the UI thread). A control's value
// and every view's dirty and mouse-enabled flags are relaxed atomics, so the
// effect may set them from any thread; drawing picks them up at the next idle.
#pragma once

#include <atomic>
#include <cstdint>

#include "kit/creferencecounter.h"
#include "kit/ctypes.h"

class CBitmap;
class CDrawContext;
class CFrame;
class CControl;

class CView : public CReferenceCounter {
    friend class CFrame;

  public:
    explicit CView(const CRect& size);
    ~CView() override;

    // Draws the whole view; the context is clipped to the area being redrawn.
    virtual void draw(CDrawContext* context);

    // Mouse events arrive in frame coordinates. A view that answers
    // kMouseEventHandled to a press receives the following moves and the
    // release, wherever the pointer goes.
    virtual CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons);
    virtual CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons);
    virtual CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons);
    // Wheel: distance in steps (positive = away from the user). True when used.
    virtual bool onWheel(const CPoint& where, const float& distance, const int32_t& buttons);
    // Keys reach only the view that has the keyboard focus. 1 used, -1 not.
    virtual int32_t onKeyDown(const CKeyCode& key);

    // Keyboard focus (text editing). The frame calls these when the focus
    // moves to the view and away from it.
    virtual void takeFocus() {}
    virtual void looseFocus() {}
    // Drawn by the frame over every view while this view has the keyboard
    // focus (the open edit box of a text field).
    virtual void drawFocusOverlay(CDrawContext*) {}

    // The frame calls onIdle at each of its idles, before it redraws (UI
    // thread): a view finishes here what only time ends (a wheel gesture).
    virtual void onIdle() {}
    // The frame lets the view go (removed, or the frame closes): a gesture
    // still open ends here.
    virtual void onRemoved() {}

    // Redraw marking (any thread).
    virtual void setDirty(bool dirty = true);
    bool isDirty() const { return dirty.load(std::memory_order_relaxed); }
    // Marks for redraw; kept for the kit's callers ("redraw at once" happens
    // when the current event has been handled).
    void redraw() { setDirty(true); }
    void invalid() { setDirty(true); }

    void setMouseEnabled(bool on) { mouseEnabled.store(on, std::memory_order_relaxed); }
    bool getMouseEnabled() const { return mouseEnabled.load(std::memory_order_relaxed); }
    void setTransparency(bool on) { transparent = on; }
    bool getTransparency() const { return transparent; }
    void setVisible(bool on);
    bool isVisible() const { return visible.load(std::memory_order_relaxed); }

    const CRect& getViewSize() const { return size; }
    CRect& getViewSize(CRect& out) const { return out = size; }
    // Changes the view's rectangle and redraws the old and the new area.
    virtual void setViewSize(const CRect& rect);
    CCoord getWidth() const { return size.width(); }
    CCoord getHeight() const { return size.height(); }
    bool hitTest(const CPoint& where) const { return size.pointInside(where); }

    CFrame* getFrame() const { return frame; }
    void setFrame(CFrame* f) { frame = f; } // set by CFrame::addView / removeView

    // The view's background bitmap (remembered while held); may be null.
    void setBackground(CBitmap* bitmap);
    CBitmap* getBackground() const { return pBackground; }

  protected:
    CRect size;
    CFrame* frame = nullptr;
    CBitmap* pBackground = nullptr;
    bool transparent = false;
    std::atomic<bool> dirty{true};
    std::atomic<bool> mouseEnabled{true};
    std::atomic<bool> visible{true};
};

class CControlListener {
  public:
    virtual ~CControlListener() = default;
    // A control changed by the user. context is the frame's drawing context
    // (null when no frame is open).
    virtual void valueChanged(CDrawContext* context, CControl* control) = 0;
};

class CControl : public CView {
  public:
    CControl(const CRect& size, CControlListener* listener = nullptr, int32_t tag = 0,
             CBitmap* background = nullptr);
    ~CControl() override;

    // Stores the value and marks the control for redraw when it changes.
    // Any thread.
    virtual void setValue(float v);
    virtual float getValue() const { return value.load(std::memory_order_relaxed); }

    void setMin(float v) { vmin = v; }
    float getMin() const { return vmin; }
    void setMax(float v) { vmax = v; }
    float getMax() const { return vmax; }
    void setDefaultValue(float v) { defaultValue = v; }
    float getDefaultValue() const { return defaultValue; }
    void setWheelInc(float v) { wheelInc = v; }
    float getWheelInc() const { return wheelInc; }

    void setTag(int32_t t) { tag = t; }
    int32_t getTag() const { return tag; }
    void setListener(CControlListener* l) { listener = l; }
    CControlListener* getListener() const { return listener; }

    // Reports the current value to the listener (with the frame's context).
    virtual void valueChanged();
    // Bounds the value to min..max.
    void bounceValue();
    // Frames a user gesture for the host (through the frame's editor).
    void beginEdit();
    void endEdit();
    // Control with the left button: sets the default value, reports it and
    // answers true.
    bool checkDefaultValue(const int32_t& buttons);

  protected:
    std::atomic<float> value{0.0f};
    float vmin = 0.0f;
    float vmax = 1.0f;
    float defaultValue = 0.5f;
    float wheelInc = 0.1f;
    int32_t tag = 0;
    CControlListener* listener = nullptr;
};
