#include "core/engine_runner.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace k27 {

struct EngineRunner::Slot {
    ReverbEngine engine{};
    Snapshot heard{}; // what this engine has been given
    ~Slot() { engine.freeBuffers(); }
};

namespace {

// The largest of a meter cell and a block's peak. The reader may reset the cell at any time; a
// reset that lands between the load and the store is lost, which shows one peak a redraw longer.
// No read-modify-write: a face that resets the cells every block pays no locked instruction.
void raise(std::atomic<float>& cell, float peak) {
    if (peak > cell.load(std::memory_order_relaxed)) cell.store(peak, std::memory_order_relaxed);
}

bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

EngineRunner::EngineRunner() = default;

EngineRunner::~EngineRunner() {
    delete pending.exchange(nullptr);
    delete retired.exchange(nullptr);
    delete current;
}

const ReverbEngine* EngineRunner::runningEngine() const {
    if (current) return &current->engine;
    const Slot* next = pending.load(std::memory_order_acquire);
    return next ? &next->engine : nullptr;
}

void EngineRunner::publish() {
    if (batchDepth > 0) {
        unpublished = true;
        return;
    }
    unpublished = false;
    ++wanted.serial;
    handover.writeSlot() = wanted;
    handover.publish();
}

void EngineRunner::endBatch() {
    if (batchDepth > 0 && --batchDepth == 0 && unpublished) publish();
}

bool EngineRunner::build(float newRate) {
    // Take back an engine the audio thread has not picked up yet; after that nothing can move
    // into `retired` until the next hand-over, so freeing what is there is safe.
    delete pending.exchange(nullptr, std::memory_order_acq_rel);
    delete retired.exchange(nullptr, std::memory_order_acq_rel);

    Slot* slot = new (std::nothrow) Slot;
    if (!slot) return false;
    slot->engine.clear(newRate);
    slot->engine.init();
    // Until a first program arrives the engine stays as init() left it.
    if (wanted.programs > 0) {
        slot->engine.setParameter(CommandReset, 0.0f);
        for (int32_t i = 0; i < kParamCount; ++i)
            slot->engine.setParameter(i, wanted.values[i]);
    }
    slot->heard = wanted;
    rate = newRate;
    ready = slot->engine.buffersReady();
    // Even the first engine goes through the hand-over: a host may run blocks before it has
    // finished setting up (process before resume), so `current` belongs to the audio thread.
    pending.store(slot, std::memory_order_release);
    return true;
}

void EngineRunner::setParameter(int32_t index, float value) {
    if (index < 0 || index >= kParamCount) return;
    wanted.values[index] = value;
    publish();
}

void EngineRunner::applyProgram(const float* values) {
    std::memcpy(wanted.values, values, sizeof wanted.values);
    ++wanted.programs;
    publish();
}

void EngineRunner::takeChanges(Slot& slot) {
    handover.update();
    const Snapshot& next = handover.readSlot();
    // An engine built after the snapshot the reader holds has heard newer values already.
    if (next.serial <= slot.heard.serial) return;
    ReverbEngine& e = slot.engine;
    if (next.programs != slot.heard.programs) {
        e.setParameter(CommandReset, 0.0f);
        for (int32_t i = 0; i < kParamCount; ++i)
            e.setParameter(i, next.values[i]);
    } else {
        for (int32_t i = 0; i < kParamCount; ++i)
            if (!sameBits(next.values[i], slot.heard.values[i])) e.setParameter(i, next.values[i]);
    }
    slot.heard = next;
}

void EngineRunner::transferMeters(ReverbEngine& e) {
    raise(meters.inPeakL, e.blockPeak[0]);
    raise(meters.inPeakR, e.blockPeak[1]);
    raise(meters.outPeakL, e.blockPeak[2]);
    raise(meters.outPeakR, e.blockPeak[3]);
    meters.lfoPositive.store(e.lfoPositive, std::memory_order_relaxed);
}

void EngineRunner::process(float** inputs, float** outputs, int32_t frames, bool replacing) {
    // A look before the exchange: most blocks find nothing new and skip the locked operation.
    if (pending.load(std::memory_order_relaxed)) {
        if (Slot* fresh = pending.exchange(nullptr, std::memory_order_acq_rel)) {
            retired.store(current, std::memory_order_release);
            current = fresh;
        }
    }
    if (!current) return;
    takeChanges(*current);
    if (!inputs || !outputs || frames <= 0) return;
    ReverbEngine& e = current->engine;
    if (!e.buffersReady()) {
        // A delay line could not be allocated: pass the input through (replacing) or add
        // nothing (accumulating) until the next successful build.
        if (replacing) {
            for (int ch = 0; ch < 2; ++ch)
                if (inputs[ch] && outputs[ch] && inputs[ch] != outputs[ch])
                    std::memmove(outputs[ch], inputs[ch], sizeof(float) * frames);
        }
        return;
    }
    if (!inputs[0] || !inputs[1] || !outputs[0] || !outputs[1])
        renderAroundMissingChannels(e, inputs, outputs, frames, replacing);
    else
        render(e, inputs, outputs, frames, replacing);
}

void EngineRunner::render(ReverbEngine& e, float** inputs, float** outputs, int32_t frames,
                          bool replacing) {
    e.replacing = replacing ? 1 : 0;
    e.inputs = inputs;
    e.outputs = outputs;
    e.sampleFrames = frames;
    e.process();
    transferMeters(e);
}

// The engine's output does not depend on how a stretch of audio is cut into blocks, so the
// block runs in scratch-sized pieces with the stand-ins in place of the missing channels.
void EngineRunner::renderAroundMissingChannels(ReverbEngine& e, float** inputs, float** outputs,
                                               int32_t frames, bool replacing) {
    for (int32_t done = 0; done < frames;) {
        const int32_t n = std::min(kScratchFrames, frames - done);
        float* in[2];
        float* out[2];
        for (int ch = 0; ch < 2; ++ch) {
            in[ch] = inputs[ch] ? inputs[ch] + done : silence;
            out[ch] = outputs[ch] ? outputs[ch] + done : discard[ch];
        }
        render(e, in, out, n, replacing);
        done += n;
    }
}

} // namespace k27
