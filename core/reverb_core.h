// ReverbCore: the reverb as a plug-in sees it, whatever the plug-in format.
//
// Owns the engine (through EngineRunner), the bank of 128 programs and the current program, a
// copy of the parameter table that answers hosts and the editor (values, display values and
// texts) without touching the running engine, and the state operation that turns the whole bank
// and the current program into bytes and back.
//
// Threads:
//  - process() runs on the audio thread and never waits: it takes no lock, allocates nothing and
//    hears every change at the start of the next block (see EngineRunner);
//  - everything else is the control side: any thread but the audio thread, serialised by the
//    control lock (lock()). The lock is held for memory copies only, never for file or window
//    work, and the audio thread never takes it;
//  - parameter() reads atomics and is answerable from any thread at once.
#pragma once

#include "core/engine_runner.h"
#include "engine/param_table.h"
#include "presets/program_record.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace k27 {

class ReverbCore {
  public:
    ReverbCore();
    ~ReverbCore();

    // False when the bank could not be allocated (nothing else works then).
    bool ok() const { return programs != nullptr; }

    // ---- the control lock ----
    // Holds the control lock; the changes made while any Lock lives reach the audio thread
    // together when the outermost one ends, so a block hears all of them or none.
    class Lock {
      public:
        explicit Lock(ReverbCore& core) : owner(&core), held(core.controlMutex) {
            owner->runner.beginBatch();
        }
        Lock(Lock&& other) noexcept : owner(other.owner), held(std::move(other.held)) {
            other.owner = nullptr;
        }
        Lock& operator=(Lock&&) = delete;
        ~Lock() {
            if (owner) owner->runner.endBatch();
        }

      private:
        ReverbCore* owner;
        std::unique_lock<std::recursive_mutex> held;
    };
    [[nodiscard]] Lock lock() { return Lock(*this); }

    // ---- parameters (control side unless said otherwise) ----
    // Index 0..kParamCount-1, value already clipped to 0..1: stored in the current program,
    // described in the table copy and handed to the audio thread.
    void setParameter(int32_t index, float value);
    // The current program's value of 0..kParamCount-1, else 0. Any thread, never waits.
    float parameter(int32_t index) const;
    // The table copy: names, ranges, curves, and the display value and text of each current
    // value. Records stay at the same address for the core's life.
    const ParamRecord* params() const { return table; }

    // ---- programs (control side) ----
    int32_t currentProgram() const { return current.load(std::memory_order_relaxed); }
    // Makes `program` (0..127) current and hands its values to the audio thread as one change.
    void selectProgram(int32_t program);
    ProgramBank& bank() { return *programs; }
    const ProgramBank& bank() const { return *programs; }

    // ---- engine (control side) ----
    // A new engine for `rate`, with the current program's values. False when it could not be
    // allocated.
    bool rebuild(float rate);
    float engineRate() const { return runner.builtRate(); }
    bool engineReady() const { return runner.buffersReady(); }

    // ---- audio thread ----
    void process(float** inputs, float** outputs, int32_t frames, bool replacing) {
        runner.process(inputs, outputs, frames, replacing);
    }

    // ---- any thread ----
    EngineMeters& meters() { return runner.meters; }
    const ReverbEngine* runningEngine() const { return runner.runningEngine(); }

    // ---- state (control side) ----
    // The whole bank (names with their favourite digits, values) and the current program.
    std::vector<uint8_t> saveState() const;
    // Restores a saveState() blob whole, or changes nothing and returns a code below 0 for a
    // null or short blob, another format or version, or damaged content. The current program is
    // applied as a program change.
    int32_t restoreState(const void* data, size_t size);

    // The current program alone (name and values), and back into the current program.
    std::vector<uint8_t> saveProgramState() const;
    int32_t restoreProgramState(const void* data, size_t size);

    static constexpr int32_t kStateVersion = 1;
    static constexpr int32_t StateTooShort = -1;
    static constexpr int32_t StateNotOurs = -2;
    static constexpr int32_t StateNewerVersion = -3;
    static constexpr int32_t StateDamaged = -4;

  private:
    void describe(int32_t index, float value);

    std::recursive_mutex controlMutex;
    std::unique_ptr<ProgramBank> programs;
    std::atomic<int32_t> current{0};
    std::atomic<float> values[kParamCount];
    ParamRecord table[kParamCount];
    EngineRunner runner;
};

} // namespace k27
