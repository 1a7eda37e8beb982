#include "lv2/lv2_face.h"

#include "core/engine_runner.h"
#include "core/reverb_core.h"
#include "core/triple_buffer.h"
#include "lv2/port_map.h"
#include "core/factory_bank.h"

#include "lv2/atom/atom.h"
#include "lv2/log/log.h"
#include "lv2/state/state.h"
#include "lv2/urid/urid.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace k27::lv2 {

namespace {

constexpr double kMaxSampleRate = 768000.0;

// What restore() hands to run(): the restored current program's values.
struct RestoredProgram {
    uint64_t serial = 0;
    float values[kParamCount] = {};
};

// What run() hands to save(): the values the engine runs with, and the restore they follow.
struct AppliedValues {
    bool valid = false;
    uint64_t restoreSerial = 0;
    float values[kParamCount] = {};
};

struct Face {
    PortMap map;
    ReverbCore store;
    EngineRunner runner;

    // Host features (both may be null).
    LV2_URID_Map* urids = nullptr;
    LV2_Log_Log* log = nullptr;
    LV2_URID bankKey = 0;
    LV2_URID chunkType = 0;
    LV2_URID errorType = 0;
    LV2_URID warningType = 0;

    // Ports.
    const float* in[2] = {};
    float* out[2] = {};
    const float* control[kParamCount] = {};
    float* meter[kMeterCount] = {};

    // Audio side (and instantiate/activate, which nothing overlaps).
    bool programPending = true; // the next block starts as a program change (reset)
    bool portsSeen = false;
    uint32_t seenBits[kParamCount] = {};
    float applied[kParamCount] = {};
    uint64_t restoreHeard = 0;

    // restore() -> run() and run() -> save().
    TripleBuffer<RestoredProgram> restored;
    TripleBuffer<AppliedValues> appliedOut;

    // Under the store's lock.
    uint64_t restoreSerial = 0;

    void message(bool error, const char* format, ...) __attribute__((format(printf, 3, 4)));
};

void Face::message(bool error, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (log && urids)
        log->printf(log->handle, error ? errorType : warningType, "K27 Reverb: %s\n", text);
    else
        std::fprintf(stderr, "K27 Reverb: %s\n", text);
}

LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char*,
                       const LV2_Feature* const* features) {
    LV2_URID_Map* urids = nullptr;
    LV2_Log_Log* log = nullptr;
    for (const LV2_Feature* const* f = features; f && *f; ++f) {
        if (!(*f)->URI) continue; // some hosts pass a feature with no URI
        if (std::strcmp((*f)->URI, LV2_URID__map) == 0)
            urids = static_cast<LV2_URID_Map*>((*f)->data);
        else if (std::strcmp((*f)->URI, LV2_LOG__log) == 0)
            log = static_cast<LV2_Log_Log*>((*f)->data);
    }

    auto* face = new (std::nothrow) Face;
    if (!face || !face->store.ok()) {
        std::fprintf(stderr, "K27 Reverb: not enough memory for an instance\n");
        delete face;
        return nullptr;
    }
    face->urids = urids;
    face->log = log;
    if (urids) {
        face->bankKey = urids->map(urids->handle, kBankUri);
        face->chunkType = urids->map(urids->handle, LV2_ATOM__Chunk);
        face->errorType = urids->map(urids->handle, LV2_LOG__Error);
        face->warningType = urids->map(urids->handle, LV2_LOG__Warning);
    }

    if (!(std::isfinite(rate) && rate > 0.0 && rate <= kMaxSampleRate)) {
        face->message(true, "sample rate %g Hz refused (it must be above 0 and at most %g Hz)",
                      rate, kMaxSampleRate);
        delete face;
        return nullptr;
    }

    // The bank starts from the factory programs; a host restores its own state on top. No file
    // is read or written.
    {
        auto lock = face->store.lock();
        std::memcpy(face->store.bank().records, FactoryBank, sizeof face->store.bank().records);
        face->store.selectProgram(0);
        std::memcpy(face->applied, FactoryBank[0].values, sizeof face->applied);
    }
    if (!face->runner.build(static_cast<float>(rate))) {
        face->message(true, "not enough memory for the engine at %g Hz", rate);
        delete face;
        return nullptr;
    }
    if (!face->runner.buffersReady())
        face->message(false, "delay lines could not be allocated: the input passes dry");
    if (!urids)
        face->message(false, "the host offers no urid:map: the bank cannot be saved or restored");
    return face;
}

