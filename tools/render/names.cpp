/*
 * Normalizes names that a user types, matches them against candidate lists, and turns arbitrary
 * bytes into text a terminal can show. foldName produces the comparison key. findName compares
 * folded forms exactly. closeMatches scores folded forms by containment or edit distance, and
 * suggestionText turns its result into a one-line hint. visibleProgramName strips a stored
 * two-character prefix. printableText keeps valid multibyte UTF-8 and escapes control bytes and
 * undecodable bytes.
 */
#include "tools/render/names.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace k27::render {

std::string foldName(const std::string& s) {
    std::string out;
    // blank is set only once some output exists, so leading blanks never produce a space, and
    // trailing blanks set it with nothing after them; "  Big \t Hall " becomes "big hall".
    bool blank = false;
    for (unsigned char c : s) {
        if (std::isspace(c)) {
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += char(std::tolower(c));
    }
    return out;
}

std::string visibleProgramName(const std::string& stored) {
    // Example: "3 Hall" and "  Hall" give "Hall"; "9 Hall", "Hall" and a one-character name come
    // back unchanged.
    if (stored.size() >= 2 && stored[1] == ' ' &&
        (stored[0] == ' ' || (stored[0] >= '1' && stored[0] <= '8')))
        return stored.substr(2);
    return stored;
}

namespace {

// The length of the valid UTF-8 sequence of two or more bytes at `at`, or 0.
size_t utf8Sequence(const std::string& s, size_t at) {
    const auto c = static_cast<unsigned char>(s[at]);
    // A lead byte C2..DF means two bytes, E0..EF three and F0..F4 four; 80..C1 give 0, so a stray
    // continuation byte or C0/C1 is escaped by the caller.
    const size_t length = c >= 0xF0 && c <= 0xF4  ? 4
                          : c >= 0xE0             ? 3
                          : c >= 0xC2 && c < 0xE0 ? 2
                                                  : 0;
    // A sequence cut off by the end of the string is rejected, and its lead byte is then escaped
    // on its own.
    if (length == 0 || at + length > s.size()) return 0;
    // Each following byte must have the form 10xxxxxx.
    for (size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(s[at + i]) & 0xC0) != 0x80) return 0;
    // U+0080..U+009F are the C1 control characters: no more printable than their bytes.
    if (c == 0xC2 && static_cast<unsigned char>(s[at + 1]) < 0xA0) return 0;
    return length;
}

} // namespace

std::string printableText(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A byte that starts no valid sequence falls through and is escaped alone, and the scan
        // resumes at the next byte.
        if (c >= 0x80) {
            if (const size_t n = utf8Sequence(text, i)) {
                out.append(text, i, n);
                i += n;
                continue;
            }
        }
        // Example: ESC (0x1B) becomes \x1B. The 5-byte buffer holds the four characters plus the
        // terminator.
        if (c < 0x20 || c == 0x7F || c >= 0x80) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        } else if (c == '\\') {
            out += "\\\\";
        } else {
            out += char(c);
        }
        ++i;
    }
    return out;
}

int findName(const std::string& query, const std::vector<std::string>& candidates) {
    // The query is folded once. The first candidate whose folded form is equal wins, so names that
    // fold alike resolve to the lowest index.
    const std::string q = foldName(query);
    for (size_t i = 0; i < candidates.size(); ++i)
        if (foldName(candidates[i]) == q) return int(i);
    return -1;
}

namespace {

// Levenshtein distance kept in one row; diag carries the previous row's value at j-1 before it is
// overwritten.
size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diag = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t up = row[j];
            // Deletion, insertion and substitution each cost 1; "hal" to "hall" gives 1.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] != b[j - 1])});
            diag = up;
        }
    }
    return row[b.size()];
}

} // namespace

std::vector<std::string> closeMatches(const std::string& query,
                                      const std::vector<std::string>& candidates, size_t count) {
    const std::string q = foldName(query);
    std::vector<std::pair<size_t, std::string>> scored;
    for (const std::string& c : candidates) {
        const std::string f = foldName(c);
        // Skipping empty folded forms stops an empty query from containment-matching every
        // candidate.
        if (f.empty() || q.empty()) continue;
        size_t score;
        // Containment in either direction scores 0, so "decay" matches "Decay RT60".
        if (f.find(q) != std::string::npos || q.find(f) != std::string::npos)
            score = 0;
        else
            score = editDistance(q, f);
        // Example: a 9-character query allows distance 3; anything shorter than 9 characters
        // allows 2.
        const size_t limit = std::max<size_t>(2, q.size() / 3);
        if (score > limit) continue;
        // Only the first candidate per folded form is kept, so "Hall" and "hall" suggest "Hall"
        // once.
        if (std::none_of(scored.begin(), scored.end(),
                         [&](const auto& s) { return foldName(s.second) == f; }))
            scored.emplace_back(score, c);
    }
    // stable_sort keeps candidate order among equal scores, so containment matches stay in list
    // order.
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<std::string> out;
    for (size_t i = 0; i < scored.size() && i < count; ++i)
        out.push_back(scored[i].second);
    return out;
}

std::string suggestionText(const std::vector<std::string>& matches) {
    if (matches.empty()) return "";
    std::string s = "did you mean ";
    for (size_t i = 0; i < matches.size(); ++i) {
        // Example: ["A"] gives did you mean "A"?, and ["A","B","C"] gives did you mean "A", "B" or
        // "C"?
        if (i > 0) s += i + 1 == matches.size() ? " or " : ", ";
        s += "\"" + matches[i] + "\"";
    }
    return s + "?";
}

} // namespace k27::render
