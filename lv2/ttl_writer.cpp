/*
 * Turns the factory bank and a PortMap into Turtle text for the bundle's three files.
 * writeManifest names the plug-in, the UI and one preset per factory sound. writeDescription
 * declares the bank property, the UI with its port notifications, and every plug-in port in index
 * order. writePresets gives each factory sound its port values. Defaults and preset values pass
 * through PortMap::portValue, so a host value read back through normalized() gives the program's
 * stored value. The manifest and the presets file build URIs and labels with the same helpers, so
 * their subjects match.
 */
#include "lv2/ttl_writer.h"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace k27::lv2 {

namespace {

// Each of the three files starts with this same prefix block, so every prefix any of them uses
// must appear here.
constexpr const char* kPrefixes = "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
                                  "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
                                  "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
                                  "@prefix log: <http://lv2plug.in/ns/ext/log#> .\n"
                                  "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
                                  "@prefix patch: <http://lv2plug.in/ns/ext/patch#> .\n"
                                  "@prefix rsz: <http://lv2plug.in/ns/ext/resize-port#> .\n"
                                  "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
                                  "@prefix work: <http://lv2plug.in/ns/ext/worker#> .\n"
                                  "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                  "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
                                  "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                                  "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                                  "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                  "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                                  "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                                  "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n\n";

// Names and labels come from our own tables, but a quote or backslash must not end a literal.
std::string turtleString(const std::string& text) {
    // For example, a"b becomes "a\"b", and a lone backslash is doubled.
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Only blanks are stripped, not tabs. Empty or all-blank text gives an empty string, and "  Hall
// " gives "Hall".
std::string trimmed(const char* text) {
    std::string s(text);
    const size_t first = s.find_first_not_of(' ');
    const size_t last = s.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
}

} // namespace

// Places 52..63 and 116..127 fall outside both spans and get no preset.
bool isFactorySound(int32_t program) {
    return (program >= 0 && program < kSoundCount) ||
           (program >= kInsertOffset && program < kInsertOffset + kSoundCount);
}

std::string presetUri(int32_t program) {
    char tail[16];
    // Places are counted from 1 and padded to three digits: program 0 gives …/presets/001 and
    // program 127 gives …/presets/128.
    std::snprintf(tail, sizeof tail, "%03d", static_cast<int>(program) + 1);
    return std::string(kPluginUri) + "/presets/" + tail;
}

std::string presetLabel(const ProgramBank& bank, int32_t program) {
    char name[kProgramNameSize];
    // The name is copied so it can be NUL-terminated here even when the bank's bytes have no NUL.
    std::memcpy(name, bank[program].name, kProgramNameSize);
    name[kProgramNameSize - 1] = '\0';
    // Two characters of favourite prefix ("  " or a digit and a blank), then the name.
    const std::string label = trimmed(std::strlen(name) > 2 ? name + 2 : "");
    // An insert version shares its send version's name, so the suffix keeps the two labels apart.
    return program >= kInsertOffset ? label + " (insert)" : label;
}

std::string turtleFloat(float value) {
    char buffer[64];
    // Fixed format with no precision prints the shortest digits that read back to the same float,
    // never with an exponent. to_chars writes no NUL, so the text is the span up to result.ptr.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    // A value such as 20 prints without a point and Turtle would read it as an integer, so ".0" is
    // appended to keep it a decimal.
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

void writeManifest(std::ostream& out, const ProgramBank& bank) {
    out << kPrefixes;
    out << "<" << kPluginUri << ">\n"
        << "    a lv2:Plugin ;\n"
        << "    lv2:binary <" << kBinaryName << "> ;\n"
        << "    rdfs:seeAlso <" << kDescriptionFile << "> .\n\n";
    out << "<" << kUiUri << ">\n"
        << "    a ui:X11UI ;\n"
        << "    ui:binary <" << kUiBinaryName << "> ;\n"
        << "    rdfs:seeAlso <" << kDescriptionFile << "> .\n";
    // Every bank place is visited, but only factory sounds are listed; their details are found
    // through rdfs:seeAlso in the presets file.
    for (int32_t p = 0; p < kNumPrograms; ++p) {
        if (!isFactorySound(p)) continue;
        out << "\n<" << presetUri(p) << ">\n"
            << "    a pset:Preset ;\n"
            << "    lv2:appliesTo <" << kPluginUri << "> ;\n"
            << "    rdfs:label " << turtleString(presetLabel(bank, p)) << " ;\n"
            << "    rdfs:seeAlso <" << kPresetsFile << "> .\n";
    }
}

void writeDescription(std::ostream& out, const PortMap& map, const ProgramBank& bank,
                      Version version) {
    out << kPrefixes;
    // The state property under which the plug-in saves its bank, declared as holding an
    // atom:Chunk.
    out << "<" << kBankUri << ">\n"
        << "    a rdf:Property ;\n"
        << "    rdfs:label \"program bank\" ;\n"
        << "    rdfs:comment \"All 128 programs (names and values) and the current program, as "
           "the plug-in's own versioned binary record.\" ;\n"
        << "    rdfs:range atom:Chunk .\n\n";

    // The editor: it needs a parent window to embed in, and the idle calls to read its events.
    out << "<" << kUiUri << ">\n"
        << "    a ui:X11UI ;\n"
        << "    ui:binary <" << kUiBinaryName << "> ;\n"
        << "    lv2:requiredFeature ui:parent , urid:map , ui:idleInterface ;\n"
        << "    lv2:optionalFeature ui:resize , ui:touch , ui:noUserResize , log:log , "
           "opts:options ;\n"
        << "    opts:supportedOption ui:scaleFactor ;\n"
        << "    lv2:extensionData ui:idleInterface";
    // One float notification per meter port, so the host passes the meter and light values to the
    // UI.
    for (const MeterPortInfo& port : kMeterPorts)
        out << " ;\n    ui:portNotification [\n"
            << "        ui:plugin <" << kPluginUri << "> ;\n"
            << "        lv2:symbol \"" << port.symbol << "\" ;\n"
            << "        ui:protocol ui:floatProtocol\n    ]";
    // The notify port delivers atom:Object notices to the UI, and " ." closes the UI's
    // description.
    out << " ;\n    ui:portNotification [\n"
        << "        ui:plugin <" << kPluginUri << "> ;\n"
        << "        lv2:symbol \"notify\" ;\n"
        << "        ui:notifyType atom:Object\n    ] .\n\n";

    // The plug-in's description ends with "lv2:port", followed by the list of port nodes that
    // open() starts.
    out << "<" << kPluginUri << ">\n"
        << "    a lv2:Plugin , lv2:ReverbPlugin , doap:Project ;\n"
        << "    doap:name \"K27 Reverb\" ;\n"
        << "    doap:maintainer [ foaf:name \"Brackwater Labs\" ] ;\n"
        << "    lv2:minorVersion " << version.minor << " ;\n"
        << "    lv2:microVersion " << version.micro << " ;\n"
        << "    lv2:optionalFeature lv2:hardRTCapable , urid:map , log:log , work:schedule ;\n"
        << "    lv2:extensionData state:interface , work:interface ;\n"
        << "    ui:ui <" << kUiUri << "> ;\n"
        << "    lv2:port";

    // lv2:index is counted in write order: audio first, then controls from 4, then meters, control
    // and notify. This order must match the constants in port_map.h.
    uint32_t index = 0;
    // Writes the separator, the type, the direction and the index; every caller writes the port's
    // other properties and the closing bracket.
    auto open = [&](const char* kind, const char* direction) {
        out << (index == 0 ? " [\n" : " , [\n");
        out << "        a " << kind << " , lv2:" << direction << " ;\n"
            << "        lv2:index " << index << " ;\n";
        ++index;
    };
    for (const AudioPortInfo& port : kAudioPorts) {
        open("lv2:AudioPort", port.output ? "OutputPort" : "InputPort");
        out << "        lv2:symbol \"" << port.symbol << "\" ;\n"
            << "        lv2:name \"" << port.name << "\"\n    ]";
    }
    for (int32_t i = 0; i < kParamCount; ++i) {
        const ControlPortInfo& port = kControlPorts[i];
        const PortRange& range = map.range(i);
        open("lv2:ControlPort", "InputPort");
        out << "        lv2:symbol \"" << port.symbol << "\" ;\n"
            << "        lv2:name " << turtleString(trimmed(map.table()[i].name)) << " ;\n"
            << "        lv2:default " << turtleFloat(map.portValue(i, bank[0].values[i])) << " ;\n"
            << "        lv2:minimum " << turtleFloat(range.minimum) << " ;\n"
            << "        lv2:maximum " << turtleFloat(range.maximum);
        // A null unit means a plain number, so no units:unit is written.
        if (port.unit) out << " ;\n        units:unit units:" << port.unit;
        if (range.logarithmic) out << " ;\n        lv2:portProperty pprops:logarithmic";
        out << "\n    ]";
    }
    for (const MeterPortInfo& port : kMeterPorts) {
        open("lv2:ControlPort", "OutputPort");
        out << "        lv2:symbol \"" << port.symbol << "\" ;\n"
            << "        lv2:name \"" << port.name << "\" ;\n"
            << "        lv2:default 0.0 ;\n"
            << "        lv2:minimum 0.0 ;\n"
            << "        lv2:maximum 1.0";
        // A toggled meter is an on/off light; the others are levels given as a coefficient from 0
        // to 1.
        if (port.toggled)
            out << " ;\n        lv2:portProperty lv2:toggled";
        else
            out << " ;\n        units:unit units:coef";
        out << "\n    ]";
    }
    // Both atom ports take sequences and ask for at least kAtomBufferSize bytes;
    // connectionOptional lets a host leave them unconnected.
    open("atom:AtomPort", "InputPort");
    out << "        lv2:symbol \"control\" ;\n"
        << "        lv2:name \"Program bar requests\" ;\n"
        << "        atom:bufferType atom:Sequence ;\n"
        << "        atom:supports patch:Message ;\n"
        << "        lv2:designation lv2:control ;\n"
        << "        lv2:portProperty lv2:connectionOptional ;\n"
        << "        rsz:minimumSize " << kAtomBufferSize << "\n    ]";
    open("atom:AtomPort", "OutputPort");
    out << "        lv2:symbol \"notify\" ;\n"
        << "        lv2:name \"Program bar notices\" ;\n"
        << "        atom:bufferType atom:Sequence ;\n"
        << "        atom:supports patch:Message ;\n"
        << "        lv2:designation lv2:control ;\n"
        << "        lv2:portProperty lv2:connectionOptional ;\n"
        << "        rsz:minimumSize " << kAtomBufferSize << "\n    ]";
    // Closes the plug-in's description after the last port.
    out << " .\n";
}

void writePresets(std::ostream& out, const PortMap& map, const ProgramBank& bank) {
    out << kPrefixes;
    // Each preset subject here uses the same URI and label as in the manifest.
    for (int32_t p = 0; p < kNumPrograms; ++p) {
        if (!isFactorySound(p)) continue;
        out << "<" << presetUri(p) << ">\n"
            << "    a pset:Preset ;\n"
            << "    lv2:appliesTo <" << kPluginUri << "> ;\n"
            << "    rdfs:label " << turtleString(presetLabel(bank, p)) << " ;\n"
            << "    lv2:port";
        for (int32_t i = 0; i < kParamCount; ++i) {
            // Ports are named by symbol, not index, and each value goes through portValue like the
            // defaults do.
            out << (i == 0 ? " [\n" : " , [\n") << "        lv2:symbol \""
                << kControlPorts[i].symbol << "\" ;\n"
                << "        pset:value " << turtleFloat(map.portValue(i, bank[p].values[i]))
                << "\n    ]";
        }
        // A blank line separates one preset from the next.
        out << " .\n\n";
    }
}

} // namespace k27::lv2
