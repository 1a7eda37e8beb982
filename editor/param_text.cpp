/*
 * Turns parameter values into the short texts the value fields show, and reads typed numbers back.
 * Each formatter picks a printf format, chosen by thresholds where the value's magnitude matters,
 * and writes through formatC, which switches the calling thread to the C numeric locale for the
 * call and caps the output at kValueTextSize bytes. formatterFor and formatterForParameter map a
 * parameter's format kind to its function; readTypedNumber accepts only a plain decimal number
 * with an optional exponent.
 */
#include "editor/param_text.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

namespace k27 {
namespace {

// Hosts often run with the user's locale (a decimal comma in much of Europe);
// the fields and typed values always use the point, so formatting and reading
// switch this thread to the C locale for the duration of the call.
class CNumericLocale {
  public:
    CNumericLocale() {
        // Created once for the process and reused; if newlocale fails nothing is switched and the
        // thread keeps its locale.
        static locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
        if (cLocale != static_cast<locale_t>(0)) previous_ = uselocale(cLocale);
    }
    ~CNumericLocale() {
        // Restores whatever uselocale returned, which may be the global locale, so nested guards
        // unwind in order.
        if (previous_ != static_cast<locale_t>(0)) uselocale(previous_);
    }
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

  private:
    locale_t previous_ = static_cast<locale_t>(0);
};

[[gnu::format(printf, 2, 3)]] void formatC(char* text, const char* format, ...) {
    CNumericLocale c;
    va_list args;
    va_start(args, format);
    // Output longer than the buffer is cut and still ends in a NUL.
    std::vsnprintf(text, kValueTextSize, format, args);
    va_end(args);
}

// The thresholds are the nearest 32-bit floats and the comparisons strict, so a
// value equal to a threshold takes the next, wider format.
constexpr float kBelow10 = 9.999f;
constexpr float kBelow100 = 99.99f;
constexpr float kBelow1000 = 999.9f;
constexpr float kBelow10000 = 9999.0f;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

void formatTime(float v, char* text) {
    // Example: 4.6 gives "5", 42 gives "42", 250 gives "250".
    if (v < kBelow10)
        formatC(text, "%1.0f", double(v));
    else if (v < kBelow100)
        formatC(text, "%2.0f", double(v));
    else
        formatC(text, "%3.0f", double(v));
}

void formatSize(float v, char* text) {
    // Example: 3.14159 gives "3.14", 42 gives "42.0", 250 gives " 250" (padded to four).
    if (v < kBelow10)
        formatC(text, "%4.2f", double(v));
    else if (v < kBelow100)
        formatC(text, "%4.1f", double(v));
    else
        formatC(text, "%4.0f", double(v));
}

void formatFrequency(float v, char* text) {
    if (v < kBelow10)
        formatC(text, "%1.0f", double(v));
    else if (v < kBelow100)
        formatC(text, "%2.0f", double(v));
    else if (v < kBelow1000)
        formatC(text, "%3.0f", double(v));
    else if (v < kBelow10000)
        formatC(text, "%4.0f", double(v));
    else
        formatC(text, "%5.0f", double(v));
}

void formatTwoDecimals(float v, char* text) {
    formatC(text, "%4.2f", double(v));
}
void formatSymmetry(float v, char* text) {
    // The sign is always shown: 0.5 gives "+0.50".
    formatC(text, "%+5.2f", double(v));
}
void formatDamp(float v, char* text) {
    formatC(text, "%5.1f", double(v));
}
void formatDepth(float v, char* text) {
    formatC(text, "%5.3f", double(v));
}
void formatSigned(float v, char* text) {
    formatC(text, "%+3.0f", double(v));
}

ValueFormatter formatterFor(ParamFormat format) {
    switch (format) {
    case ParamFormat::Time:
        return formatTime;
    case ParamFormat::Size:
        return formatSize;
    case ParamFormat::Frequency:
        return formatFrequency;
    case ParamFormat::TwoDecimals:
        return formatTwoDecimals;
    case ParamFormat::Symmetry:
        return formatSymmetry;
    case ParamFormat::Damp:
        return formatDamp;
    case ParamFormat::Depth:
        return formatDepth;
    case ParamFormat::Signed:
        return formatSigned;
    }
    // Reached only for a value outside the enumerators; the caller then gets no formatter.
    return nullptr;
}

ValueFormatter formatterForParameter(int32_t index) {
    if (index < 0 || index >= kParamCount) return nullptr;
    return formatterFor(paramInfos()[static_cast<size_t>(index)].format);
}

double readTypedNumber(const char* text) {
    if (text == nullptr) return 0.0;
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
        ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    // Trace: "  -12.5e3x" skips the blanks, counts 2 integer and 1 fraction digit, takes the
    // exponent, and parses "-12.5e3" as -12500; the trailing "x" is ignored.
    size_t intDigits = 0;
    while (isDigit(p[intDigits]))
        ++intDigits;
    p += intDigits;
    size_t fracDigits = 0;
    if (*p == '.') {
        while (isDigit(p[1 + fracDigits]))
            ++fracDigits;
        // A lone "." is not taken as part of the number; "5." and ".5" are.
        if (intDigits + fracDigits > 0) p += 1 + fracDigits;
    }
    // No digits at all, as in "", "-" or "abc", gives 0.0.
    if (intDigits + fracDigits == 0) return 0.0;
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        if (*e == '+' || *e == '-') ++e;
        // An 'e' without digits after it is left out: "1e" reads as 1.
        if (isDigit(*e)) {
            while (isDigit(*e))
                ++e;
            p = e;
        }
    }
    // Only the decimal prefix goes to strtod, so it cannot take "0x.." or "inf".
    const std::string number(start, size_t(p - start));
    CNumericLocale c;
    return std::strtod(number.c_str(), nullptr);
}

} // namespace k27
