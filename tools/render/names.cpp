#include "tools/render/names.h"

#include <algorithm>
#include <cctype>

namespace k27::render {

std::string foldName(const std::string& s) {
    std::string out;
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
    if (stored.size() >= 2 && stored[1] == ' ' &&
        (stored[0] == ' ' || (stored[0] >= '1' && stored[0] <= '8')))
        return stored.substr(2);
    return stored;
}

int findName(const std::string& query, const std::vector<std::string>& candidates) {
    const std::string q = foldName(query);
    for (size_t i = 0; i < candidates.size(); ++i)
        if (foldName(candidates[i]) == q) return int(i);
    return -1;
}

namespace {

size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diag = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t up = row[j];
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
        if (f.empty() || q.empty()) continue;
        size_t score;
        if (f.find(q) != std::string::npos || q.find(f) != std::string::npos)
            score = 0;
        else
            score = editDistance(q, f);
        const size_t limit = std::max<size_t>(2, q.size() / 3);
        if (score > limit) continue;
        if (std::none_of(scored.begin(), scored.end(),
                         [&](const auto& s) { return foldName(s.second) == f; }))
            scored.emplace_back(score, c);
    }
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
        if (i > 0) s += i + 1 == matches.size() ? " or " : ", ";
        s += "\"" + matches[i] + "\"";
    }
    return s + "?";
}

} // namespace k27::render
