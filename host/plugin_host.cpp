/*
 * Hosts one plug-in per PluginHost through the VST-style AEffect interface. load resolves an entry
 * point with dlopen and dlsym and hands it to loadEntry, which calls it with the static callback
 * and stores the returned record in a process-wide registry keyed by that record. The static
 * callback uses the registry to route each plug-in request to the right host's answer method,
 * which logs the request under a mutex and replies from the host's settings. Host-side wrappers
 * forward through dispatch and return 0 or empty text when nothing is loaded. close must run
 * before the record is dropped: it sends effClose and only then unregisters.
 */
#include "host/plugin_host.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace k27 {
namespace {

// The callback has no user pointer: route by the AEffect pointer.
std::mutex registryMutex;
// Callers hold registryMutex. The map lives in a function-local static, so it exists before any
// host registers, whenever that happens.
std::unordered_map<const AEffect*, PluginHost*>& registry() {
    static std::unordered_map<const AEffect*, PluginHost*> map;
    return map;
}

// The host that is running a plug-in's entry point on this thread. The plug-in calls back with
// a null effect from the entry point and with its own (not yet known) record from its
// constructor.
thread_local PluginHost* loadingHost = nullptr;
// Set while this thread is inside an audio call, for audioMasterGetCurrentProcessLevel.
thread_local bool inAudioCall = false;

// The size of every text buffer this file hands to the plug-in. The last byte is forced to zero
// after the call.
constexpr size_t kStringBuffer = 512;

// The destination must hold limit + 1 bytes. With a limit of 63 and a 100-character text,
// characters 0..62 are copied and a zero goes to byte 63. A null destination is skipped without
// writing.
void copyOut(void* ptr, const std::string& text, size_t limit) {
    if (!ptr) return;
    const size_t n = std::min(text.size(), limit);
    std::memcpy(ptr, text.data(), n);
    static_cast<char*>(ptr)[n] = '\0';
}

// Sets the per-thread flag while a process call runs, so audioMasterGetCurrentProcessLevel answers
// realtime on that thread. The destructor clears it even if the call exits early.
struct AudioCallScope {
    AudioCallScope() { inAudioCall = true; }
    ~AudioCallScope() { inAudioCall = false; }
};

} // namespace

PluginHost::PluginHost() = default;

PluginHost::~PluginHost() {
    // Only a loaded record is closed, which also removes it from the registry.
    if (effect_) close();
    // The module stays loaded for the rest of the process, as in hosts that cache their
    // plug-ins. Unloading it would also unload system libraries it brought in (pixman allocates
    // tables when loaded) and turn their caches into leak reports without a readable stack.
}

void PluginHost::setCanDo(const std::string& capability, intptr_t answer) {
    canDo_[capability] = answer;
}

bool PluginHost::load(const std::string& modulePath) {
    error_.clear();
    if (effect_) {
        error_ = "a plug-in is already loaded in this host";
        return false;
    }
    // RTLD_NOW makes unresolved symbols fail here rather than on first use. RTLD_LOCAL keeps the
    // module's symbols from resolving other modules' references.
    module_ = dlopen(modulePath.c_str(), RTLD_LOCAL | RTLD_NOW);
    if (!module_) {
        const char* why = dlerror();
        error_ = "cannot load " + modulePath + ": " + (why ? why : "unknown dlopen error");
        return false;
    }
    // VSTPluginMain is preferred. main is tried only when it is absent.
    auto entry = reinterpret_cast<VstPluginMainProc>(dlsym(module_, "VSTPluginMain"));
    if (!entry) entry = reinterpret_cast<VstPluginMainProc>(dlsym(module_, "main"));
    if (!entry) {
        error_ = modulePath + " exports neither VSTPluginMain nor main";
        return false;
    }
    return loadEntry(entry, modulePath);
}

bool PluginHost::loadEntry(VstPluginMainProc entry, const std::string& modulePath) {
    error_.clear();
    if (effect_) {
        error_ = "a plug-in is already loaded in this host";
        return false;
    }
    if (!entry) {
        error_ = "no entry point for " + modulePath;
        return false;
    }
    // The previous loading host is restored afterwards, so an entry point that loads through
    // another host on this thread does not leave callbacks routed to the wrong one.
    PluginHost* outer = loadingHost;
    loadingHost = this;
    AEffect* effect = entry(&PluginHost::callback);
    loadingHost = outer;

    if (!effect) {
        error_ = "the entry point of " + modulePath + " returned null (no plug-in instance)";
        return false;
    }
    // A record without the magic is neither stored nor registered, so this host stays unloaded.
    if (effect->magic != kEffectMagic) {
        error_ = modulePath + " returned a record without the 'VstP' magic";
        return false;
    }
    effect_ = effect;
    // Until this point the plug-in's callbacks reach this host only through loadingHost.
    std::lock_guard lock(registryMutex);
    registry()[effect_] = this;
    return true;
}

