/*
 * Wraps a PluginHost for one loaded effect. load checks the module path and the effect's channel
 * shape, start and stop run the host's activation and deactivation calls, and process hands planar
 * stereo blocks to whichever audio call the effect offers. The remaining methods read identity,
 * program names and a vendor-specific bank path through the host.
 */
#include "tools/render/plugin_instance.h"

#include "presets/default_bank.h"

#include <cstring>
#include <sys/stat.h>

namespace k27::render {

bool PluginInstance::load(const std::string& path, std::string& error) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        error = "is a folder, not a plug-in module";
        return false;
    }
    if (!host_.load(path)) {
        error = host_.lastError().empty() ? "cannot be loaded" : host_.lastError();
        return false;
    }
    const AEffect* e = effect();
    // Rejects anything but two outputs with one or two inputs; the error names the counts found.
    if (e->numOutputs != 2 || e->numInputs < 1 || e->numInputs > 2) {
        error = "is not a stereo effect (" + std::to_string(e->numInputs) + " inputs, " +
                std::to_string(e->numOutputs) + " outputs)";
        return false;
    }
    if (!e->processReplacing && !e->process) {
        error = "offers no audio call";
        return false;
    }
    // The replacing call is used only when the effect both sets the flag and provides the
    // function; otherwise process falls back to the accumulating call.
    replacing_ = (e->flags & effFlagsCanReplacing) && e->processReplacing;
    return true;
}

void PluginInstance::start(double sampleRate, int32_t blockSize) {
    host_.open();
    host_.setSampleRate(float(sampleRate));
    host_.setBlockSize(blockSize);
    host_.resume();
    host_.startProcess();
    running_ = true;
}

void PluginInstance::stop() {
    // The guard means a stop without a start, or a second stop, sends no calls.
    if (!running_) return;
    host_.stopProcess();
    host_.suspend();
    running_ = false;
}

void PluginInstance::process(float* inL, float* inR, float* outL, float* outR, int32_t frames) {
    float* inputs[2] = {inL, inR};
    float* outputs[2] = {outL, outR};
    if (replacing_) {
        host_.processReplacing(inputs, outputs, frames);
    } else {
        // The accumulating call adds into the outputs, so they are zeroed first to get this
        // block's output alone.
        std::memset(outL, 0, sizeof(float) * size_t(frames));
        std::memset(outR, 0, sizeof(float) * size_t(frames));
        host_.process(inputs, outputs, frames);
    }
}

PluginIdentity PluginInstance::identity() {
    PluginIdentity id;
    id.effectName = host_.getEffectName();
    id.vendor = host_.getVendorString();
    id.product = host_.getProductString();
    id.uniqueId = effect()->uniqueID;
    id.version = effect()->version;
    return id;
}

std::vector<std::string> PluginInstance::programNames() {
    std::vector<std::string> names;
    const int32_t n = numPrograms();
    names.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i)
        names.push_back(host_.getProgramNameIndexed(i).value_or(""));
    return names;
}

std::string PluginInstance::keptDefaultBank() {
    char path[4096] = {};
    // The zeroed buffer and the size one below its length leave room for a terminator; any reply
    // other than 1 means no path and gives an empty string.
    if (host_.dispatch(effVendorSpecific, k27::presets::kKeptBankRequest, sizeof path - 1, path) !=
        1)
        return {};
    return path;
}

} // namespace k27::render
