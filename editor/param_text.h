// Value texts of the editor's fields and the reading of typed values.
//
// Every value field shows its parameter in the parameter's own unit (ms, m,
// seconds, Hz, dB); the unit itself is painted on the panel, the text carries
// only the number. A typed text is read back in that same unit.
#pragma once

#include "engine/param_table.h"

#include <cstddef>
#include <cstdint>

namespace k27 {

// Buffer size that every formatter fills (a field holds at most a few digits,
// but "%5.0f" of a huge value must still fit without overflow).
constexpr size_t kValueTextSize = 64;

// A formatter writes the text of value v into text (kValueTextSize bytes),
// always with '.' as the decimal point whatever the host's locale.
using ValueFormatter = void (*)(float v, char* text);

void formatTime(float v, char* text);
void formatSize(float v, char* text);
void formatFrequency(float v, char* text);
void formatTwoDecimals(float v, char* text);
void formatSymmetry(float v, char* text);
void formatDamp(float v, char* text);
void formatDepth(float v, char* text);
void formatSigned(float v, char* text);

// The formatter that writes values in `format`.
ValueFormatter formatterFor(ParamFormat format);
// The formatter of a parameter, by index; null outside the table.
ValueFormatter formatterForParameter(int32_t index);

// Reads typed text as a decimal number: leading white space skipped, then the
// longest prefix of the form [sign] digits [. digits] [e [sign] digits]
// (digits may be missing on one side of the point); 0 when no such prefix.
// Neither hexadecimal nor "inf"/"nan" count as numbers here.
double readTypedNumber(const char* text);

// True when text is null or has no characters at all.
inline bool isEmptyText(const char* text) {
    return text == nullptr || text[0] == '\0';
}

} // namespace k27
