/*
 * Implements the file chooser's state machine and its drawing. setFolder and listFolder rebuild
 * the entries, and select, activate, accept and chooseFile carry a choice through the optional
 * replace question to finish. The event handlers map keys, clicks and the wheel onto these
 * methods. Every state change calls changed(), which marks the picture stale; getSurface redraws
 * it lazily through render, and takeChanged tells the platform to show it again. Layout is
 * computed in units at scale 1: rectangles given out are scaled to pixels, and incoming points are
 * unscaled before hit tests on the list and the name field.
 */
#include "kit/file_dialog.h"

#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "kit/cdrawcontext.h"
#include "kit/ctextedit.h"
#include "kit/dialog_style.h"

namespace fs = std::filesystem;

namespace k27::kit {

namespace {

using namespace style;
constexpr CColor kFolderColour{214, 178, 92, 255};
constexpr int32_t kTypeToFindTicks = 1000; // typed characters closer than this make one prefix

// Layout units.
constexpr CCoord kMargin = 8;
// Right edge of the shortcut column; the list and the name field start one margin past it.
constexpr CCoord kShortcutsRight = 130;

std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Orders without case but breaks ties by case, so "a" and "A" still come out in a fixed order ("A"
// first) and std::sort gets a strict ordering.
bool lessNoCase(const std::string& a, const std::string& b) {
    const std::string la = lower(a), lb = lower(b);
    return la != lb ? la < lb : a < b;
}

fs::path homeFolder() {
    const char* home = std::getenv("HOME");
    // An unset or empty HOME falls back to the root.
    return home && *home ? fs::path(home) : fs::path("/");
}

// Absolute, without "." or ".." parts or a trailing separator.
fs::path tidy(const fs::path& p) {
    std::error_code ec;
    // If the absolute path cannot be formed, the path is kept as given.
    fs::path out = fs::absolute(p, ec);
    if (ec) out = p;
    out = out.lexically_normal();
    // lexically_normal keeps a trailing separator as an empty filename: "/home/u/./x/../" becomes
    // "/home/u/" and then "/home/u". The root "/" is left alone.
    if (out.filename().empty() && out != out.root_path()) out = out.parent_path();
    return out;
}

bool isRoot(const fs::path& p) {
    // The root is its own parent. A relative single name such as "a" has no parent path and also
    // counts as a root, which ends the upward walks.
    return !p.has_parent_path() || p.parent_path() == p;
}

} // namespace

FileDialog::FileDialog(FileDialogOptions o) : options(std::move(o)) {
    // Catches zero, negative and NaN scales before the surface size is derived from them.
    if (!(options.scale > 0.0)) options.scale = 1.0;
    // The surface is sized here, once, from the scale.
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, pixelWidth(), pixelHeight());
    if (options.mode == FileDialogOptions::Mode::Save) {
        // The field is placed in layout units, because render draws it under the cairo scale and
        // mouse points reach it unscaled.
        nameField = new CTextEdit(nameRect(), nullptr, 0, options.name.c_str());
        nameField->setFont(kSystemFont);
        nameField->takeFocus(); // the name is all selected: typing replaces it
    }
    // Start in the nearest folder that exists.
    fs::path start = tidy(options.folder.empty() ? homeFolder() : options.folder);
    std::error_code ec;
    // Walks up until a folder exists. The root, or a relative first name, ends the walk even when
    // it is not a folder; listFolder then shows the read error.
    while (!fs::is_directory(start, ec) && !isRoot(start))
        start = start.parent_path();
    setFolder(start);
}

FileDialog::~FileDialog() {
    // Releases the reference the field was created with.
    if (nameField) nameField->forget();
    cairo_surface_destroy(surface);
}

std::string FileDialog::getName() const {
    return nameField ? nameField->getEditText() : std::string();
}

// ---- the folder and its listing ----

void FileDialog::setFolder(const fs::path& f, const std::string& selectName) {
    folder = tidy(f);
    listFolder();
    // A notice about the name is cleared on every move.
    notice.clear();
    // Selecting the named entry also scrolls it into view. With an empty name nothing is selected,
    // since listFolder left the selection at -1.
    for (size_t i = 0; i < entries.size(); ++i)
        if (!selectName.empty() && entries[i].name == selectName) select(static_cast<int32_t>(i));
    changed();
}

void FileDialog::listFolder() {
    // Every listing starts unselected and scrolled to the top.
    entries.clear();
    message.clear();
    selection = -1;
    firstRow = 0;
    if (!isRoot(folder)) entries.push_back({"..", Entry::Kind::Parent});
    // The wanted suffix with its dot, lowered: extension "FXB" gives ".fxb", which is compared
    // with each file's lowered extension.
    const std::string wanted = std::string(1, '.').append(lower(options.extension));
    std::vector<Entry> folders, files;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // increment(ec) reports errors instead of throwing, and the loop stops at the first one.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        std::error_code kindError;
        // is_directory follows links, so a link to a folder lists as a folder. An entry whose kind
        // cannot be read is left out.
        if (it->is_directory(kindError))
            folders.push_back({name, Entry::Kind::Folder});
        else if (!kindError && it->is_regular_file(kindError) &&
                 lower(it->path().extension().string()) == wanted)
            files.push_back({name, Entry::Kind::File});
    }
    // On any read error, only ".." (if any) remains and the message explains why; no partial
    // listing is shown.
    if (ec) {
        message = "Cannot read this folder: " + ec.message();
        folders.clear();
        files.clear();
    }
    const auto byName = [](const Entry& a, const Entry& b) { return lessNoCase(a.name, b.name); };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    // Folders come before files, both after "..".
    entries.insert(entries.end(), folders.begin(), folders.end());
    entries.insert(entries.end(), files.begin(), files.end());
}

