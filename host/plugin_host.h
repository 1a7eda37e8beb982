// PluginHost: loads a VST 2 plug-in module the way a Linux DAW does and drives it.
//
// Used by the tests, the renderer, the editor host and the benchmarks. One PluginHost is one host
// slot holding one plug-in instance; any number of PluginHosts may exist at once, for the same
// module or for different ones.
//
//   k27::PluginHost host;
//   host.setCanDo("openFileSelector", 1);             // answers are configured before load()
//   if (!host.load("/path/K27.so")) die(host.lastError());
//   host.open(); host.setSampleRate(48000); host.setBlockSize(512);
//   host.resume(); host.startProcess();
//   host.processReplacing(in, out, 512);
//   host.stopProcess(); host.suspend(); host.close();  // the destructor closes too
//
// Loading: dlopen(RTLD_LOCAL | RTLD_NOW), then the entry symbol "VSTPluginMain", else "main".
// The host callback answers like a real host (see the setters) and records every request it
// receives, in order, so that tests can assert sequences such as audioMasterIOChanged followed
// by audioMasterUpdateDisplay. The callback has no user pointer, so requests are routed by the
// AEffect pointer; requests made before the host knows that pointer (from the entry point, where
// the effect pointer is null, or from the plug-in's constructor) go to the PluginHost that is
// loading on the calling thread.
//
// Threads: the callback and the request log are safe to use from several threads (the log takes
// a mutex). The typed helpers call straight into the plug-in on the calling thread.
#pragma once

#include "vst/aeffect.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace k27 {

// One request the plug-in made to the host.
struct HostRequest {
    int32_t opcode = 0;
    int32_t index = 0;
    intptr_t value = 0;
    float opt = 0.0f;
    // For audioMasterCanDo: the capability asked; for audioMasterOpenFileSelector and
    // audioMasterCloseFileSelector: the selector's title. Empty otherwise.
    std::string text;
    bool operator==(const HostRequest&) const = default;
};

class PluginHost {
  public:
    // Called for audioMasterOpenFileSelector; return true after filling the record's returnPath
    // (the plug-in's buffer of sizeReturnPath bytes), false to cancel.
    using FileSelector = std::function<bool(VstFileSelect*)>;
    // Called for audioMasterSizeWindow (width, height); true when the window took the size.
    using WindowSizer = std::function<bool(int32_t, int32_t)>;

    PluginHost();
    // Closes the instance (effClose) if still open. The module stays loaded (never dlclose'd):
    // loading the same path again is cheap and system-library caches stay reachable.
    ~PluginHost();
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    // ---- host answers: set before load() to affect what the plug-in sees at construction ----
    void setHostVersion(intptr_t version) { hostVersion_ = version; }       // default 2400
    void setHostVendor(std::string vendor) { vendor_ = std::move(vendor); } // default "K27 Labs"
    void setHostProduct(std::string product) { product_ = std::move(product); } // "K27 Test Host"
    void setHostVendorVersion(intptr_t v) { vendorVersion_ = v; }               // default 1
    // Answer for audioMasterCanDo(text): 1 yes, -1 no, 0 don't know (the default).
    void setCanDo(const std::string& capability, intptr_t answer);
    void setFileSelector(FileSelector selector) { fileSelector_ = std::move(selector); }
    void setWindowSizer(WindowSizer sizer) { windowSizer_ = std::move(sizer); }
    // Answer to audioMasterGetCurrentProcessLevel outside the audio calls (default 1, user
    // thread); during process()/processReplacing() on the calling thread the answer is 2.
    void setProcessLevel(intptr_t level) { processLevel_ = level; }

    // ---- loading ----
    // Loads the module and calls its entry point. False on failure; lastError() says why
    // (dlopen message, missing entry symbol, entry point returned null, bad magic).
    bool load(const std::string& modulePath);
    // Runs an entry point that is linked into this program (no module loaded); for tests of a
    // plug-in library linked in directly. Same callback and errors as load().
    bool loadEntry(VstPluginMainProc entry, const std::string& name = "linked entry point");
    const std::string& lastError() const { return error_; }
    AEffect* effect() const { return effect_; }
    bool loaded() const { return effect_ != nullptr; }

    // ---- dispatcher ----
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f);
    intptr_t open() { return dispatch(effOpen); }
    // effClose: the plug-in deletes itself; effect() is null afterwards. Returns its answer.
    intptr_t close();
    // Both also set what the host answers to audioMasterGetSampleRate / GetBlockSize.
    intptr_t setSampleRate(float rate);
    intptr_t setBlockSize(int32_t frames);
    intptr_t resume() { return dispatch(effMainsChanged, 0, 1); }
    intptr_t suspend() { return dispatch(effMainsChanged, 0, 0); }
    intptr_t startProcess() { return dispatch(effStartProcess); }
    intptr_t stopProcess() { return dispatch(effStopProcess); }

    // ---- audio, through the record's function pointers ----
    void processReplacing(float** inputs, float** outputs, int32_t frames);
    void process(float** inputs, float** outputs, int32_t frames); // accumulating

    // ---- parameters ----
    void setParameter(int32_t index, float value);
    float getParameter(int32_t index);
    // The strings are read through large zeroed buffers (512 bytes), as hosts do.
    std::string getParameterName(int32_t index);
    std::string getParameterLabel(int32_t index);
    std::string getParameterDisplay(int32_t index);

    // ---- programs ----
    intptr_t setProgram(int32_t program) { return dispatch(effSetProgram, 0, program); }
    int32_t getProgram() { return static_cast<int32_t>(dispatch(effGetProgram)); }
    std::string getProgramName();
    void setProgramName(const std::string& name);
    // nullopt when the plug-in answers 0. category goes in `value` (hosts commonly send -1).
    std::optional<std::string> getProgramNameIndexed(int32_t index, intptr_t category = -1);

    // ---- identity and capabilities ----
    intptr_t canDo(const std::string& capability);
    std::string getVendorString();
    std::string getProductString();
    std::string getEffectName();

    // ---- editor ----
    std::optional<ERect> getRect(); // nullopt when the plug-in answers 0 or leaves no rect
    intptr_t editOpen(uintptr_t parentWindow, void* display = nullptr);
    intptr_t editIdle() { return dispatch(effEditIdle); }
    intptr_t editClose() { return dispatch(effEditClose); }

    // ---- the request log ----
    std::vector<HostRequest> requests() const;
    std::vector<int32_t> requestOpcodes() const; // just the opcodes, in order
    size_t countRequests(int32_t opcode) const;
    void clearRequests();

  private:
    static intptr_t callback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                             void* ptr, float opt);
    intptr_t answer(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
    std::string stringRequest(int32_t opcode, int32_t index);
    void unregister();

    void* module_ = nullptr;
    AEffect* effect_ = nullptr;
    std::string error_;

    intptr_t hostVersion_ = 2400;
    std::string vendor_ = "K27 Labs";
    std::string product_ = "K27 Test Host";
    intptr_t vendorVersion_ = 1;
    std::map<std::string, intptr_t> canDo_;
    FileSelector fileSelector_;
    WindowSizer windowSizer_;
    intptr_t processLevel_ = kVstProcessLevelUser;
    std::atomic<float> sampleRate_{44100.0f};
    std::atomic<int32_t> blockSize_{1024};

    mutable std::mutex logMutex_;
    std::vector<HostRequest> log_;
};

} // namespace k27
