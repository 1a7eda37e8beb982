/*
 * Builds the open pop-up of an option menu. The constructor copies each entry's text and check
 * state, measures the texts on a one-pixel scratch surface, lays the entries out in columns below
 * the menu control and renders the picture at the given scale. Entry rectangles are kept relative
 * to the pop-up's corner, so moveTo only shifts rect, and entryRect adds that corner back.
 * setHighlight redraws the whole picture, but only when the highlighted index changes.
 */
#include "kit/popup_menu.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "kit/cdrawcontext.h"
#include "kit/coptionmenu.h"

namespace k27::kit {

namespace {
constexpr int32_t kPopupFont = kSystemFont; // 12 pixels
constexpr CColor kHighlightColour{99, 156, 206, 255};
constexpr CColor kBorderColour{96, 96, 96, 255};
constexpr CColor kSeparatorColour{176, 176, 176, 255};
} // namespace

PopupMenu::PopupMenu(COptionMenu& m, double pictureScale)
    : menu(m), scale(pictureScale > 0 ? pictureScale : 1.0) {
    const int32_t count = menu.getNbEntries();
    texts.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        char text[COptionMenu::kMaxEntryText];
        menu.getEntry(i, text);
        texts.emplace_back(text);
        checked.push_back(menu.isChecked(i));
    }
    current = menu.getCurrent();
    checkStyle = (menu.getStyle() & kCheckStyle) != 0;

    // Measure with a scratch context, then lay out column by column.
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    CCoord width = 0, height = 0;
    {
        CDrawContext measure(scratch, scale); // text widths as drawn at this scale
        measure.setFont(kPopupFont);
        // Without a per-column count, all entries share one column. max(count, 1) keeps the column
        // step at least 1.
        const int32_t perColumn =
            menu.getNbItemsPerColumn() > 0 ? menu.getNbItemsPerColumn() : std::max(count, 1);
        entryRects.resize(static_cast<size_t>(count));
        CCoord columnLeft = 1;
        for (int32_t first = 0; first < count; first += perColumn) {
            const int32_t last = std::min(count, first + perColumn);
            // A column is at least 40 pixels wide, or else its widest non-separator text plus the
            // check column and two margins: a text 60 wide gives 60 + 16 + 16 = 92.
            CCoord columnWidth = 40;
            for (int32_t i = first; i < last; ++i)
                if (!COptionMenu::isSeparator(texts[static_cast<size_t>(i)].c_str()))
                    columnWidth = std::max(
                        columnWidth, measure.getStringWidth(texts[static_cast<size_t>(i)].c_str()) +
                                         kCheckWidth + 2 * kTextMargin);
            // Entries start one pixel in from the border and stack as 16-pixel rows or 8-pixel
            // separators. The tallest column plus one bottom pixel sets the height.
            CCoord y = 1;
            for (int32_t i = first; i < last; ++i) {
                const bool separator =
                    COptionMenu::isSeparator(texts[static_cast<size_t>(i)].c_str());
                const CCoord h = separator ? kSeparatorHeight : kEntryHeight;
                entryRects[static_cast<size_t>(i)] =
                    CRect(columnLeft, y, columnLeft + columnWidth, y + h);
                y += h;
            }
            height = std::max(height, y + 1);
            columnLeft += columnWidth;
        }
        width = columnLeft + 1;
    }
    cairo_surface_destroy(scratch);
    // With no entries the column loop never runs, and these minimums give an empty bordered box of
    // 42 by 18.
    width = std::max<CCoord>(width, 2 + 40);
    height = std::max<CCoord>(height, 2 + kEntryHeight);

    const CRect& anchor = menu.getViewSize();
    rect = CRect(anchor.left, anchor.bottom, anchor.left + width, anchor.bottom + height);
    surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(std::ceil(width * scale)),
                                   static_cast<int>(std::ceil(height * scale)));
    render();
}

PopupMenu::~PopupMenu() {
    cairo_surface_destroy(surface);
}

void PopupMenu::moveTo(CCoord left, CCoord top) {
    rect.moveTo(left, top);
}

CRect PopupMenu::entryRect(int32_t index) const {
    if (index < 0 || index >= getNbEntries()) return CRect();
    CRect r = entryRects[static_cast<size_t>(index)];
    return r.offset(rect.left, rect.top);
}

int32_t PopupMenu::entryAt(const CPoint& where) const {
    for (int32_t i = 0; i < getNbEntries(); ++i)
        if (entryRect(i).pointInside(where))
            return COptionMenu::isSeparator(texts[static_cast<size_t>(i)].c_str()) ? -1 : i;
    return -1;
}

void PopupMenu::setHighlight(int32_t index) {
    if (index == highlight) return;
    highlight = index;
    render();
}

void PopupMenu::render() {
    CDrawContext context(surface, scale);
    const CRect all(0, 0, rect.width(), rect.height());
    context.setFillColor(kWhiteCColor);
    context.fillRect(all);
    context.setFrameColor(kBorderColour);
    context.frameRect(all);
    context.setFont(kPopupFont);
    for (int32_t i = 0; i < getNbEntries(); ++i) {
        const CRect& r = entryRects[static_cast<size_t>(i)];
        const std::string& text = texts[static_cast<size_t>(i)];
        if (COptionMenu::isSeparator(text.c_str())) {
            context.setFrameColor(kSeparatorColour);
            // A separator is a line across the middle of its row, inset 4 pixels on the left and 5
            // on the right.
            const CCoord y = r.top + r.height() / 2;
            context.moveTo(CPoint(r.left + 4, y));
            context.lineTo(CPoint(r.right - 5, y));
            continue;
        }
        const bool lit = i == highlight;
        if (lit) {
            context.setFillColor(kHighlightColour);
            context.fillRect(r);
        }
        const CColor ink = lit ? kWhiteCColor : kBlackCColor;
        // A tick is drawn for the menu's current entry in check style and for any entry checked on
        // its own. It is white on the highlight and black otherwise.
        if ((checkStyle && i == current) || checked[static_cast<size_t>(i)]) {
            // A tick in the check column.
            cairo_t* cr = context.getCairo();
            cairo_save(cr);
            cairo_set_source_rgb(cr, ink.red / 255.0, ink.green / 255.0, ink.blue / 255.0);
            cairo_set_line_width(cr, 1.6);
            const double x = r.left + 4, y = r.top + r.height() / 2.0;
            cairo_move_to(cr, x, y);
            cairo_line_to(cr, x + 3, y + 3);
            cairo_line_to(cr, x + 8, y - 4);
            cairo_stroke(cr);
            cairo_restore(cr);
        }
        context.setFontColor(ink);
        // The text starts after the check column whether or not a tick is drawn.
        CRect textRect = r;
        textRect.left += kCheckWidth;
        textRect.right -= kTextMargin;
        context.drawString(text.c_str(), textRect, false, kLeftText);
    }
    // Flushes cairo's pending drawing, so that whoever reads the surface's pixels sees this
    // picture.
    cairo_surface_flush(surface);
}

} // namespace k27::kit