void FileDialog::select(int32_t index) {
    // -1 clears the selection; any other out-of-range index is ignored without a redraw.
    if (index < -1 || index >= static_cast<int32_t>(entries.size())) return;
    selection = index;
    if (index >= 0) {
        if (index < firstRow) firstRow = index;
        // Scrolls just enough to show the row: with 14 visible rows, firstRow 0 and index 20,
        // firstRow becomes 7.
        if (index >= firstRow + visibleRows()) firstRow = index - visibleRows() + 1;
        // Saving: a file picked in the list gives its name.
        const Entry& e = entries[static_cast<size_t>(index)];
        if (nameField && e.kind == Entry::Kind::File) {
            // Ends any edit in progress before the text is replaced, then refocuses so the new
            // name is selected.
            nameField->endEditing(false);
            nameField->setText(e.name.c_str());
            nameField->takeFocus();
        }
    }
    changed();
}

void FileDialog::goUp() {
    if (isRoot(folder)) return;
    // Passes the folder being left so that it is selected in the parent's listing.
    setFolder(folder.parent_path(), folder.filename().string());
}

void FileDialog::activate(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(entries.size())) return;
    // A copy, because setFolder rebuilds entries and a reference would dangle.
    const Entry e = entries[static_cast<size_t>(index)];
    switch (e.kind) {
    case Entry::Kind::Parent:
        goUp();
        break;
    case Entry::Kind::Folder:
        setFolder(folder / e.name);
        break;
    case Entry::Kind::File:
        chooseFile(folder / e.name);
        break;
    }
}

void FileDialog::accept() {
    const bool saving = options.mode == FileDialogOptions::Mode::Save;
    // A selected "..", a selected folder or, when opening, a selected file is acted on. While
    // saving, a selected file has only filled the name field, so Enter saves under the field's
    // text.
    if (selection >= 0 &&
        (!saving || entries[static_cast<size_t>(selection)].kind != Entry::Kind::File)) {
        activate(selection);
        return;
    }
    if (!saving) return;
    std::string name = getName();
    // Saving with an unusable name shows a notice and keeps the dialog open.
    if (name.empty() || name == "." || name == "..") {
        notice = "Type a name for the file.";
        changed();
        return;
    }
    if (name.find('/') != std::string::npos) {
        notice = "A name cannot hold a \"/\".";
        changed();
        return;
    }
    std::error_code ec;
    // Checked before the extension is added, so typing "presets" when a folder of that name exists
    // opens the folder.
    if (fs::is_directory(folder / name, ec)) {
        setFolder(folder / name); // the name of a folder: go there
        return;
    }
    // Compared without case: "bank" becomes "bank.fxb", while "bank.FXB" stays as typed. An empty
    // extension option leaves every name as typed.
    if (!options.extension.empty() && lower(fs::path(name).extension().string()) !=
                                          std::string(1, '.').append(lower(options.extension))) {
        name += '.';
        name += options.extension;
    }
    // Checked again, because "bank.fxb" could itself be a folder.
    if (fs::is_directory(folder / name, ec)) {
        notice = "A folder has that name.";
        changed();
        return;
    }
    chooseFile(folder / name);
}

