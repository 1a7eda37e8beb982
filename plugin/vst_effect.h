// vst_effect: the object the host sees.
//
// A thin adapter between the VST 2 host and the format-neutral core (k27::ReverbCore), which owns
// the engine, the bank of 128 programs and the hand-over to the audio thread. This object keeps
// what only a VST 2 host needs: the default bank path, the host-dialogue flags, the preset files
// as the host's file selector reaches them, and the editor, created once at construction. Every
// host request arrives through AudioEffectX's dispatcher and one of the overrides below.
//
// Threads.
//  - process/processReplacing never wait: they hand the block to the core, which takes no lock;
//    changes from other threads reach the engine at the start of the next block;
//  - every operation that reads or changes the program store takes the core's control lock
//    (lockState()); the changes made while it is held reach the audio thread together, so a
//    program change (reset + 22 values), and each program a bank load applies, lands whole;
//  - a rebuild for a new sample rate prepares a whole new engine on the calling thread; the audio
//    thread swaps it in at its next block;
//  - file reading and writing and the host's file selector run OUTSIDE the lock;
//  - host notifications (ioChanged/updateDisplay) are sent after the lock is released when the
//    caller does not hold it itself;
//  - the editor hears of changes (k27::EditorView) only when the outermost lock has been released,
//    so it never runs inside the lock and may ask the effect again while it shows the news;
//  - the lock is recursive: a program change, a bank load and a chunk nest their steps.
#pragma once

#include "core/reverb_core.h"
#include "editor/editor_seam.h"
#include "plugin/editor_link.h"
#include "presets/program_record.h"
#include "vst/audioeffectx.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class cegui;

class vst_effect : public AudioEffectX {
  public:
    static constexpr int32_t kPathSize = 1024;
    static constexpr int32_t kHostStringSize = 256;
    static constexpr float kMaxSampleRate = 768000.0f;
    // Below this no delay or filter of the engine means anything (and the engine's arithmetic
    // leaves its range): such rates are ignored like the other unusable ones.
    static constexpr float kMinSampleRate = 1.0f;

    explicit vst_effect(audioMasterCallback audioMaster);
    ~vst_effect() override;

    // ---- parameters (Parts of the dispatcher and the record's parameter calls) ----
    // Any thread. 0..kParamCount-1: clip to 0..1, store in the current program, update the engine,
    // show in the editor. Other indices are editor commands, handed to the editor's setUIParameter.
    void setParameter(int32_t index, float value) override;
    // The current program's stored value for 0..kParamCount-1, else 0.
    float getParameter(int32_t index) override;
    void getParameterLabel(int32_t index, char* label) override;
    void getParameterDisplay(int32_t index, char* text) override;
    void getParameterName(int32_t index, char* text) override;

    // ---- audio (the host's audio thread) ----
    void process(float** inputs, float** outputs, int32_t sampleFrames) override;
    void processReplacing(float** inputs, float** outputs, int32_t sampleFrames) override;

    // ---- programs ----
    int32_t getProgram() override;
    // Clamps to 0..127, resets the engine and applies the program's 22 values; tells the editor,
    // and the host while notifyHost is true.
    void setProgram(int32_t program) override;
    void setProgramName(char* name) override; // null counts as empty
    void getProgramName(char* name) override;
    bool getProgramNameIndexed(int32_t category, int32_t index, char* text) override;
    bool copyProgram(int32_t destination) override;
    // Brings a name buffer (>= 24 bytes) into the stored form for program `program`: cut at 23,
    // "  unnamed N" when shorter than 2 characters, two blanks in front unless it already starts
    // with a favourite prefix (digit 1..8 and a blank, or two blanks).
    static void normalizeProgramName(char* name, int32_t program);

    // ---- host lifecycle ----
    // Records a finite rate from 1 Hz to 768 kHz; anything else is ignored.
    void setSampleRate(float rate) override;
    void setBlockSizeAndSampleRate(int32_t blockSize, float rate) override;
    void suspend() override;
    // Rebuilds the engine when the recorded sample rate differs from the engine's.
    void resume() override;

    // ---- identity and host dialogue ----
    int32_t processEvents(VstEvents* events) override;
    int32_t getPlugCategory() override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    int32_t getVendorVersion() override;
    intptr_t vendorSpecific(int32_t arg1, intptr_t arg2, void* ptr, float value) override;
    int32_t canDo(char* text) override;
    bool keysRequired() override;
    bool canParameterBeAutomated(int32_t index) override; // the 22 parameters only
    int32_t hasMidiProgramsChanged(int32_t channel) override;

    // ---- sessions: the whole bank, or the current program, as one chunk ----
    // Bank: every program with its name and favourite digit, and the current program. Program:
    // the current program's name and values. The memory stays valid until the next call.
    int32_t getChunk(void** data, bool isPreset) override;
    // 1 when the chunk was taken whole; 0 for a null, short, damaged or foreign chunk, which
    // changes nothing. Never touches the default bank file.
    int32_t setChunk(void* data, int32_t byteSize, bool isPreset) override;

