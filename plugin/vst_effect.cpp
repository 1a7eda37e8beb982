/*
 * Adapts the format-neutral reverb core to a VST 2 host. The constructor fills the bank and builds
 * the engine, then selects program 0. Calls that read or change the program store hold a
 * StateLock. The lock's depth counter makes only the outermost release pass the collected notices
 * to the editor, after the core lock is freed. Host notifications and automation reports go out
 * after the lock ends. Values that change without the host setting them are found by comparing
 * snapshots; changes seen on the audio thread wait for the next effEditIdle.
 */
#include "plugin/vst_effect.h"

#include "config_folder.h"
#include "debug_trace.h"
#include "editor/reverb_gui.h"
#include "core/factory_bank.h"
#include "presets/default_bank.h"
#include "presets/fx_files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace {

constexpr int32_t kUniqueId = K27_FOURCC('W', 'q', '5', 'k');
constexpr const char* kEffectName = "K27";
constexpr const char* kVendor = "Brackwater Labs";
constexpr const char* kProduct = "K27 Reverb";
constexpr int32_t kVendorVersion = 777;

// The host's capability questions and our answers, compared in this order.
struct CapabilityAnswer {
    const char* text;
    int32_t answer;
};
// canDo walks this table in order and returns the first exact match: 1 for yes, -1 for no, 0 for
// don't know.
constexpr CapabilityAnswer kCapabilities[] = {
    {"plugAsChannelInsert", 1},
    {"plugAsSend", 1},
    {"mixDryWet", 1},
    {"conformsToWindowRules", 1},
    {"receiveVstEvents", 1},
    {"receiveVstMidiEvent", 1},
    {"sendVstEvents", -1},
    {"sendVstMidiEvent", -1},
    {"sendVstTimeInfo", -1},
    {"receiveVstTimeInfo", -1},
    {"midiProgramNames", -1},
    {"bypass", -1},
    {"2in4out", -1},
    {"4in2out", -1},
    {"4in4out", -1},
    {"4in8out", -1},
    {"8in4out", -1},
    {"8in8out", -1},
    {"noRealTime", 0},
    {"multipass", 0},
    {"metapass", 0},
    {"offline", 0},
    {"1in1out", 0},
    {"1in2out", 0},
    {"2in1out", 0},
    {"2in2out", 0},
    {"CanBypass", -1},
};

// Copies at most size - 1 characters and always terminates.
void copyText(char* dest, const char* source, size_t size) {
    // The size must be at least 1. With size 24 and a 30-character source, 23 characters are
    // copied and dest[23] ends the string.
    const size_t length = strnlen(source, size - 1);
    std::memcpy(dest, source, length);
    dest[length] = '\0';
}

// "3 Hall" and "  Hall" match, "Hall" does not; an empty name fails the first tests, so name[1] is
// never read.
bool isFavouritePrefix(const char* name) {
    return (name[0] >= '1' && name[0] <= '8' && name[1] == ' ') ||
           (name[0] == ' ' && name[1] == ' ');
}

} // namespace