void FileDialog::chooseFile(const fs::path& path) {
    std::error_code ec;
    // Saving over an existing path asks first; the answer arrives through onKeyDown or
    // onMouseDown.
    if (options.mode == FileDialogOptions::Mode::Save && fs::exists(path, ec)) {
        confirming = path;
        changed();
        return;
    }
    finish(path);
}

void FileDialog::finish(FileDialogResult chosen) {
    // Only the first result counts; later calls are ignored.
    if (done) return;
    done = true;
    result = std::move(chosen);
    confirming.reset();
    changed();
}

void FileDialog::cancel() {
    finish(std::nullopt);
}

void FileDialog::typeToFind(int32_t character) {
    const int32_t now = kitTicks();
    // A pause longer than kTypeToFindTicks starts a new prefix.
    if (now - lastTypedTick > kTypeToFindTicks) typed.clear();
    lastTypedTick = now;
    typed += static_cast<char>(std::tolower(character));
    // One character, or the same one again and again, steps through the entries starting with
    // it, beginning past the selection; a longer prefix may still match the selected entry.
    const bool stepping = typed.find_first_not_of(typed[0]) == std::string::npos;
    const std::string prefix = stepping ? typed.substr(0, 1) : typed;
    const auto n = static_cast<int32_t>(entries.size());
    const int32_t from = stepping ? selection + 1 : std::max(selection, 0);
    for (int32_t k = 0; k < n; ++k) {
        // Wraps around the list; with no entries, the loop does nothing.
        const int32_t i = ((from + k) % n + n) % n;
        const Entry& e = entries[static_cast<size_t>(i)];
        if (e.kind != Entry::Kind::Parent && lower(e.name).rfind(prefix, 0) == 0) {
            select(i);
            return;
        }
    }
}

// ---- events ----

int32_t FileDialog::onKeyDown(const CKeyCode& key) {
    if (done) return -1;
    // While the replace question is shown, it takes the keys: Enter or y replaces, Escape or n
    // returns to the dialog, and any other key is reported unused.
    if (confirming) {
        if (key.virt == kVKeyReturn || key.virt == kVKeyEnter || key.character == 'y' ||
            key.character == 'Y') {
            finish(*confirming);
        } else if (key.virt == kVKeyEscape || key.character == 'n' || key.character == 'N') {
            confirming.reset();
            changed();
        } else {
            return -1;
        }
        return 1;
    }
    const auto count = static_cast<int32_t>(entries.size());
    switch (key.virt) {
    case kVKeyEscape:
        cancel();
        return 1;
    case kVKeyReturn:
    case kVKeyEnter:
        accept();
        return 1;
    case kVKeyUp:
        // Up from no selection (-1) or from the first row selects the first row. Down from -1 also
        // selects the first row, and Down stops at the last row.
        if (count > 0) select(selection <= 0 ? 0 : selection - 1);
        return 1;
    case kVKeyDown:
        if (count > 0) select(std::min(selection + 1, count - 1));
        return 1;
    case kVKeyBack:
        // While saving with a non-empty name, Backspace edits the field instead.
        if (nameField && !getName().empty()) break;
        goUp();
        return 1;
    case kVKeyHome:
    case kVKeyEnd:
        // While saving, Home and End go to the name field.
        if (nameField) break;
        if (count > 0) select(key.virt == kVKeyHome ? 0 : count - 1);
        return 1;
    default:
        break;
    }
    if (nameField) {
        // Typing a name: the list lets go of its selection, so Enter saves under the name.
        const bool typing = key.character >= 32 && key.character != 127 && key.character < 256;
        const int32_t used = nameField->onKeyDown(key);
        if (typing && used > 0 && selection >= 0) selection = -1;
        notice.clear();
        changed();
        return used;
    }
    // Space is excluded here, so it never starts a search.
    if (key.character > 32 && key.character != 127 && key.character < 256) {
        typeToFind(key.character);
        return 1;
    }
    return -1;
}

