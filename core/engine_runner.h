// EngineRunner: the reverb engine on the audio thread, and the hand-over that feeds it.
//
// The audio thread owns the running engine and never waits for anything: every change made on
// another thread is published without a lock and picked up at the start of the next block.
//  - parameter values and program changes travel as one snapshot (the current program's values
//    and a program-change counter) through a triple buffer: a block hears the snapshot before or
//    after a change, so a program lands whole; intermediate values published between two blocks
//    may be skipped, the newest always arrives;
//  - a new sample rate gets a whole new engine, allocated and prepared on the calling thread and
//    handed over through an atomic pointer; the engine it replaces comes back the same way and is
//    freed on a control thread, never on the audio thread;
//  - the level meters and the modulation light live here, outside any engine, so readers keep
//    the same cells across rebuilds.
//
// Control side: build(), setParameter(), applyProgram() and the accessors must be called from
// one thread at a time (the owner serialises them with its own lock, which the audio thread never
// takes). Audio side: process() from the audio thread only.
#pragma once

#include "core/engine_meters.h"
#include "core/triple_buffer.h"
#include "engine/reverb_engine.h"

#include <atomic>
#include <cstdint>

namespace k27 {

class EngineRunner {
  public:
    EngineRunner();
    ~EngineRunner(); // the audio thread must have stopped calling process()
    EngineRunner(const EngineRunner&) = delete;
    EngineRunner& operator=(const EngineRunner&) = delete;

    // ---- control side ----
    // A fresh engine at `rate` (cleared, buffers allocated, reset, the current values applied),
    // taken by the next block. False when the
    // engine could not be allocated at all (the previous one keeps running). Sets buffersReady.
    bool build(float rate);
    // One parameter of the current program changed (index 0..kParamCount-1, normalized, already
    // clipped).
    void setParameter(int32_t index, float value);
    // A program change: the engine is reset, then hears all values.
    void applyProgram(const float* values);
    // Changes made between beginBatch() and the matching endBatch() reach the audio thread
    // together, at endBatch(): a program applied value by value still lands whole. Batches nest.
    void beginBatch() { ++batchDepth; }
    void endBatch();

    // The rate of the most recently built engine (0 before the first build).
    float builtRate() const { return rate; }
    // Whether the most recently built engine has all its delay buffers.
    bool buffersReady() const { return ready; }

    // ---- audio side ----
    // Renders one block. A block of 0 frames or null pointer arrays still takes pending
    // changes. A null channel reads as silence (input) or is not written (output); the other
    // channels sound as usual.
    void process(float** inputs, float** outputs, int32_t frames, bool replacing);

    // ---- any thread ----
    EngineMeters meters;

    // For tests and the benchmark: the engine the audio thread runs now, or before its first
    // block the one it will take. Only while no block runs.
    const ReverbEngine* runningEngine() const;

  private:
    struct Snapshot {
        uint64_t serial = 0;   // every publish counts up
        uint64_t programs = 0; // program changes so far
        float values[kParamCount] = {};
    };
    struct Slot;

    void publish();
    void takeChanges(Slot& slot);
    void transferMeters(ReverbEngine& engine);
    // One engine block, its peaks passed on to the meters.
    void render(ReverbEngine& e, float** inputs, float** outputs, int32_t frames, bool replacing);
    void renderAroundMissingChannels(ReverbEngine& e, float** inputs, float** outputs,
                                     int32_t frames, bool replacing);

    // Stand-ins for channels a host left null: silence to read, somewhere to write.
    static constexpr int32_t kScratchFrames = 256;
    float silence[kScratchFrames] = {};
    float discard[2][kScratchFrames] = {};

    // Control side.
    Snapshot wanted{};
    int32_t batchDepth = 0;
    bool unpublished = false;
    float rate = 0.0f;
    bool ready = false;
    // Audio side (and the control side before the audio thread starts / after it stops).
    Slot* current = nullptr;
    // Between the two.
    TripleBuffer<Snapshot> handover;
    std::atomic<Slot*> pending{nullptr};
    std::atomic<Slot*> retired{nullptr};
};

} // namespace k27
