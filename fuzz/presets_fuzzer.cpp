// libFuzzer target: arbitrary bytes through the effect's real bank and program readers.
//
// One effect lives in a plug-in host whose file selector always picks the file holding the current
// input. Each input goes through the silent start-up read (loadFXB(0), from the default bank
// path), the user's bank load (loadFXB(2)) and the program load (loadFXP). Besides the
// sanitizers, every call must return one of its documented codes and leave the store valid:
// names in stored form, the current program's values within 0..1 in the store and the engine.
#include "host/plugin_host.h"
#include "plugin/vst_effect.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

k27::PluginHost* host = nullptr;
vst_effect* effect = nullptr;
std::string workDir;
std::string inputPath;

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "presets_fuzzer: %s\n", what);
        std::abort();
    }
}

void writeInput(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    check(file != nullptr, "cannot write the input file");
    if (size > 0) check(std::fwrite(data, 1, size, file) == size, "short write of the input file");
    std::fclose(file);
}

bool storedName(const char* name) {
    const size_t length = strnlen(name, kProgramNameSize);
    if (length < 2 || length >= size_t(kProgramNameSize)) return false;
    return name[1] == ' ' && (name[0] == ' ' || (name[0] >= '1' && name[0] <= '8'));
}

void checkCode(int32_t result, const char* operation) {
    // 0 done, -1 cannot open, -2 too short, -3 a check failed: nothing else may come out.
    if (result < -3 || result > 0) {
        std::fprintf(stderr, "presets_fuzzer: %s returned %d\n", operation, int(result));
        std::abort();
    }
    check(effect->notifyHost, "notifyHost left false");
}

// Every name in stored form; with `values`, the current program's values within 0..1 in the
// store and in the engine (a silent start-up read leaves them raw until the program is
// selected, as it should).
void checkStore(bool values) {
    {
        auto lock = effect->lockState();
        for (int32_t n = 0; n < kNumPrograms; ++n)
            check(storedName((*effect->programs)[n].name), "a stored name is not in stored form");
        if (!values) return;
        const int32_t current = effect->getProgram();
        for (int32_t p = 0; p < kNumParams; ++p) {
            const float stored = (*effect->programs)[current].values[p];
            check(stored >= 0.0f && stored <= 1.0f, "current program holds a value outside 0..1");
        }
    }
    effect->processReplacing(nullptr, nullptr, 0); // hands every change to the engine
    for (int32_t p = 0; p < kNumParams; ++p) {
        const float engine = effect->core.runningEngine()->params[p].normalized;
        check(engine >= 0.0f && engine <= 1.0f, "engine holds a value outside 0..1");
    }
}

void cleanUp() {
    delete host; // closes the effect
    host = nullptr;
    std::error_code ec;
    std::filesystem::remove_all(workDir, ec);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/k27-fuzz-XXXXXX";
    check(mkdtemp(pattern) != nullptr, "no temporary folder");
    workDir = pattern;
    inputPath = workDir + "/input";
    setenv("XDG_CONFIG_HOME", workDir.c_str(), 1); // the default bank lives in here too

    host = new k27::PluginHost;
    host->setCanDo("openFileSelector", 1);
    host->setFileSelector([](VstFileSelect* select) {
        std::snprintf(select->returnPath, size_t(select->sizeReturnPath), "%s", inputPath.c_str());
        return true;
    });
    check(host->loadEntry(&createEffectInstance), "the effect could not be built");
    effect = static_cast<vst_effect*>(host->effect()->object);
    // A low rate keeps the delay buffers, which every program change clears, small.
    host->setSampleRate(1000.0f);
    host->resume();
    std::atexit(cleanUp);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    host->clearRequests(); // the host's request log would otherwise grow with every input
    writeInput(effect->defaultBankPath, data, size);
    checkCode(effect->loadFXB(0), "loadFXB(0)");
    checkStore(false);
    effect->setProgram((effect->getProgram() + 1) % kNumPrograms);
    checkStore(true);

    writeInput(inputPath, data, size);
    checkCode(effect->loadFXB(2), "loadFXB(2)");
    checkStore(true);
    checkCode(effect->loadFXP(), "loadFXP");
    checkStore(true);
    return 0;
}