void FileDialog::onMouseDown(const CPoint& where, int32_t buttons, int32_t time) {
    if (done || !(buttons & kLButton)) return;
    // Buttons and shortcuts are tested in pixels against their scaled boxes; the name field and
    // the list use this unscaled point in layout units.
    const CPoint p = unscaled(where);
    // While the question is shown, only its two buttons respond and other clicks are dropped.
    if (confirming) {
        if (buttonRect(Button::Yes).pointInside(where))
            finish(*confirming);
        else if (buttonRect(Button::No).pointInside(where)) {
            confirming.reset();
            changed();
        }
        return;
    }
    if (buttonRect(Button::Cancel).pointInside(where)) {
        cancel();
        return;
    }
    if (buttonRect(Button::Accept).pointInside(where)) {
        accept();
        return;
    }
    // A shortcut goes to its folder as given; setFolder tidies the path.
    for (size_t i = 0; i < options.shortcuts.size(); ++i)
        if (shortcutRect(static_cast<int32_t>(i)).pointInside(where)) {
            setFolder(options.shortcuts[i].folder);
            return;
        }
    if (nameField && nameField->getViewSize().pointInside(p)) {
        CPoint inside = p;
        nameField->onMouseDown(inside, kLButton);
        changed();
        return;
    }
    const CRect list = listRect();
    if (list.pointInside(p)) {
        // Finds the row under the point, skipping the list's 1-unit frame: with the list top at 34
        // and firstRow 0, a point at y 53 gives row 1.
        const int32_t row = firstRow + (p.v - list.top - 1) / kRowHeight;
        // Clicks below the last entry, or in the partial row under the last visible one, are
        // ignored.
        if (row < 0 || row >= static_cast<int32_t>(entries.size()) ||
            row >= firstRow + visibleRows())
            return;
        // A second press on the same row within kDoubleClickTicks activates it. Resetting to -2,
        // which matches no row, makes a third press start afresh.
        if (row == lastPressRow && time - lastPressTime <= kDoubleClickTicks) {
            lastPressRow = -2;
            activate(row);
            return;
        }
        lastPressRow = row;
        lastPressTime = time;
        select(row);
    }
}

void FileDialog::onWheel(const CPoint& where, float distance) {
    if (done || !listRect().pointInside(unscaled(where))) return;
    // most is the largest firstRow that still fills the list.
    const int32_t most = std::max(0, static_cast<int32_t>(entries.size()) - visibleRows());
    // Three rows per unit, and a positive distance scrolls up: distance 1 gives -3 rows.
    const auto rows = static_cast<int32_t>(std::lround(-3.0f * distance));
    const int32_t first = std::clamp(firstRow + rows, 0, most);
    if (first != firstRow) {
        firstRow = first;
        changed();
    }
}

// ---- layout ----

CCoord FileDialog::pixelWidth() const {
    // 480 units at scale 1.5 give 720 pixels.
    return static_cast<CCoord>(std::lround(kWidth * options.scale));
}

CCoord FileDialog::pixelHeight() const {
    return static_cast<CCoord>(std::lround(kHeight * options.scale));
}

CRect FileDialog::scaled(const CRect& r) const {
    const double s = options.scale;
    return CRect(static_cast<CCoord>(std::lround(r.left * s)),
                 static_cast<CCoord>(std::lround(r.top * s)),
                 static_cast<CCoord>(std::lround(r.right * s)),
                 static_cast<CCoord>(std::lround(r.bottom * s)));
}

// Rounds down: at scale 1.5, pixel 100 lies in unit 66.
CPoint FileDialog::unscaled(const CPoint& p) const {
    const double s = options.scale;
    return CPoint(static_cast<CCoord>(std::floor(p.h / s)),
                  static_cast<CCoord>(std::floor(p.v / s)));
}