void PluginHost::unregister() {
    std::lock_guard lock(registryMutex);
    registry().erase(effect_);
}

// With nothing loaded this returns 0, the same as an opcode the plug-in ignores.
intptr_t PluginHost::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    if (!effect_) return 0;
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

intptr_t PluginHost::close() {
    if (!effect_) return 0;
    // effClose is sent while the record is still registered, so requests the plug-in makes while
    // closing still reach this host.
    const intptr_t result = effect_->dispatcher(effect_, effClose, 0, 0, nullptr, 0.0f);
    unregister();
    effect_ = nullptr;
    return result;
}

// The rate is stored before dispatching, so a plug-in that asks for it during effSetSampleRate
// already sees the new value.
intptr_t PluginHost::setSampleRate(float rate) {
    sampleRate_ = rate;
    return dispatch(effSetSampleRate, 0, 0, nullptr, rate);
}

intptr_t PluginHost::setBlockSize(int32_t frames) {
    blockSize_ = frames;
    return dispatch(effSetBlockSize, 0, frames);
}

void PluginHost::processReplacing(float** inputs, float** outputs, int32_t frames) {
    if (!effect_ || !effect_->processReplacing) return;
    AudioCallScope scope;
    effect_->processReplacing(effect_, inputs, outputs, frames);
}

void PluginHost::process(float** inputs, float** outputs, int32_t frames) {
    if (!effect_ || !effect_->process) return;
    AudioCallScope scope;
    effect_->process(effect_, inputs, outputs, frames);
}

void PluginHost::setParameter(int32_t index, float value) {
    if (effect_) effect_->setParameter(effect_, index, value);
}

float PluginHost::getParameter(int32_t index) {
    return effect_ ? effect_->getParameter(effect_, index) : 0.0f;
}

std::string PluginHost::stringRequest(int32_t opcode, int32_t index) {
    char buffer[kStringBuffer] = {};
    dispatch(opcode, index, 0, buffer);
    // Forces a terminator in case the plug-in filled all 512 bytes.
    buffer[kStringBuffer - 1] = '\0';
    return buffer;
}

std::string PluginHost::getParameterName(int32_t index) {
    return stringRequest(effGetParamName, index);
}
std::string PluginHost::getParameterLabel(int32_t index) {
    return stringRequest(effGetParamLabel, index);
}
std::string PluginHost::getParameterDisplay(int32_t index) {
    return stringRequest(effGetParamDisplay, index);
}
std::string PluginHost::getProgramName() {
    return stringRequest(effGetProgramName, 0);
}
std::string PluginHost::getVendorString() {
    return stringRequest(effGetVendorString, 0);
}
std::string PluginHost::getProductString() {
    return stringRequest(effGetProductString, 0);
}
std::string PluginHost::getEffectName() {
    return stringRequest(effGetEffectName, 0);
}

void PluginHost::setProgramName(const std::string& name) {
    dispatch(effSetProgramName, 0, 0, const_cast<char*>(name.c_str()));
}

std::optional<std::string> PluginHost::getProgramNameIndexed(int32_t index, intptr_t category) {
    char buffer[kStringBuffer] = {};
    // A zero answer from the plug-in yields nullopt, which keeps an unknown index apart from an
    // empty name.
    if (!dispatch(effGetProgramNameIndexed, index, category, buffer)) return std::nullopt;
    buffer[kStringBuffer - 1] = '\0';
    return std::string(buffer);
}

intptr_t PluginHost::canDo(const std::string& capability) {
    return dispatch(effCanDo, 0, 0, const_cast<char*>(capability.c_str()));
}

std::optional<ERect> PluginHost::getRect() {
    ERect* rect = nullptr;
    // The plug-in writes a pointer to its own rect into rect. The rect is copied out, and a zero
    // answer or a null pointer yields nullopt.
    if (!dispatch(effEditGetRect, 0, 0, &rect) || !rect) return std::nullopt;
    return *rect;
}

intptr_t PluginHost::editOpen(uintptr_t parentWindow, void* display) {
    // The display travels in value and the parent window in ptr.
    return dispatch(effEditOpen, 0, reinterpret_cast<intptr_t>(display),
                    reinterpret_cast<void*>(parentWindow));
}