AEffect* createEffectInstance(audioMasterCallback audioMaster) {
    if (!audioMaster) return nullptr;
    if (audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
    auto* effect = new (std::nothrow) vst_effect(audioMaster);
    if (!effect) return nullptr;
    // The constructor returns early without setting programs when the core has no bank, and such
    // an object is discarded here.
    if (!effect->programs) {
        delete effect;
        return nullptr;
    }
    return effect->getAeffect();
}

// The order matters: programs must point at the core's bank before the factory copy, and factory
// programs come before the default bank so it has something to fall back on. The engine and editor
// must exist before setProgram(0), whose lock release tells the editor.
vst_effect::vst_effect(audioMasterCallback audioMaster)
    : AudioEffectX(audioMaster, kNumPrograms, kNumParams) {
    // 1. identity and channels
    setNumInputs(2);
    setNumOutputs(2);
    canMono(true);
    canProcessReplacing(true);
    programsAreChunks(true);
    wantEvents(1);
    setUniqueID(kUniqueId);

    // 2. the bank, zeroed
    if (!core.ok()) return; // createEffectInstance gives up on this object
    programs = &core.bank();
    notifyHost = true;

    // 3., 4. where the default bank lives, and whether the host's file selector may be used
    buildDefaultBankPath(defaultBankPath);
    // Also decides canDo's answer to "LiveWithoutToolbar".
    hostCanFileSelect = checkHostFileSelector();

    // 5. factory programs
    std::memcpy(programs->records, FactoryBank, sizeof programs->records);

    // 6. the default bank (written from the factory programs when missing, kept aside and
    // written anew when damaged)
    loadDefaultBankAtStart();

    // 7. engine for the sample rate known now
    setup();

    // 8. the editor (it attaches itself as this effect's editor)
    guiEditor = new (std::nothrow) reverb_gui(editorLink, this);

    // 9. program 0, which also tells the host
    setProgram(0);
}

// The editor attaches itself to the effect, and the base deletes it after this destructor.
static_assert(std::is_base_of_v<AEffEditor, cegui>, "the editor must be an AEffEditor");

// After teardown nulls programs, any later locked call returns early and the final release tells
// the editor nothing.
vst_effect::~vst_effect() {
    teardown();
}

// ---------------------------------------------------------------------------------------------
// the state lock, and what the editor hears when it ends

vst_effect::StateLock::StateLock(vst_effect& effect)
    : owner(&effect), held(std::in_place, effect.core.lock()) {
    // Counted only after the core lock is held, so lockDepth is always guarded by it.
    ++owner->lockDepth;
}

vst_effect::StateLock::StateLock(StateLock&& other) noexcept
    : owner(other.owner), held(std::move(other.held)) {
    // The moved-from lock gives up its owner, so only one destructor releases and notifies.
    other.owner = nullptr;
}

vst_effect::StateLock::~StateLock() {
    if (owner) owner->releaseAndNotify(held);
}

// Nested locks just drop their hold. For example, setProgram sets 22 parameter bits and a program
// index, so the editor gets 22 parameterChanged calls, then programChanged. The uint32_t masks
// need kNumParams of at most 32.
void vst_effect::releaseAndNotify(std::optional<k27::ReverbCore::Lock>& held) {
    if (--lockDepth > 0) {
        held.reset();
        return;
    }
    // Taken and cleared under the lock, so anything the editor changes while being told forms a
    // new batch.
    const EditorNotices news = std::exchange(notices, EditorNotices{});
    k27::EditorView* view = guiEditor;
    // The notices are dropped even when there is no editor or the bank is gone.
    if (view == nullptr || programs == nullptr) {
        held.reset();
        return;
    }
    // Everything the editor is told is read here, under the lock, so it never asks back.
    float normalized[kNumParams];
    float display[kNumParams];
    for (int32_t i = 0; i < kNumParams; ++i) {
        if (!(news.parameters & (1u << i))) continue;
        normalized[i] = core.parameter(i);
        display[i] = core.params()[i].display;
    }
    char name[kProgramNameSize] = {};
    // One rename can be named by its index; with two or more the editor reloads the whole bank
    // instead.
    if (news.renames == 1) copyText(name, (*programs)[news.renamed].name, kProgramNameSize);
    // Released before any editor call, so the editor may call back into the effect and take the
    // lock again.
    held.reset();

    for (int32_t i = 0; i < kNumParams; ++i)
        if (news.parameters & (1u << i)) view->parameterChanged(i, normalized[i], display[i]);
    // bankChanged covers a program change too, so nothing else follows it.
    if (news.bank || news.renames > 1) {
        view->bankChanged();
        return;
    }
    if (news.program >= 0) view->programChanged(news.program);
    if (news.renames == 1) view->programRenamed(news.renamed, name);
}

// ---------------------------------------------------------------------------------------------
// set-up and teardown

bool vst_effect::validSampleRate(float rate) {
    // NaN and infinities fail isfinite; zero and negative rates fail the lower bound.
    return std::isfinite(rate) && rate >= kMinSampleRate && rate <= kMaxSampleRate;
}

void vst_effect::setup() {
    if (!core.rebuild(getSampleRate())) {
        debugTrace("vst_effect::setup() no memory for an engine", getSampleRate());
        return;
    }
    // Counts successful rebuilds only.
    ++setup_count;
    debugTrace("vst_effect::setup_count", static_cast<int32_t>(setup_count));
    if (!core.engineReady())
        debugTrace("vst_effect::setup() delay buffer missing, dry pass-through",
                   static_cast<int32_t>(setup_count));
}

void vst_effect::teardown() {
    auto lock = lockState();
    // Under the lock, so a locked call already running finishes before programs becomes null.
    programs = nullptr;
}

void vst_effect::rebuildLocked() {
    setup();
    // The new engine gets the current program's stored values again.
    applyProgramLocked(curProgram);
}

void vst_effect::setSampleRate(float rate) {
    if (!validSampleRate(rate)) {
        debugTrace("vst_effect::setSampleRate() rate ignored", rate);
        return;
    }
    auto lock = lockState();
    // Only records the rate; the engine is rebuilt in resume or setBlockSizeAndSampleRate.
    AudioEffectX::setSampleRate(rate);
}

void vst_effect::setBlockSizeAndSampleRate(int32_t newBlockSize, float rate) {
    bool rebuilt = false;
    {
        auto lock = lockState();
        // The block size is recorded even when the rate is then rejected.
        blockSize = newBlockSize;
        if (!validSampleRate(rate)) {
            debugTrace("vst_effect::setBlockSizeAndSampleRate() rate ignored", rate);
            return;
        }
        sampleRate = rate;
        // An exact comparison: 44100 to 48000 rebuilds, while the same rate again does nothing.
        if (sampleRate != core.engineRate()) {
            rebuildLocked();
            rebuilt = true;
        }
    }
    // After the lock has ended, so host callbacks never run under it.
    if (rebuilt) notifyHostOfChange();
}

void vst_effect::suspend() {}

// Hosts announce a new rate with effSetSampleRate while suspended and then resume; rebuilding
// only in setBlockSizeAndSampleRate would leave most hosts running at the old rate.
void vst_effect::resume() {
    bool rebuilt = false;
    {
        auto lock = lockState();
        if (sampleRate != core.engineRate()) {
            rebuildLocked();
            rebuilt = true;
        }
    }
    if (rebuilt) notifyHostOfChange();
}

// ---------------------------------------------------------------------------------------------
// parameters

void vst_effect::setParameter(int32_t index, float value) {
    // Out-of-range indices go to the editor unclipped and without the lock.
    if (index < 0 || index >= kNumParams) {
        // Editor commands may open file selectors and read files: never under the lock.
        if (guiEditor) static_cast<k27::EditorView*>(guiEditor)->command(index, value, 0);
        return;
    }

    // For example, 1.5 becomes 1 and -0.2 becomes 0; NaN also becomes 0, because NaN >= 0 is
    // false.
    if (value > 1.0f) {
        debugTrace("setParameter() value clip to 1.f", value);
        value = 1.0f;
    } else if (!(value >= 0.0f)) { // below 0, or NaN
        debugTrace("setParameter() value clip to 0.f", value);
        value = 0.0f;
    }

    auto lock = lockState();
    if (!programs) return;
    core.setParameter(index, value);
    // Collected until the outermost lock ends. applyProgramLocked calls this while already holding
    // the lock, which works only because the lock nests.
    notices.parameters |= 1u << index;
}

// Any thread, at once: hosts ask from their audio thread too.
float vst_effect::getParameter(int32_t index) {
    // Reads without the lock; returns 0 once teardown has nulled programs.
    return programs ? core.parameter(index) : 0.0f;
}

void vst_effect::getParameterLabel(int32_t index, char* label) {
    if (index < 0 || index >= kNumParams || !label) return;
    auto lock = lockState();
    std::strcpy(label, core.params()[index].label);
}

void vst_effect::getParameterDisplay(int32_t index, char* text) {
    if (index < 0 || index >= kNumParams || !text) return;
    auto lock = lockState();
    // The display text follows the values, so it is read under the lock.
    std::strcpy(text, core.params()[index].text);
}

void vst_effect::getParameterName(int32_t index, char* text) {
    if (index < 0 || index >= kNumParams || !text) return;
    std::strcpy(text, core.params()[index].name); // names never change
}

// ---------------------------------------------------------------------------------------------
// audio

// The audio thread: no lock, no waiting (the core hands changes over at the block's start).
void vst_effect::renderBlock(float** inputs, float** outputs, int32_t sampleFrames,
                             bool replacing) {
    // Stored only when the thread changes. reportChanges compares against this id to decide
    // whether to defer its reports.
    if (audioThread.load(std::memory_order_relaxed) != std::this_thread::get_id())
        audioThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    core.process(inputs, outputs, sampleFrames, replacing);
}

void vst_effect::process(float** inputs, float** outputs, int32_t sampleFrames) {
    renderBlock(inputs, outputs, sampleFrames, false);
}

void vst_effect::processReplacing(float** inputs, float** outputs, int32_t sampleFrames) {
    renderBlock(inputs, outputs, sampleFrames, true);
}

// ---------------------------------------------------------------------------------------------
// programs

int32_t vst_effect::getProgram() {
    auto lock = lockState();
    return curProgram;
}

// The caller holds the lock with programs non-null and a clamped index. Values go through
// setParameter, so they are clipped and marked for the editor.
void vst_effect::applyProgramLocked(int32_t program) {
    curProgram = program;
    core.selectProgram(program);
    for (int32_t i = 0; i < kNumParams; ++i)
        setParameter(i, (*programs)[program].values[i]);
    notices.program = program;
}

void vst_effect::notifyHostOfChange() {
    if (notifyHost) {
        ioChanged();
        updateDisplay();
    }
}

void vst_effect::setProgram(int32_t program) {
    // For example, 200 becomes 127 and -3 becomes 0.
    program = std::clamp(program, 0, kNumPrograms - 1);
    {
        auto lock = lockState();
        if (!programs) return;
        applyProgramLocked(program);
    }
    notifyHostOfChange();
}

// Examples: an empty name for program 0 becomes "  unnamed 1", "Hall" becomes "  Hall" and "5
// Hall" stays. A name that already fills the buffer loses its last two characters to the added
// blanks.
void vst_effect::normalizeProgramName(char* name, int32_t program) {
    name[kProgramNameSize - 1] = '\0';
    if (std::strlen(name) < 2) {
        std::snprintf(name, kProgramNameSize, "  unnamed %ld", static_cast<long>(program) + 1);
        return;
    }
    if (isFavouritePrefix(name)) return;
    // Two extra bytes, so the blanks and the whole name fit before copyText cuts to size.
    char prefixed[kProgramNameSize + 2];
    std::snprintf(prefixed, sizeof prefixed, "  %s", name);
    copyText(name, prefixed, kProgramNameSize);
}

void vst_effect::setProgramName(char* name) {
    // Zeroed so the full-buffer copy below leaves no stale bytes after the terminator; a null name
    // stays empty and becomes "  unnamed N".
    char work[kProgramNameSize] = {};
    if (name) copyText(work, name, sizeof work);
    {
        auto lock = lockState();
        if (!programs) return;
        // curProgram is read under the lock, so the name cannot land in a program that changed
        // meanwhile.
        normalizeProgramName(work, curProgram);
        std::memcpy((*programs)[curProgram].name, work, sizeof work);
        notices.renamed = curProgram;
        ++notices.renames;
    }
    notifyHostOfChange();
}

void vst_effect::getProgramName(char* name) {
    if (!name) return;
    auto lock = lockState();
    if (programs) copyText(name, (*programs)[curProgram].name, kProgramNameSize);
}

bool vst_effect::getProgramNameIndexed(int32_t /*category*/, int32_t index, char* text) {
    if (index < 0 || index >= kNumPrograms || !text) return false;
    auto lock = lockState();
    if (!programs) return false;
    copyText(text, (*programs)[index].name, kProgramNameSize);
    return true;
}

bool vst_effect::copyProgram(int32_t destination) {
    if (destination < 0 || destination >= kNumPrograms) return false;
    auto lock = lockState();
    if (!programs) return false;
    (*programs)[destination] = (*programs)[curProgram];
    return true;
}

// ---------------------------------------------------------------------------------------------
// identity and host dialogue

int32_t vst_effect::processEvents(VstEvents*) {
    // Events are accepted and ignored.
    return 1;
}

int32_t vst_effect::getPlugCategory() {
    return kPlugCategRoomFx;
}

bool vst_effect::getEffectName(char* name) {
    // The VST maximum lengths leave out the terminator, hence the + 1.
    copyText(name, kEffectName, kVstMaxEffectNameLen + 1);
    return true;
}

bool vst_effect::getVendorString(char* text) {
    copyText(text, kVendor, kVstMaxVendorStrLen + 1);
    return true;
}

bool vst_effect::getProductString(char* text) {
    copyText(text, kProduct, kVstMaxProductStrLen + 1);
    return true;
}

int32_t vst_effect::getVendorVersion() {
    return kVendorVersion;
}

intptr_t vst_effect::vendorSpecific(int32_t arg1, intptr_t arg2, void* ptr, float value) {
    if (arg1 == k27::presets::kKeptBankRequest) {
        // arg2 is the size of ptr's buffer; 0 means no damaged bank was kept or the buffer is
        // unusable.
        if (keptBankPath.empty() || !ptr || arg2 <= 0) return 0;
        copyText(static_cast<char*>(ptr), keptBankPath.c_str(), static_cast<size_t>(arg2));
        return 1;
    }
    // Every other request goes to the editor.
    return guiEditor ? guiEditor->vendorRequest(arg1, arg2, ptr, value) : 0;
}

int32_t vst_effect::canDo(char* text) {
    debugTrace("vst_effect::canDo()", static_cast<const char*>(text));
    for (const CapabilityAnswer& entry : kCapabilities)
        if (std::strcmp(text, entry.text) == 0) return entry.answer;
    // Answered 1 only when the host's file selector may be used.
    if (std::strcmp(text, "LiveWithoutToolbar") == 0) return hostCanFileSelect ? 1 : -1;
    return 0;
}

bool vst_effect::canParameterBeAutomated(int32_t index) {
    return index >= 0 && index < kNumParams;
}

bool vst_effect::keysRequired() {
    // The host passes keys only while the editor is editing.
    return guiEditor ? guiEditor->isEditing() : false;
}

int32_t vst_effect::hasMidiProgramsChanged(int32_t) {
    debugTrace("vst_effect::hasMidiProgramsChanged()");
    return 0;
}

bool vst_effect::checkHostFileSelector() {
    char capability[] = "openFileSelector";
    // Both 0 (unknown) and -1 count as no.
    if (canHostDo(capability) <= 0) return false;
    char vendor[kHostStringSize] = {};
    char product[kHostStringSize] = {};
    getHostVendorString(vendor);
    getHostProductString(product);
    // Terminated in case the host filled the whole buffer.
    vendor[kHostStringSize - 1] = '\0';
    product[kHostStringSize - 1] = '\0';
    // Live's own file handling fights a plug-in's selector requests.
    return !(std::strcmp(vendor, "Ableton") == 0 && std::strcmp(product, "Live") == 0);
}

int32_t vst_effect::buildDefaultBankPath(char* path) {
    if (!path) return -1;
    path[0] = '\0';
    const std::string folder = k27::configFolder();
    int written = -1;
    // An empty folder leaves written at -1, which leads to -2.
    if (!folder.empty())
        written = std::snprintf(path, kPathSize, "%s/%s_def.fxb", folder.c_str(), kEffectName);
    // snprintf returns the length it wanted, so a value of kPathSize or more means the path was
    // cut, and that counts as no path.
    if (written < 0 || written >= kPathSize) {
        path[0] = '\0';
        debugTrace("vst_effect::buildDefaultBankPath() no configuration folder");
        return -2;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// sessions and reports to the host

int32_t vst_effect::getChunk(void** data, bool isPreset) {
    if (!data) return 0;
    {
        auto lock = lockState();
        if (!programs) return 0;
        // Replaced on every call; the pointer handed out below is read after the lock is released.
        chunkMemory = isPreset ? core.saveProgramState() : core.saveState();
    }
    *data = chunkMemory.data();
    return static_cast<int32_t>(chunkMemory.size());
}

int32_t vst_effect::setChunk(void* data, int32_t byteSize, bool isPreset) {
    if (!data || byteSize <= 0) {
        debugTrace("vst_effect::setChunk() nothing given", byteSize);
        return 0;
    }
    // Taken before the lock, since currentValues reads without it.
    const ValueSet before = currentValues();
    int32_t result;
    {
        auto lock = lockState();
        if (!programs) return 0;
        const auto size = static_cast<size_t>(byteSize);
        result = isPreset ? core.restoreProgramState(data, size) : core.restoreState(data, size);
        if (result == 0) {
            // The bank is in place: apply the current program the usual way, so the editor and
            // every listener hear of it.
            applyProgramLocked(core.currentProgram());
            // The editor then hears bankChanged rather than single changes.
            notices.bank = true;
        }
    }
    if (result != 0) {
        debugTrace("vst_effect::setChunk() refused", result);
        return 0;
    }
    notifyHostOfChange();
    // Not a gesture: the host made this change itself.
    reportChanges(before, false);
    return 1;
}

intptr_t vst_effect::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                float opt) {
    if (opcode == effSetProgram) {
        // The host sets the program but not the values it brings, so the differences are reported
        // back.
        const ValueSet before = currentValues();
        const intptr_t result = AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
        reportChanges(before, false);
        return result;
    }
    if (opcode == effEditIdle) {
        // exchange takes and clears the deferred bits in one step. Bits the audio thread sets
        // afterwards wait for the next idle.
        if (const uint32_t changed = unreported.exchange(0)) sendReports(changed, false);
    }
    return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
}

vst_effect::ValueSet vst_effect::currentValues() const {
    // Reads without the lock.
    ValueSet values{};
    for (int32_t i = 0; i < kNumParams; ++i)
        values[i] = core.parameter(i);
    return values;
}

void vst_effect::reportChanges(const ValueSet& before, bool gesture) {
    if (!notifyHost) return; // quiet while a bank is applied (an editor load reports after it)
    uint32_t changed = 0;
    for (int32_t i = 0; i < kNumParams; ++i) {
        const float now = core.parameter(i);
        // Compares bit patterns, so a NaN that stays the same is no change, while -0 against +0
        // counts as one.
        if (std::memcmp(&now, &before[i], sizeof now) != 0) changed |= 1u << i;
    }
    if (changed == 0) return;
    // The audio thread never calls the host here; its bits wait for effEditIdle in dispatcher.
    if (audioThread.load(std::memory_order_relaxed) == std::this_thread::get_id()) {
        unreported.fetch_or(changed);
        return;
    }
    sendReports(changed, gesture);
}

void vst_effect::sendReports(uint32_t changed, bool gesture) {
    for (int32_t i = 0; i < kNumParams; ++i) {
        if (!(changed & (1u << i))) continue;
        if (gesture) beginEdit(i);
        // The value sent is the one current now, not the one at the time of the change.
        callHost(audioMasterAutomate, i, 0, nullptr, core.parameter(i));
        if (gesture) endEdit(i);
    }
}