void connectPort(LV2_Handle handle, uint32_t port, void* data) {
    Face& face = *static_cast<Face*>(handle);
    if (port == kInL || port == kInR)
        face.in[port - kInL] = static_cast<const float*>(data);
    else if (port == kOutL || port == kOutR)
        face.out[port - kOutL] = static_cast<float*>(data);
    else if (port >= kFirstControl && port < kFirstMeter)
        face.control[port - kFirstControl] = static_cast<const float*>(data);
    else if (port >= kFirstMeter && port < kPortCount)
        face.meter[port - kFirstMeter] = static_cast<float*>(data);
}

void activate(LV2_Handle handle) {
    Face& face = *static_cast<Face*>(handle);
    face.programPending = true;
    face.portsSeen = false;
}

// Applies what changed since the last block: a restored program, then the control ports.
void takeChanges(Face& face) {
    bool program = face.programPending;
    face.programPending = false;

    if (face.restored.update()) {
        const RestoredProgram& r = face.restored.readSlot();
        std::memcpy(face.applied, r.values, sizeof face.applied);
        face.restoreHeard = r.serial;
        program = true;
        // The ports as they are now stand for the restored values: only later moves count.
        for (int32_t i = 0; i < kParamCount; ++i)
            if (face.control[i]) face.seenBits[i] = std::bit_cast<uint32_t>(*face.control[i]);
        face.portsSeen = true;
    }

    bool changed = program;
    face.runner.beginBatch();
    for (int32_t i = 0; i < kParamCount; ++i) {
        if (!face.control[i]) continue;
        const float value = *face.control[i];
        const uint32_t bits = std::bit_cast<uint32_t>(value);
        if (face.portsSeen && bits == face.seenBits[i]) continue;
        face.seenBits[i] = bits;
        const float v = face.map.normalized(i, value);
        if (!program && std::bit_cast<uint32_t>(v) == std::bit_cast<uint32_t>(face.applied[i]))
            continue;
        face.applied[i] = v;
        if (!program) face.runner.setParameter(i, v);
        changed = true;
    }
    face.portsSeen = true;
    if (program) face.runner.applyProgram(face.applied);
    face.runner.endBatch();

    if (changed) {
        AppliedValues& slot = face.appliedOut.writeSlot();
        slot.valid = true;
        slot.restoreSerial = face.restoreHeard;
        std::memcpy(slot.values, face.applied, sizeof slot.values);
        face.appliedOut.publish();
    }
}

void writeMeters(Face& face) {
    EngineMeters& m = face.runner.meters;
    std::atomic<float>* levels[4] = {&m.inPeakL, &m.inPeakR, &m.outPeakL, &m.outPeakR};
    for (uint32_t k = 0; k < 4; ++k) {
        const float peak = levels[k]->exchange(0.0f, std::memory_order_relaxed);
        if (face.meter[k]) *face.meter[k] = peak;
    }
    if (face.meter[ModLight])
        *face.meter[ModLight] = m.lfoPositive.load(std::memory_order_relaxed) ? 1.0f : 0.0f;
}

