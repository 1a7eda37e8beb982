// One instance of the plug-in, driven through the dlopen plug-in host exactly as a DAW drives it:
// the entry point, the dispatcher and the record's process calls. Nothing of the engine is linked.
#pragma once

#include "host/plugin_host.h"

#include <string>
#include <vector>

namespace k27::render {

struct PluginIdentity {
    std::string effectName, vendor, product;
    int32_t uniqueId = 0;
    int32_t version = 0;
};

class PluginInstance {
  public:
    // Loads the module and checks that it is an effect with two outputs and one or two inputs.
    bool load(const std::string& path, std::string& error);

    // The host's start sequence: effOpen, then, while suspended, effSetSampleRate and
    // effSetBlockSize, then effMainsChanged(1) and effStartProcess.
    void start(double sampleRate, int32_t blockSize);
    // effStopProcess, effMainsChanged(0).
    void stop();

    // One block of planar stereo; a plug-in with a single input gets the left channel.
    // processReplacing where the plug-in offers it, else the accumulating call on zeroed outputs.
    void process(float* inL, float* inR, float* outL, float* outR, int32_t frames);

    PluginIdentity identity();
    int32_t numPrograms() const { return effect()->numPrograms; }
    int32_t numParams() const { return effect()->numParams; }
    int32_t uniqueId() const { return effect()->uniqueID; }
    int32_t version() const { return effect()->version; }

    std::vector<std::string> programNames();
    void setProgram(int32_t index) { host_.setProgram(index); }
    int32_t program() { return host_.getProgram(); }
    std::string programName() { return host_.getProgramName(); }
    void setProgramName(const std::string& name) { host_.setProgramName(name); }

    std::string paramName(int32_t i) { return host_.getParameterName(i); }
    std::string paramDisplay(int32_t i) { return host_.getParameterDisplay(i); }
    std::string paramLabel(int32_t i) { return host_.getParameterLabel(i); }
    void setParameter(int32_t i, float v) { host_.setParameter(i, v); }
    float getParameter(int32_t i) { return host_.getParameter(i); }

    // Where the plug-in kept its damaged default bank at start, or empty.
    std::string keptDefaultBank();

    PluginHost& host() { return host_; }

  private:
    AEffect* effect() const { return host_.effect(); }
    PluginHost host_;
    bool replacing_ = true;
    bool running_ = false;
};

} // namespace k27::render
