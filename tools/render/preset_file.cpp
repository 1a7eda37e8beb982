#include "tools/render/preset_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace k27::render {

namespace {

constexpr int32_t fourCc(const char* s) {
    return int32_t((uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
                   (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3])));
}

int32_t be32(const uint8_t* p) {
    return int32_t((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) |
                   uint32_t(p[3]));
}

float beFloat(const uint8_t* p) {
    const uint32_t bits = uint32_t(be32(p));
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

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

// One program record at p (fxpSize bytes available).
bool parseProgram(const uint8_t* p, const PresetTarget& t, PresetProgram& out, std::string& error) {
    const int32_t rest = int32_t(fxpSize(t) - 8);
    if (be32(p) != fourCc("CcnK")) {
        error = "is not a preset file (no \"CcnK\" header)";
        return false;
    }
    const int32_t byteSize = be32(p + 4);
    if (byteSize != rest && byteSize != 0) {
        error = "has a wrong size field (" + std::to_string(byteSize) + ", expected " +
                std::to_string(rest) + ")";
        return false;
    }
    const int32_t magic = be32(p + 8);
    if (magic != fourCc("FxCk")) {
        if (magic == fourCc("FPCh") || magic == fourCc("FBCh"))
            error = "holds opaque chunk data, not a parameter list";
        else if (magic == fourCc("FxBk"))
            error = "is a bank, not a program";
        else
            error = "is not a program record (\"" + fourCharText(magic) + "\" instead of \"FxCk\")";
        return false;
    }
    if (be32(p + 12) != 1) {
        error = "has format version " + std::to_string(be32(p + 12)) + ", expected 1";
        return false;
    }
    if (be32(p + 16) != t.uniqueId) {
        error = "was saved by another plug-in (identifier \"" + fourCharText(be32(p + 16)) +
                "\", this one is \"" + fourCharText(t.uniqueId) + "\")";
        return false;
    }
    if (be32(p + 20) != t.version) {
        error = "was saved by plug-in version " + std::to_string(be32(p + 20)) +
                ", this one is version " + std::to_string(t.version);
        return false;
    }
    for (int i = 24; i < 28; ++i) {
        if (p[28 + i] != 0) {
            error = "has a program name that runs past 24 characters";
            return false;
        }
    }
    if (be32(p + 24) != t.numParams) {
        error = "holds " + std::to_string(be32(p + 24)) + " parameters, the plug-in has " +
                std::to_string(t.numParams);
        return false;
    }
    const char* name = reinterpret_cast<const char*>(p + 28);
    out.name.assign(name, strnlen(name, 24));
    out.values.resize(size_t(t.numParams));
    for (int32_t i = 0; i < t.numParams; ++i)
        out.values[size_t(i)] = beFloat(p + 56 + 4 * i);
    return true;
}

} // namespace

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
    return 56 + 4 * size_t(t.numParams);
}

size_t fxbSize(const PresetTarget& t) {
    return 156 + size_t(t.numPrograms) * fxpSize(t);
}

bool parseFxp(const uint8_t* data, size_t size, const PresetTarget& t, PresetProgram& out,
              std::string& error) {
    if (size < fxpSize(t)) {
        error = "is too short for a program file (" + std::to_string(size) + " bytes, needs " +
                std::to_string(fxpSize(t)) + ")";
        return false;
    }
    return parseProgram(data, t, out, error);
}

bool parseFxb(const uint8_t* data, size_t size, const PresetTarget& t,
              std::vector<PresetProgram>& out, std::string& error) {
    if (size < fxbSize(t)) {
        error = "is too short for a bank file (" + std::to_string(size) + " bytes, needs " +
                std::to_string(fxbSize(t)) + ")";
        return false;
    }
    const int32_t rest = int32_t(fxbSize(t) - 8);
    if (be32(data) != fourCc("CcnK")) {
        error = "is not a preset file (no \"CcnK\" header)";
        return false;
    }
    const int32_t byteSize = be32(data + 4);
    if (byteSize != rest && byteSize != 0) {
        error = "has a wrong size field (" + std::to_string(byteSize) + ", expected " +
                std::to_string(rest) + ")";
        return false;
    }
    const int32_t magic = be32(data + 8);
    if (magic != fourCc("FxBk")) {
        if (magic == fourCc("FxCk"))
            error = "is a program file, not a bank (use --fxp)";
        else if (magic == fourCc("FBCh") || magic == fourCc("FPCh"))
            error = "holds opaque chunk data, not a parameter list";
        else
            error = "is not a bank (\"" + fourCharText(magic) + "\" instead of \"FxBk\")";
        return false;
    }
    if (be32(data + 12) != 1) {
        error = "has format version " + std::to_string(be32(data + 12)) + ", expected 1";
        return false;
    }
    if (be32(data + 16) != t.uniqueId) {
        error = "was saved by another plug-in (identifier \"" + fourCharText(be32(data + 16)) +
                "\", this one is \"" + fourCharText(t.uniqueId) + "\")";
        return false;
    }
    if (be32(data + 20) != t.version) {
        error = "was saved by plug-in version " + std::to_string(be32(data + 20)) +
                ", this one is version " + std::to_string(t.version);
        return false;
    }
    if (be32(data + 24) != t.numPrograms) {
        error = "holds " + std::to_string(be32(data + 24)) + " programs, the plug-in has " +
                std::to_string(t.numPrograms);
        return false;
    }
    for (size_t i = 28; i < 156; ++i) {
        if (data[i] != 0) {
            error = "has a damaged header (reserved bytes are not zero)";
            return false;
        }
    }
    out.assign(size_t(t.numPrograms), {});
    for (int32_t n = 0; n < t.numPrograms; ++n) {
        std::string why;
        if (!parseProgram(data + 156 + size_t(n) * fxpSize(t), t, out[size_t(n)], why)) {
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
    if (!readPrefix(path, fxpSize(t), data, got, error)) return false;
    return parseFxp(data.data(), got, t, out, error);
}

bool readFxb(const std::string& path, const PresetTarget& t, std::vector<PresetProgram>& out,
             std::string& error) {
    std::vector<uint8_t> data;
    size_t got = 0;
    if (!readPrefix(path, fxbSize(t), data, got, error)) return false;
    return parseFxb(data.data(), got, t, out, error);
}

} // namespace k27::render
