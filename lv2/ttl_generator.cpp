// k27-lv2-ttl: writes the Turtle files of the K27.lv2 bundle into a folder.
//
//   k27-lv2-ttl <bundle folder> <minor version> <micro version>
//
// Every file is written to a temporary name and renamed into place when complete, so a build
// that stops half way never leaves a bundle that reads as whole.
#include "lv2/ttl_writer.h"
#include "core/factory_bank.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

namespace {

bool writeFile(const std::filesystem::path& path, const std::function<void(std::ostream&)>& body) {
    const std::filesystem::path temporary = path.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        body(out);
        out.flush();
        if (!out) return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    return !error;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <bundle folder> <minor version> <micro version>\n",
                     argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const k27::lv2::Version version{std::atoi(argv[2]), std::atoi(argv[3])};
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "k27-lv2-ttl: cannot create %s: %s\n", argv[1],
                     error.message().c_str());
        return 1;
    }

    auto bank = std::make_unique<ProgramBank>();
    std::memcpy(bank->records, FactoryBank, sizeof bank->records);
    const k27::lv2::PortMap map;

    using namespace k27::lv2;
    const bool ok =
        writeFile(folder / "manifest.ttl", [&](std::ostream& o) { writeManifest(o, *bank); }) &&
        writeFile(folder / kDescriptionFile,
                  [&](std::ostream& o) { writeDescription(o, map, *bank, version); }) &&
        writeFile(folder / kPresetsFile, [&](std::ostream& o) { writePresets(o, map, *bank); });
    if (!ok) {
        std::fprintf(stderr, "k27-lv2-ttl: cannot write the bundle files in %s\n", argv[1]);
        return 1;
    }
    return 0;
}
