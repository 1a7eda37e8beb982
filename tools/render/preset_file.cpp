/*
 * Reads and checks .fxp program and .fxb bank files that hold parameter lists, for the identity
 * and sizes a PresetTarget describes. Each reader loads only the bytes the expected format needs.
 * The parse functions check the header through the presets helpers and decode every program
 * record. whyHeaderFailed turns each check code into a message quoting the offending header field,
 * phrased to follow the file's name.
 */
#include "tools/render/preset_file.h"

#include "presets/fx_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <sys/stat.h>

namespace k27::render {

namespace {

namespace fx = k27::presets;

fx::FileFormat formatOf(const PresetTarget& t) {
    return {t.uniqueId, t.version, t.numPrograms, t.numParams};
}

// Reads at most size bytes into data, which is zero-filled, and reports in got how many the file
// held. A short file is not an error here, so the parse functions can report the exact shortfall.
// Fails only on a missing or unstatable path, a folder, an open failure or a read error.
bool readPrefix(const std::string& path, size_t size, std::vector<uint8_t>& data, size_t& got,
                std::string& error) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        error = "is a folder, not a preset file";
        return false;
    }
    // The unique_ptr with fclose closes the file on every return path.
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) {
        error = std::strerror(errno);
        return false;
    }
    data.assign(size, 0);
    got = std::fread(data.data(), 1, size, f.get());
    if (std::ferror(f.get())) {
        error = std::string("cannot be read: ") + std::strerror(errno);
        return false;
    }
    return true;
}

// The reason for a failed check of a header (bank or program) with the values it found.
std::string whyHeaderFailed(std::span<const uint8_t> p, int32_t code, const PresetTarget& t,
                            size_t fileSize) {
    // The size field counts the bytes after itself and the magic, so 8 comes off the file size.
    const int32_t expectedSize = int32_t(fileSize - 8);
    switch (code) {
    case fx::BankNoChunkMagic:
    case fx::ProgramNoChunkMagic:
        return "is not a preset file (no \"CcnK\" header)";
    case fx::BankWrongSize:
    case fx::ProgramWrongSize:
        return "has a wrong size field (" + std::to_string(fx::fieldAt(p, 4)) + ", expected " +
               std::to_string(expectedSize) + ")";
    case fx::BankNoBankMagic: {
        const int32_t magic = fx::fieldAt(p, 8);
        // Finding the program magic or a chunk magic here gives a more specific message than a
        // plain mismatch.
        if (magic == fx::kProgramMagic) return "is a program file, not a bank (use --fxp)";
        if (magic == fx::fourCharCode("FBCh") || magic == fx::fourCharCode("FPCh"))
            return "holds opaque chunk data, not a parameter list";
        return "is not a bank (\"" + fourCharText(magic) + "\" instead of \"FxBk\")";
    }
    case fx::ProgramNoProgramMagic: {
        // Mirrors the bank case: a chunk magic or the bank magic gets its own message before the
        // generic one.
        const int32_t magic = fx::fieldAt(p, 8);
        if (magic == fx::fourCharCode("FPCh") || magic == fx::fourCharCode("FBCh"))
            return "holds opaque chunk data, not a parameter list";
        if (magic == fx::kBankMagic) return "is a bank, not a program";
        return "is not a program record (\"" + fourCharText(magic) + "\" instead of \"FxCk\")";
    }
    case fx::BankWrongFormatVersion:
    case fx::ProgramWrongFormatVersion:
        return "has format version " + std::to_string(fx::fieldAt(p, 12)) + ", expected 1";
    case fx::BankOtherPlugin:
    case fx::ProgramOtherPlugin:
        // Both identifiers go through fourCharText, so unprintable bytes appear as \x escapes.
        return "was saved by another plug-in (identifier \"" + fourCharText(fx::fieldAt(p, 16)) +
               "\", this one is \"" + fourCharText(t.uniqueId) + "\")";
    case fx::BankOtherPluginVersion:
    case fx::ProgramOtherPluginVersion:
        return "was saved by plug-in version " + std::to_string(fx::fieldAt(p, 20)) +
               ", this one is version " + std::to_string(t.version);
    case fx::BankWrongProgramCount:
        return "holds " + std::to_string(fx::fieldAt(p, 24)) + " programs, the plug-in has " +
               std::to_string(t.numPrograms);
    case fx::BankReservedNotZero:
        return "has a damaged header (reserved bytes are not zero)";
    case fx::ProgramNameTooLong:
        return "has a program name that runs past 24 characters";
    case fx::ProgramWrongParamCount:
        return "holds " + std::to_string(fx::fieldAt(p, 24)) + " parameters, the plug-in has " +
               std::to_string(t.numParams);
    default:
        return "is damaged";
    }
}

