// PopupMenu: the open pop-up of a COptionMenu: a snapshot of its entries laid
// out in columns, its own picture, and the entry under the pointer. The
// platforms show it (X11: an override-redirect window; offscreen: nothing);
// the frame routes the mouse to it while it is open. Its layout is in frame
// coordinates; its picture is drawn at the frame's scale.
#pragma once

#include <string>
#include <vector>

#include "kit/ctypes.h"

typedef struct _cairo_surface cairo_surface_t;

class COptionMenu;

namespace k27::kit {

class PopupMenu {
  public:
    static constexpr CCoord kEntryHeight = 16;
    static constexpr CCoord kSeparatorHeight = 8;
    static constexpr CCoord kCheckWidth = 16; // column for the check mark
    static constexpr CCoord kTextMargin = 8;

    // Lays the entries out below the menu control (frame coordinates); the
    // picture has `scale` screen pixels per frame pixel.
    explicit PopupMenu(COptionMenu& menu, double scale = 1.0);
    ~PopupMenu();
    PopupMenu(const PopupMenu&) = delete;
    PopupMenu& operator=(const PopupMenu&) = delete;

    COptionMenu& getMenu() const { return menu; }
    int32_t getNbEntries() const { return static_cast<int32_t>(texts.size()); }
    // Where the pop-up lies, in frame coordinates (may reach beyond the frame).
    const CRect& frameRect() const { return rect; }
    void moveTo(CCoord left, CCoord top); // a platform may move it to keep it on screen
    // The rectangle of entry `index` in frame coordinates (empty when outside).
    CRect entryRect(int32_t index) const;
    // The selectable entry at `where` (frame coordinates), -1 for none.
    int32_t entryAt(const CPoint& where) const;

    void setHighlight(int32_t index); // redraws when it changes
    int32_t getHighlight() const { return highlight; }
    // The pop-up's picture (RGB24, its own size times the scale).
    cairo_surface_t* getSurface() const { return surface; }

  private:
    void render();

    COptionMenu& menu;
    std::vector<std::string> texts;
    std::vector<bool> checked;     // entries with their own check mark
    std::vector<CRect> entryRects; // relative to the pop-up's top-left corner
    int32_t current = -1;
    bool checkStyle = false;
    int32_t highlight = -1;
    CRect rect;
    double scale = 1.0;
    cairo_surface_t* surface = nullptr;
};

} // namespace k27::kit