// When opening, the list runs from 34 to 300 units; saving lifts its bottom to 270 to make room
// for the name field.
CRect FileDialog::listRect() const {
    const CCoord bottom =
        kHeight - kMargin - kButtonHeight - kMargin -
        (options.mode == FileDialogOptions::Mode::Save ? kRowHeight + 4 + kMargin : 0);
    return CRect(kShortcutsRight + kMargin, 34, kWidth - kMargin, bottom);
}

// Spans 278 to 300 units, with a margin between it and the list above and the buttons below.
CRect FileDialog::nameRect() const {
    const CCoord top = kHeight - kMargin - kButtonHeight - kMargin - kRowHeight - 4;
    return CRect(kShortcutsRight + kMargin, top, kWidth - kMargin, top + kRowHeight + 4);
}

// Counts the whole rows inside the 1-unit frame: (266-2)/18 gives 14 when opening and (236-2)/18
// gives 13 when saving, never fewer than 1.
int32_t FileDialog::visibleRows() const {
    return std::max<int32_t>(1, (listRect().height() - 2) / kRowHeight);
}

// Off-screen or missing entries give an empty rectangle.
CRect FileDialog::entryRect(int32_t index) const {
    if (index < firstRow || index >= firstRow + visibleRows() ||
        index >= static_cast<int32_t>(entries.size()))
        return CRect();
    const CRect list = listRect();
    const CCoord top = list.top + 1 + (index - firstRow) * kRowHeight;
    return scaled(CRect(list.left + 1, top, list.right - 1, top + kRowHeight));
}

CRect FileDialog::shortcutRect(int32_t index) const {
    if (index < 0 || index >= static_cast<int32_t>(options.shortcuts.size())) return CRect();
    // Shortcuts start one row below the "Places" heading at 34 units.
    const CCoord top = 34 + kRowHeight + index * kRowHeight;
    return scaled(CRect(kMargin, top, kShortcutsRight, top + kRowHeight));
}

CRect FileDialog::buttonRect(Button button) const {
    return scaled(buttonBox(button));
}

CRect FileDialog::buttonBox(Button button) const {
    const CCoord bottom = kHeight - kMargin;
    switch (button) {
    case Button::Accept:
        // Accept is the rightmost button, at 388..472 by 308..332 units. Cancel sits one button
        // and a margin to its left, at 296..380.
        return CRect(kWidth - kMargin - kButtonWidth, bottom - kButtonHeight, kWidth - kMargin,
                     bottom);
    case Button::Cancel:
        return CRect(kWidth - 2 * (kMargin + kButtonWidth), bottom - kButtonHeight,
                     kWidth - 2 * kMargin - kButtonWidth, bottom);
    case Button::Yes:
    case Button::No: {
        // The question's buttons exist only while it is shown; otherwise they are empty and never
        // hit.
        if (!confirming) return CRect();
        const CRect box = confirmBox();
        const CCoord right = box.right - 12, boxBottom = box.bottom - 12;
        // In the box at 70..410 by 110..230, Replace lies at 314..398 by 194..218 units and Keep
        // sits one button and a margin to its left.
        const CCoord offset = button == Button::Yes ? 0 : kButtonWidth + kMargin;
        return CRect(right - kButtonWidth - offset, boxBottom - kButtonHeight, right - offset,
                     boxBottom);
    }
    }
    return CRect();
}

CRect FileDialog::confirmBox() const {
    return CRect(70, 110, kWidth - 70, 230);
}

// ---- picture ----

bool FileDialog::takeChanged() {
    // A pending redraw also counts, so this keeps answering true until getSurface has rendered and
    // that result has been taken once.
    const bool was = shownChange || stale;
    shownChange = false;
    return was;
}

cairo_surface_t* FileDialog::getSurface() {
    // Rendering is deferred to here, so several changes between frames cost only one redraw.
    if (stale) render();
    return surface;
}