// One program record (fxpSize bytes).
bool parseProgram(std::span<const uint8_t> record, const PresetTarget& t, PresetProgram& out,
                  std::string& error) {
    const fx::FileFormat format = formatOf(t);
    const int32_t code = fx::checkProgram(record, format);
    if (code != fx::FileValid) {
        error = whyHeaderFailed(record, code, t, format.programSize());
        return false;
    }
    char name[fx::kFileNameSize];
    // values is sized to the plug-in's parameter count before readProgramFields fills it.
    out.values.resize(size_t(t.numParams));
    fx::readProgramFields(record, name, out.values, format);
    // The name ends at the first NUL or after kProgramNameSize characters, whichever comes first,
    // so a field filled without a terminator still gives a bounded name.
    out.name.assign(name, strnlen(name, kProgramNameSize));
    return true;
}

} // namespace

// Renders a four-character code most significant byte first. Printable ASCII bytes are kept and
// any other byte becomes \xNN, so the bytes 'A', 'B', 'C', 0x01 read "ABC\x01".
std::string fourCharText(int32_t id) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const unsigned char c = uint8_t(uint32_t(id) >> shift);
        if (c >= 32 && c < 127) {
            s += char(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            s += hex;
        }
    }
    return s;
}

size_t fxpSize(const PresetTarget& t) {
    return formatOf(t).programSize();
}

size_t fxbSize(const PresetTarget& t) {
    return formatOf(t).bankSize();
}

bool parseFxp(const uint8_t* data, size_t size, const PresetTarget& t, PresetProgram& out,
              std::string& error) {
    // Only the first fxpSize bytes are parsed; any bytes after them are ignored.
    if (size < fxpSize(t)) {
        error = "is too short for a program file (" + std::to_string(size) + " bytes, needs " +
                std::to_string(fxpSize(t)) + ")";
        return false;
    }
    return parseProgram({data, fxpSize(t)}, t, out, error);
}

bool parseFxb(const uint8_t* data, size_t size, const PresetTarget& t,
              std::vector<PresetProgram>& out, std::string& error) {
    // As with programs, only the first fxbSize bytes are checked, and trailing bytes are ignored.
    if (size < fxbSize(t)) {
        error = "is too short for a bank file (" + std::to_string(size) + " bytes, needs " +
                std::to_string(fxbSize(t)) + ")";
        return false;
    }
    const fx::FileFormat format = formatOf(t);
    const std::span<const uint8_t> bank(data, format.bankSize());
    const int32_t code = fx::checkBankHeader(bank, format);
    if (code != fx::FileValid) {
        error = whyHeaderFailed(bank, code, t, format.bankSize());
        return false;
    }
    // out is reset to one default program per plug-in program before filling. On failure, the
    // entries before the bad one keep what was parsed and the rest stay default.
    out.assign(size_t(t.numPrograms), {});
    for (int32_t n = 0; n < t.numPrograms; ++n) {
        std::string why;
        if (!parseProgram(fx::bankRecord(bank, n, format), t, out[size_t(n)], why)) {
            // Program numbers in messages count from 1, and the record's own reason follows.
            error = "program " + std::to_string(n + 1) + " " + why;
            return false;
        }
    }
    return true;
}

bool readFxp(const std::string& path, const PresetTarget& t, PresetProgram& out,
             std::string& error) {
    std::vector<uint8_t> data;
    size_t got = 0;
    // Reading only fxpSize bytes means a longer file is accepted with its tail unread; got tells
    // parseFxp how many bytes actually arrived.
    if (!readPrefix(path, fxpSize(t), data, got, error)) return false;
    return parseFxp(data.data(), got, t, out, error);
}

bool readFxb(const std::string& path, const PresetTarget& t, std::vector<PresetProgram>& out,
             std::string& error) {
    std::vector<uint8_t> data;
    size_t got = 0;
    // As for programs, a file shorter than a bank leaves got below fxbSize, and parseFxb reports
    // the shortfall.
    if (!readPrefix(path, fxbSize(t), data, got, error)) return false;
    return parseFxb(data.data(), got, t, out, error);
}

} // namespace k27::render
