// The scale the desktop asks of applications: GDK_SCALE when it is set (an
// integer), else the X resources' Xft.dpi (96 dots per inch for each 1), else
// 1. The answer is the nearest of the editor's scales (1, 1.5, 2).
#pragma once

namespace k27::kit {

// From the two sources as text (either may be null): GDK_SCALE's value and the
// X resource database (the RESOURCE_MANAGER string, "name:\tvalue" lines).
double scaleFromDesktop(const char* gdkScale, const char* xResources);

// The same for this process's environment and X display (opened briefly when
// GDK_SCALE does not decide; 1 without a display).
double desktopScale();

} // namespace k27::kit