void run(LV2_Handle handle, uint32_t frames) {
    Face& face = *static_cast<Face*>(handle);
    takeChanges(face);
    if (!face.in[0] || !face.in[1] || !face.out[0] || !face.out[1]) {
        face.runner.process(nullptr, nullptr, 0, true); // still takes the changes
        return;
    }
    // The engine reads a frame's input before it writes that frame's output, so the host may
    // hand the same buffer for an input and an output.
    float* inputs[2] = {const_cast<float*>(face.in[0]), const_cast<float*>(face.in[1])};
    float* outputs[2] = {face.out[0], face.out[1]};
    uint32_t done = 0;
    do {
        const uint32_t chunk = std::min<uint32_t>(frames - done, 1u << 30);
        float* in[2] = {inputs[0] + done, inputs[1] + done};
        float* out[2] = {outputs[0] + done, outputs[1] + done};
        face.runner.process(in, out, static_cast<int32_t>(chunk), true);
        done += chunk;
    } while (done < frames);
    writeMeters(face);
}

void deactivate(LV2_Handle) {}

void cleanup(LV2_Handle handle) {
    delete static_cast<Face*>(handle);
}

// ---- state ----

LV2_State_Status save(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state,
                      uint32_t, const LV2_Feature* const*) {
    Face& face = *static_cast<Face*>(handle);
    if (!face.urids) return LV2_STATE_ERR_NO_FEATURE;
    std::vector<uint8_t> blob;
    {
        auto lock = face.store.lock();
        // The current program holds what the ports made of it, unless a restore came after.
        face.appliedOut.update();
        const AppliedValues& a = face.appliedOut.readSlot();
        if (a.valid && a.restoreSerial == face.restoreSerial)
            for (int32_t i = 0; i < kParamCount; ++i)
                if (std::bit_cast<uint32_t>(face.store.parameter(i)) !=
                    std::bit_cast<uint32_t>(a.values[i]))
                    face.store.setParameter(i, a.values[i]);
        blob = face.store.saveState();
    }
    if (blob.empty()) return LV2_STATE_ERR_UNKNOWN;
    return store(state, face.bankKey, blob.data(), blob.size(), face.chunkType,
                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

const char* refusal(int32_t code) {
    switch (code) {
    case ReverbCore::StateTooShort:
        return "it is too short";
    case ReverbCore::StateNotOurs:
        return "it is not a K27 bank";
    case ReverbCore::StateNewerVersion:
        return "it was written by a newer version";
    default:
        return "it is damaged";
    }
}

LV2_State_Status restore(LV2_Handle handle, LV2_State_Retrieve_Function retrieve,
                         LV2_State_Handle state, uint32_t, const LV2_Feature* const*) {
    Face& face = *static_cast<Face*>(handle);
    if (!face.urids) return LV2_STATE_ERR_NO_FEATURE;
    size_t size = 0;
    uint32_t type = 0;
    uint32_t flags = 0;
    const void* data = retrieve(state, face.bankKey, &size, &type, &flags);
    // A state of port values only (a factory preset): the ports carry everything.
    if (!data) return LV2_STATE_SUCCESS;
    if (type != face.chunkType) {
        face.message(true, "the saved bank is not a chunk of bytes: kept the current bank");
        return LV2_STATE_ERR_BAD_TYPE;
    }
    auto lock = face.store.lock();
    const int32_t result = face.store.restoreState(data, size);
    if (result < 0) {
        face.message(true, "the saved bank was refused (%s): kept the current bank",
                     refusal(result));
        return LV2_STATE_ERR_UNKNOWN;
    }
    RestoredProgram& slot = face.restored.writeSlot();
    slot.serial = ++face.restoreSerial;
    const ProgramRecord& current = face.store.bank()[face.store.currentProgram()];
    std::memcpy(slot.values, current.values, sizeof slot.values);
    face.restored.publish();
    return LV2_STATE_SUCCESS;
}

const LV2_State_Interface kStateInterface = {save, restore};

const void* extensionData(const char* uri) {
    if (uri && std::strcmp(uri, LV2_STATE__interface) == 0) return &kStateInterface;
    return nullptr;
}

const LV2_Descriptor kDescriptor = {
    kPluginUri, instantiate, connectPort, activate, run, deactivate, cleanup, extensionData,
};

} // namespace

const LV2_Descriptor* descriptor() {
    return &kDescriptor;
}

} // namespace k27::lv2