// Returns a copy taken under the lock, so the caller can read it while the plug-in keeps logging
// from other threads.
std::vector<HostRequest> PluginHost::requests() const {
    std::lock_guard lock(logMutex_);
    return log_;
}

std::vector<int32_t> PluginHost::requestOpcodes() const {
    std::lock_guard lock(logMutex_);
    std::vector<int32_t> opcodes;
    opcodes.reserve(log_.size());
    for (const HostRequest& r : log_)
        opcodes.push_back(r.opcode);
    return opcodes;
}

size_t PluginHost::countRequests(int32_t opcode) const {
    std::lock_guard lock(logMutex_);
    return static_cast<size_t>(std::count_if(
        log_.begin(), log_.end(), [opcode](const HostRequest& r) { return r.opcode == opcode; }));
}

void PluginHost::clearRequests() {
    std::lock_guard lock(logMutex_);
    log_.clear();
}

intptr_t PluginHost::callback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                              void* ptr, float opt) {
    PluginHost* host = nullptr;
    // A null record skips the registry lookup. This happens when the entry point calls back before
    // any record exists.
    if (effect) {
        std::lock_guard lock(registryMutex);
        auto found = registry().find(effect);
        if (found != registry().end()) host = found->second;
    }
    // During loadEntry, calls with a null or not yet registered record fall back to the host
    // running the entry point on this thread.
    if (!host) host = loadingHost;
    if (!host) {
        // A record we never handed out, outside any load: answer like a host that knows
        // nothing, except the version question every plug-in asks first.
        return opcode == audioMasterVersion ? 2400 : 0;
    }
    return host->answer(opcode, index, value, ptr, opt);
}

intptr_t PluginHost::answer(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    // Every request is logged before it is answered, unknown opcodes included. Only canDo and
    // file-selector requests keep a text.
    HostRequest request{opcode, index, value, opt, {}};
    if (opcode == audioMasterCanDo && ptr) request.text = static_cast<const char*>(ptr);
    if ((opcode == audioMasterOpenFileSelector || opcode == audioMasterCloseFileSelector) && ptr)
        request.text = static_cast<const VstFileSelect*>(ptr)->title;
    {
        std::lock_guard lock(logMutex_);
        log_.push_back(request);
    }

    switch (opcode) {
    case audioMasterVersion:
        return hostVersion_;
    case audioMasterCurrentId:
        return 0;
    case audioMasterGetSampleRate:
        // The rate is truncated to an integer: 44100.7 is answered as 44100.
        return static_cast<intptr_t>(sampleRate_.load());
    case audioMasterGetBlockSize:
        return blockSize_.load();
    case audioMasterGetCurrentProcessLevel:
        return inAudioCall ? intptr_t{kVstProcessLevelRealtime} : processLevel_;
    case audioMasterGetVendorString:
        copyOut(ptr, vendor_, kVstMaxVendorStrLen);
        // Success is reported only when there was a buffer to fill.
        return ptr ? 1 : 0;
    case audioMasterGetProductString:
        copyOut(ptr, product_, kVstMaxProductStrLen);
        return ptr ? 1 : 0;
    case audioMasterGetVendorVersion:
        return vendorVersion_;
    case audioMasterCanDo: {
        if (!ptr) return 0;
        // Capabilities not set through setCanDo are answered 0.
        auto found = canDo_.find(static_cast<const char*>(ptr));
        return found == canDo_.end() ? 0 : found->second;
    }
    case audioMasterGetLanguage:
        return 1; // English
    case audioMasterGetAutomationState:
        return 1; // off
    case audioMasterOpenFileSelector:
        if (!ptr || !fileSelector_) return 0;
        // Without an installed selector the request fails with 0. Otherwise the selector fills the
        // request and its boolean result becomes 1 or 0.
        return fileSelector_(static_cast<VstFileSelect*>(ptr)) ? 1 : 0;
    case audioMasterCloseFileSelector:
        return 1;
    case audioMasterSizeWindow:
        // Succeeds only when a sizer is installed and it accepts the size.
        return windowSizer_ && windowSizer_(index, static_cast<int32_t>(value)) ? 1 : 0;
    // These are acknowledged with 1 and change nothing in the host.
    case audioMasterIOChanged:
    case audioMasterUpdateDisplay:
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
    case audioMasterWantMidi:
        return 1;
    // Automation requests are logged but answered 0, as are all unlisted opcodes.
    case audioMasterAutomate:
    default:
        return 0;
    }
}

} // namespace k27
