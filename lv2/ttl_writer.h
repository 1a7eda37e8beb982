// Writes the Turtle files of the K27.lv2 bundle: the manifest, the plug-in description and the
// factory presets, all from the parameter table (through PortMap) and the factory bank.
#pragma once

#include "lv2/port_map.h"
#include "presets/program_record.h"

#include <ostream>
#include <string>

namespace k27::lv2 {

inline constexpr const char* kBinaryName = "K27_lv2.so";
inline constexpr const char* kUiBinaryName = "K27_lv2ui.so";
inline constexpr const char* kDescriptionFile = "k27.ttl";
inline constexpr const char* kPresetsFile = "presets.ttl";

// Programs 0..51 are the designed send versions and 64..115 their insert versions; the others
// are empty user places and get no preset.
inline constexpr int32_t kSoundCount = 52;
inline constexpr int32_t kInsertOffset = 64;
bool isFactorySound(int32_t program);

// The preset's URI, from the program's place in the bank (1..128): stable as long as the place is.
std::string presetUri(int32_t program);
// The bank's name without its favourite prefix; insert versions say so.
std::string presetLabel(const ProgramBank& bank, int32_t program);

// Shortest decimal that reads back as exactly this float, always with a decimal point.
std::string turtleFloat(float value);

struct Version {
    int minor;
    int micro;
};

void writeManifest(std::ostream& out, const ProgramBank& bank);
void writeDescription(std::ostream& out, const PortMap& map, const ProgramBank& bank,
                      Version version);
void writePresets(std::ostream& out, const PortMap& map, const ProgramBank& bank);

} // namespace k27::lv2
