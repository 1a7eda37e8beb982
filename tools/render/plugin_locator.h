// Where the renderer finds the plug-in module when --plugin is not given.
#pragma once

#include <string>
#include <vector>

namespace k27::render {

// Candidate paths in search order: the plug-in built in the same build tree as this renderer,
// the plug-in installed under the same prefix (<prefix>/bin/k27-render beside
// <prefix>/lib/vst/K27.so), then K27.so in every folder of VST_PATH, then ~/.vst/K27.so.
std::vector<std::string> pluginCandidates();

// The first candidate that exists, or "".
std::string findPlugin();

// One line describing the search order, for --help.
std::string pluginSearchOrder();

} // namespace k27::render
