// The renderer's command line.
#pragma once

#include "tools/render/audio_file.h"

#include <optional>
#include <string>
#include <vector>

namespace k27::render {

enum class Mode { Render, Impulse, ListPrograms, ListParams, Rt60Table, Help };

// A --set (display units) or --param (normalized) assignment, in command-line order.
struct Assignment {
    bool display = true; // --set; false for --param
    std::string option;  // the text as given, for messages
    std::string name;    // the parameter's name or number
    double value = 0.0;
};

struct Options {
    Mode mode = Mode::Help;
    std::string input, output;
    std::string plugin;                 // --plugin
    std::optional<std::string> program; // --program N or NAME
    std::string fxp, fxb;
    std::vector<Assignment> assignments;
    double tailSeconds = -1.0; // --tail; < 0: auto
    int block = 512;
    std::optional<SampleFormat> format;
    double rate = 44100.0; // --rate, for --impulse and --rt60-table
    bool analyze = false;
    std::string plot;
    bool quiet = false;
    bool verbose = false;
};

// Parses argv. On a usage error returns false with error set (one line, no program name).
bool parseOptions(int argc, char** argv, Options& out, std::string& error);

// --help's text; defaultPlugin is what the renderer would load without --plugin ("" if none).
std::string helpText(const std::string& defaultPlugin, const std::string& searchOrder);

} // namespace k27::render
