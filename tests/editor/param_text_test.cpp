// Value texts of the fields and the reading of typed numbers.
#include "editor/param_text.h"

#include <string>

#include <gtest/gtest.h>

namespace {

using k27::ValueFormatter;

// One row of the threshold table: the formatter's label for failure messages, the function under
// test, its input and the exact text it must write.
struct FormatCase {
    const char* formatter;
    ValueFormatter format;
    float value;
    const char* text;
};

// Formats into a buffer of kValueTextSize characters and copies it out, so each formatter must end
// its text with a null inside that buffer.
std::string run(ValueFormatter f, float v) {
    char text[k27::kValueTextSize];
    f(v, text);
    return text;
}

TEST(ParamText, FormattersFollowTheirThresholds) {
    using namespace k27;
    // Rows sit just below and at each switch point, so rounding near a boundary is covered: size
    // 99.98 still prints one decimal, "100.0", while 99.99 moves to the padded integer form "
    // 100".
    const FormatCase cases[] = {
        {"time", formatTime, 0.0f, "0"},
        {"time", formatTime, 9.5f, "10"},
        {"time", formatTime, 50.0f, "50"},
        {"time", formatTime, 200.0f, "200"},
        {"size", formatSize, 0.3252f, "0.33"},
        {"size", formatSize, 5.2f, "5.20"},
        {"size", formatSize, 9.998f, "10.00"},
        {"size", formatSize, 9.999f, "10.0"}, // equal to the threshold: next format
        {"size", formatSize, 99.98f, "100.0"},
        {"size", formatSize, 99.99f, " 100"},
        {"size", formatSize, 666.0009f, " 666"},
        {"size", formatSize, 1.0f, "1.00"},
        {"frequency", formatFrequency, 20.0f, "20"},
        {"frequency", formatFrequency, 432.0f, "432"},
        {"frequency", formatFrequency, 999.9f, "1000"},
        {"frequency", formatFrequency, 2405.7f, "2406"},
        {"frequency", formatFrequency, 9999.0f, " 9999"},
        {"frequency", formatFrequency, 20000.0f, "20000"},
        {"symmetry", formatSymmetry, 0.0f, "+0.00"},
        {"symmetry", formatSymmetry, -1.0f, "-1.00"},
        {"symmetry", formatSymmetry, 0.5f, "+0.50"},
        {"damp", formatDamp, -3.0f, " -3.0"},
        {"damp", formatDamp, 0.0f, "  0.0"},
        {"depth", formatDepth, 0.25f, "0.250"},
        {"signed", formatSigned, 0.0f, " +0"},
        {"signed", formatSigned, 6.0f, " +6"},
        {"signed", formatSigned, -24.0f, "-24"},
        {"two decimals", formatTwoDecimals, 0.5f, "0.50"},
        {"two decimals", formatTwoDecimals, 2.0f, "2.00"},
    };
    // Every row runs even after a failure; the message names the formatter and the input.
    for (const auto& c : cases)
        EXPECT_EQ(run(c.format, c.value), c.text) << c.formatter << " of " << c.value;
}

TEST(ParamText, EachParameterHasTheFormatterOfItsUnit) {
    using namespace k27;
    // Indexed by parameter number 0 to 21; function pointers are compared, so each parameter must
    // map to that exact function.
    const ValueFormatter expected[22] = {
        formatTime,      formatSymmetry,    formatSize,      formatTwoDecimals, formatSymmetry,
        formatSize,      formatTwoDecimals, formatSymmetry,  formatSize,        formatFrequency,
        formatDamp,      formatFrequency,   formatDamp,      formatTwoDecimals, formatDepth,
        formatFrequency, formatSigned,      formatFrequency, formatSigned,      formatTwoDecimals,
        formatSigned,    formatTwoDecimals};
    for (int i = 0; i < 22; ++i)
        EXPECT_EQ(formatterForParameter(i), expected[i]) << "parameter " << i;
    // Indices just outside 0 to 21, on both sides, must give no formatter.
    EXPECT_EQ(formatterForParameter(-1), nullptr);
    EXPECT_EQ(formatterForParameter(22), nullptr);
}

// Leading whitespace is skipped; a sign, dot or exponent only counts when digits follow, so "1e"
// reads 1 and "-" reads 0; hex, "inf" and "nan" read 0; a comma ends the number, so "1,5" reads 1.
TEST(ParamText, TypedTextIsReadAsTheLongestDecimalPrefix) {
    const struct {
        const char* text;
        double value;
    } cases[] = {{"150ms", 150.0}, {"  -3", -3.0},  {"x", 0.0},       {"", 0.0},
                 {"+2.5", 2.5},    {".5", 0.5},     {"5.", 5.0},      {"1e3", 1000.0},
                 {"1e", 1.0},      {"2E-1Hz", 0.2}, {"-.25", -0.25},  {".", 0.0},
                 {"-", 0.0},       {"0x10", 0.0},   {"inf", 0.0},     {"nan", 0.0},
                 {"\t 7 8", 7.0},  {"1,5", 1.0},    {"12e+1x", 120.0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(k27::readTypedNumber(c.text), c.value) << '"' << c.text << '"';
}

} // namespace
