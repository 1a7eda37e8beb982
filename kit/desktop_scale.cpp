/*
 * Works out the desktop's UI scale. A positive whole GDK_SCALE wins; otherwise the Xft.dpi entry
 * of the X resource database divided by 96 is used; otherwise the scale is 1. Either value is
 * snapped by AEffGUIEditor::nearestScale. desktopScale opens an X display only when the
 * environment leaves the answer open.
 */
#include "kit/desktop_scale.h"

#include <X11/Xlib.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "kit/aeffguieditor.h"

namespace k27::kit {

namespace {

// A whole positive number and nothing else (spaces around allowed).
bool parseWhole(const char* text, long& out) {
    if (!text) return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // end == text means no digits were read, and an out-of-range value sets errno. So "2 " gives
    // 2, while "2x", "0" and "-1" all fail.
    if (end == text || errno != 0) return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != 0 || v < 1) return false;
    out = v;
    return true;
}

// Xft.dpi from a resource database string; 0 when it is not there.
double xftDpi(const char* resources) {
    static constexpr char kName[] = "Xft.dpi:";
    for (const char* line = resources; line && *line;) {
        const char* end = std::strchr(line, '\n');
        const size_t length = end ? size_t(end - line) : std::strlen(line);
        // The line must be longer than the name, so a bare "Xft.dpi:" is skipped. strtod then
        // skips the tab after the colon, so "Xft.dpi:\t144" gives 144.
        if (length > sizeof kName - 1 && std::strncmp(line, kName, sizeof kName - 1) == 0) {
            char* after = nullptr;
            const double dpi = std::strtod(line + sizeof kName - 1, &after);
            if (after != line + sizeof kName - 1 && std::isfinite(dpi) && dpi > 0) return dpi;
        }
        line = end ? end + 1 : nullptr;
    }
    return 0;
}

} // namespace

double scaleFromDesktop(const char* gdkScale, const char* xResources) {
    long whole = 0;
    if (parseWhole(gdkScale, whole)) return AEffGUIEditor::nearestScale(double(whole));
    const double dpi = xftDpi(xResources);
    // 144 dpi gives 1.5 before snapping.
    if (dpi > 0) return AEffGUIEditor::nearestScale(dpi / 96.0);
    return 1.0;
}

double desktopScale() {
    const char* gdkScale = std::getenv("GDK_SCALE");
    long whole = 0;
    // A valid GDK_SCALE needs no display. Without DISPLAY, the null resources give 1 unless
    // GDK_SCALE decided.
    if (parseWhole(gdkScale, whole) || !std::getenv("DISPLAY"))
        return scaleFromDesktop(gdkScale, nullptr);
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 1.0;
    // Read from the connection's set-up data: no round trip to the server.
    const double s = scaleFromDesktop(nullptr, XResourceManagerString(display));
    // The scale is computed from the resource string before the connection is closed.
    XCloseDisplay(display);
    return s;
}

} // namespace k27::kit