    // Program changes the host asks for, and the editor's idle, pass here first (see
    // reportChanges).
    intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                        float opt) override;

    // ---- telling the host about values it did not set ----
    using ValueSet = std::array<float, kNumParams>;
    // The current program's values, from any thread.
    ValueSet currentValues() const;
    // Sends the host an automation request for each value that differs from `before`, framed by
    // begin and end of an edit when a person made the change (`gesture`). Hosts that do not
    // re-read values after a program change, a bank load or a typed value would otherwise show,
    // record and save values the plug-in does not play. On the audio thread nothing is sent:
    // the changes wait for the editor's next idle.
    void reportChanges(const ValueSet& before, bool gesture);
    // Runs an edit a person made in the editor, then reports what it changed as gestures.
    template <typename Edit> void editorEdit(Edit&& edit) {
        const ValueSet before = currentValues();
        edit();
        reportChanges(before, true);
    }

    // ---- own operations ----
    void setup();    // a new engine for the current sample rate
    void teardown(); // the editor's view of the program bank
    // Linux: $XDG_CONFIG_HOME/K27/K27_def.fxb, else $HOME/.config/K27/K27_def.fxb.
    // 0; -1 for a null target; -2 when neither gives a usable folder (path left empty).
    static int32_t buildDefaultBankPath(char* path);
    bool checkHostFileSelector();

    // ---- preset files (plugin/presets.cpp) ----
    int32_t loadFXB(int32_t mode);
    int32_t saveFXB(int32_t mode);
    int32_t loadFXP();
    int32_t saveFXP();
    int32_t getUserPath(char* path, int32_t mode);
    // Construction: the default bank into the store. Missing, it is written from the factory
    // programs; damaged, short or unreadable, it is kept beside itself (K27_def.fxb.damaged-...)
    // and a new one is written from every program it still gave and the factory programs for
    // the rest; not a regular file (FIFO, device, folder), it is left alone.
    void loadDefaultBankAtStart();
    static void byteSwap32(void* buffer, int32_t byteCount);

    // ---- the state lock ----
    // Holds the core's control lock for its lifetime. When the outermost one ends, the editor
    // hears of what changed meanwhile, after the lock has been released.
    class StateLock {
      public:
        explicit StateLock(vst_effect& effect);
        StateLock(StateLock&& other) noexcept;
        StateLock& operator=(StateLock&&) = delete;
        ~StateLock();

      private:
        vst_effect* owner;
        std::optional<k27::ReverbCore::Lock> held;
    };
    [[nodiscard]] StateLock lockState() { return StateLock(*this); }

    // The editor as its own class, or null (not constructed / construction failed).
    cegui* gui() const { return guiEditor; }

    // ---- state (public: the editor and the preset files use it) ----
    k27::ReverbCore core;
    ProgramBank* programs = nullptr; // the core's bank; null when it could not be allocated
    uint32_t setup_count = 0;
    // The editor's two view-state words, kept here so that they outlive its window.
    k27::EditorViewState editorViewState;
    char defaultBankPath[kPathSize] = {};
    bool hostCanFileSelect = false;
    // A file the editor's own dialog chose: getUserPath answers it instead of asking the host
    // (the editor's thread, for the length of one file action).
    const char* chosenPath = nullptr;
    // Where a damaged default bank went at construction; empty when none was found. A host
    // asks for it with the vendor-specific request presets/default_bank.h names.
    std::string keptBankPath;
    // Programs the latest bank load took from its file.
    int32_t programsTaken = 0;
    // Selecting or renaming a program tells the host; false while a bank is being applied.
    std::atomic<bool> notifyHost{true};

  private:
    static bool validSampleRate(float rate);
    // Applies program `program` (already clamped); caller holds the lock.
    void applyProgramLocked(int32_t program);
    // freeBuffers, setup, current program again, editor postUpdate; caller holds the lock.
    void rebuildLocked();
    // ioChanged then updateDisplay, when notifyHost is true.
    void notifyHostOfChange();
    void renderBlock(float** inputs, float** outputs, int32_t sampleFrames, bool replacing);

    cegui* guiEditor = nullptr;
    EditorLink editorLink{*this}; // what the editor asks of this effect

    // What the editor has yet to hear, collected while the lock is held (guarded by it).
    struct EditorNotices {
        uint32_t parameters = 0; // bit per parameter index
        int32_t program = -1;    // the program that became current, or -1
        int32_t renamed = -1;    // the one program renamed, or -1
        int32_t renames = 0;     // how many renames
        bool bank = false;       // many programs changed at once
    };
    EditorNotices notices;
    int32_t lockDepth = 0; // guarded by the lock
    // The outermost StateLock ends: take the notices, release, tell the editor.
    void releaseAndNotify(std::optional<k27::ReverbCore::Lock>& held);
    std::vector<uint8_t> chunkMemory;           // what the last getChunk handed out
    std::atomic<std::thread::id> audioThread{}; // the thread of the latest block
    std::atomic<uint32_t> unreported{0};        // changes seen on the audio thread
    void sendReports(uint32_t changed, bool gesture);
};

// Builds one effect for the host's callback: null for a null callback, a host that answers 0
// to audioMasterVersion, or a failed allocation. The module's entry points call this.
AEffect* createEffectInstance(audioMasterCallback audioMaster);
