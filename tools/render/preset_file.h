// A host-side reader of the VST 2 preset files that hold parameter lists: program files (FXP,
// "FxCk") and bank files (FXB, "FxBk"), all fields big-endian. The reader applies the plug-in's
// own checks, in its order, against the identity the loaded plug-in reports, but checks a whole
// file before anything is applied, so a broken bank changes no program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace k27::render {

struct PresetTarget {
    int32_t uniqueId = 0;
    int32_t version = 0;
    int32_t numPrograms = 0;
    int32_t numParams = 0;
};

struct PresetProgram {
    std::string name; // the stored name, at most 24 characters
    std::vector<float> values;
};

size_t fxpSize(const PresetTarget& t); // 56 + 4 x parameters
size_t fxbSize(const PresetTarget& t); // 156 + programs x fxpSize

// Parse from memory. error is the reason, without the file name.
bool parseFxp(const uint8_t* data, size_t size, const PresetTarget& t, PresetProgram& out,
              std::string& error);
bool parseFxb(const uint8_t* data, size_t size, const PresetTarget& t,
              std::vector<PresetProgram>& out, std::string& error);

// Read a file (only the bytes the format needs; anything behind them is ignored).
bool readFxp(const std::string& path, const PresetTarget& t, PresetProgram& out,
             std::string& error);
bool readFxb(const std::string& path, const PresetTarget& t, std::vector<PresetProgram>& out,
             std::string& error);

// Four characters of an identifier, e.g. "Wq5k".
std::string fourCharText(int32_t id);

} // namespace k27::render
