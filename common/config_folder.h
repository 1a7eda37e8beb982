// Where the plug-in keeps its files for this user: $XDG_CONFIG_HOME/K27 when XDG_CONFIG_HOME is an
// absolute path (a relative one is ignored), else $HOME/.config/K27; empty when neither gives one.
// The default bank and the editor's settings live there, for every face.
#pragma once

#include <string>

namespace k27 {

std::string configFolder();

} // namespace k27
