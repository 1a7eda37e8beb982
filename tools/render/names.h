// Matching what a user types against program and parameter names.
#pragma once

#include <string>
#include <vector>

namespace k27::render {

// Lower case, outer blanks removed, inner runs of blanks as one.
std::string foldName(const std::string& s);

// A program name without its two-character favourite prefix ("  " or a digit 1..8 and a blank).
std::string visibleProgramName(const std::string& stored);

// Text from a file or the plug-in made safe for a terminal: control characters (and bytes that
// are not UTF-8) as \xNN, a backslash as \\; everything else as it is.
std::string printableText(const std::string& text);

// Index of the first candidate whose folded form equals the folded query, or -1.
int findName(const std::string& query, const std::vector<std::string>& candidates);

// Up to `count` candidates close to the query: containing it, or within a small edit distance,
// nearest first, without repeats.
std::vector<std::string> closeMatches(const std::string& query,
                                      const std::vector<std::string>& candidates, size_t count = 3);

// "did you mean "A", "B" or "C"?" or "" when there is nothing to suggest.
std::string suggestionText(const std::vector<std::string>& matches);

} // namespace k27::render