namespace {

// `text` cut at the front with an ellipsis until it fits `width`.
std::string elideFront(CDrawContext& context, const std::string& text, CCoord width) {
    if (context.getStringWidth(text.c_str()) <= width) return text;
    // Drops leading characters one at a time until the ellipsis plus the rest fits, so
    // "/home/u/presets" may show as the ellipsis followed by "u/presets". If nothing fits, only
    // the ellipsis is returned.
    for (size_t cut = 1; cut < text.size(); ++cut) {
        // Cut at character starts only (UTF-8 continuation bytes are 10xxxxxx).
        if ((static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) continue;
        const std::string shown = "\xE2\x80\xA6" + text.substr(cut);
        if (context.getStringWidth(shown.c_str()) <= width) return shown;
    }
    return "\xE2\x80\xA6";
}

} // namespace

void FileDialog::render() {
    // stale is cleared before drawing, and shownChange is set so that takeChanged reports the new
    // picture.
    stale = false;
    shownChange = true;
    CDrawContext context(surface);
    // Everything is laid out in units and drawn through the scale: text and
    // lines are drawn at the device's resolution, not blown up.
    cairo_scale(context.getCairo(), options.scale, options.scale);
    const CRect all(0, 0, kWidth, kHeight);
    context.setFillColor(kPanelColour);
    context.fillRect(all);
    context.setFont(kSystemFont);

    // The folder's path.
    const CRect pathBox(kMargin, kMargin, kWidth - kMargin, 26);
    context.setFillColor(kWhiteCColor);
    context.fillRect(pathBox);
    context.setFrameColor(kBorderColour);
    context.frameRect(pathBox);
    context.setFontColor(kBlackCColor);
    CRect pathText = pathBox;
    pathText.inset(6, 0);
    context.drawString(elideFront(context, folder.string(), pathText.width()).c_str(), pathText,
                       false, kLeftText);

    // Shortcuts.
    context.setFontColor(kHintColour);
    context.drawString("Places", CRect(kMargin, 34, kShortcutsRight, 34 + kRowHeight), false,
                       kLeftText);
    for (size_t i = 0; i < options.shortcuts.size(); ++i) {
        const FileDialogShortcut& s = options.shortcuts[i];
        const CCoord top = 34 + kRowHeight * static_cast<CCoord>(i + 1);
        const CRect r(kMargin, top, kShortcutsRight, top + kRowHeight);
        // Compared after tidy, so a shortcut "/home/u/" matches the current "/home/u".
        const bool here = tidy(s.folder) == folder;
        if (here) {
            context.setFillColor(kWhiteCColor);
            context.fillRect(r);
        }
        context.setFontColor(kBlackCColor);
        CRect text = r;
        text.left += 6;
        context.drawString(s.label.c_str(), text, false, kLeftText);
    }

    // The list.
    const CRect list = listRect();
    context.setFillColor(kWhiteCColor);
    context.fillRect(list);
    context.setFrameColor(kBorderColour);
    context.frameRect(list);
    CRect inside = list;
    inside.inset(1, 1);
    const CRect outerClip = context.getClipRect();
    // Rows, the note and the scrollbar are clipped to the list's inside; the old clip is restored
    // afterwards.
    context.setClipRect(inside);
    // A listing problem, or nothing to show, below the ".." row.
    const CCoord noteTop = inside.top + static_cast<CCoord>(entries.size()) * kRowHeight + 4;
    const CRect note(inside.left + 6, noteTop, inside.right - 4, noteTop + kRowHeight);
    if (!message.empty()) {
        context.setFontColor(kProblemColour);
        context.drawString(message.c_str(), note, false, kLeftText);
    } else if (entries.empty() || (entries.size() == 1 && entries[0].kind == Entry::Kind::Parent)) {
        context.setFontColor(kHintColour);
        const std::string none = "No ." + options.extension + " files here";
        context.drawString(none.c_str(), note, false, kLeftText);
    }
    const bool scrolls = static_cast<int32_t>(entries.size()) > visibleRows();
    for (int32_t i = firstRow;
         i < static_cast<int32_t>(entries.size()) && i < firstRow + visibleRows(); ++i) {
        const Entry& e = entries[static_cast<size_t>(i)];
        const CCoord top = inside.top + (i - firstRow) * kRowHeight;
        // Rows are narrowed by 6 units when a scrollbar occupies the 5-unit strip on the right.
        const CRect row(inside.left, top, inside.right - (scrolls ? 6 : 0), top + kRowHeight);
        const bool lit = i == selection;
        if (lit) {
            context.setFillColor(kHighlightColour);
            context.fillRect(row);
        }
        if (e.kind != Entry::Kind::File) {
            // A folder: a tab and a body.
            const CCoord x = row.left + 6, y = top + 5;
            context.setFillColor(kFolderColour);
            context.fillRect(CRect(x, y, x + 6, y + 2));
            context.fillRect(CRect(x, y + 2, x + 14, y + 10));
        }
        context.setFontColor(lit ? kWhiteCColor : kBlackCColor);
        context.drawString(e.name.c_str(), CRect(row.left + 26, top, row.right - 4, row.bottom),
                           false, kLeftText);
    }
    if (scrolls) {
        const auto n = static_cast<double>(entries.size());
        const CCoord trackHeight = inside.height();
        // The thumb's position and length are proportional to rows: 28 entries, 14 visible and
        // firstRow 14 put a 132-unit thumb in the lower half of a 264-unit track. The thumb is at
        // least 8 units long.
        const auto thumbTop = static_cast<CCoord>(inside.top + trackHeight * firstRow / n);
        const auto thumbHeight =
            std::max<CCoord>(8, static_cast<CCoord>(trackHeight * visibleRows() / n));
        context.setFillColor(kPanelColour);
        context.fillRect(CRect(inside.right - 5, inside.top, inside.right, inside.bottom));
        context.setFillColor(kHintColour);
        context.fillRect(CRect(inside.right - 5, thumbTop, inside.right, thumbTop + thumbHeight));
    }
    context.setClipRect(outerClip);

    // The name field.
    if (nameField) {
        const CRect field = nameRect();
        context.setFontColor(kBlackCColor);
        context.drawString("Name:", CRect(kMargin, field.top, kShortcutsRight, field.bottom), false,
                           kLeftText);
        // The field draws itself into the same context, under the scale.
        nameField->drawFocusOverlay(&context);
        // Restores the picture's clip after the field has drawn.
        context.setClipRect(outerClip);
    }

    // A notice, and the buttons.
    if (!notice.empty()) {
        context.setFontColor(kProblemColour);
        const CRect cancel = buttonBox(Button::Cancel);
        // The notice shares the button row, to the left of Cancel.
        context.drawString(notice.c_str(),
                           CRect(kMargin, cancel.top, cancel.left - kMargin, cancel.bottom), false,
                           kLeftText);
    }
    const bool saving = options.mode == FileDialogOptions::Mode::Save;
    drawButton(context, buttonBox(Button::Cancel), "Cancel", false);
    drawButton(context, buttonBox(Button::Accept), saving ? "Save" : "Open", true);

    // The question before replacing a file.
    if (confirming) {
        const CRect box = confirmBox();
        context.setFillColor(kWhiteCColor);
        context.fillRect(box);
        // The question's frame is drawn 2 units wide, then the width goes back to 1 for the rest.
        context.setLineWidth(2);
        context.setFrameColor(kBorderColour);
        context.frameRect(box);
        context.setLineWidth(1);
        context.setFontColor(kBlackCColor);
        CRect line(box.left + 14, box.top + 14, box.right - 14, box.top + 14 + kRowHeight);
        std::string name = confirming->filename().string();
        name.insert(0, 1, '"');
        name.append("\" exists already.");
        // Long file names are cut at the front so the end of the name stays visible.
        context.drawString(elideFront(context, name, line.width()).c_str(), line, false, kLeftText);
        line.offset(0, kRowHeight + 4);
        context.drawString("Replace it?", line, false, kLeftText);
        drawButton(context, buttonBox(Button::No), "Keep", false);
        drawButton(context, buttonBox(Button::Yes), "Replace", true);
    }
    // Flushes cairo's drawing so the surface's pixels can be read directly.
    cairo_surface_flush(surface);
}

} // namespace k27::kit
