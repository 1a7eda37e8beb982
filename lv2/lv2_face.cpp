#include "lv2/lv2_face.h"

#include "core/engine_runner.h"
#include "core/factory_bank.h"
#include "core/reverb_core.h"
#include "core/triple_buffer.h"
#include "lv2/bank_ops.h"
#include "lv2/messages.h"
#include "lv2/port_map.h"

#include "lv2/atom/atom.h"
#include "lv2/atom/forge.h"
#include "lv2/atom/util.h"
#include "lv2/log/log.h"
#include "lv2/state/state.h"
#include "lv2/urid/urid.h"
#include "lv2/worker/worker.h"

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

// What the store side (restore() and the worker) hands to run() after every change of the store:
// the current program, its values and every name. A new serial means that the current
// program's values were replaced (a program change).
struct BankView {
    uint64_t serial = 0;
    int32_t current = 0;
    float values[kParamCount] = {};
    float portValues[kParamCount] = {}; // the values in port units
    char names[kNumPrograms][kProgramNameSize] = {};
};

// The largest notice on the notify port, with its event header: a name (a tuple of an Int and
// a String of kProgramNameSize bytes) or the values (a vector of kParamCount floats).
constexpr uint32_t kLargestNotice = 256;
static_assert(kLargestNotice >= sizeof(LV2_Atom_Event) + 16 + 2 * 16 + 8 + kParamCount * 4 + 16);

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

    // Host features (each may be null).
    LV2_URID_Map* urids = nullptr;
    LV2_Log_Log* log = nullptr;
    LV2_Worker_Schedule* worker = nullptr;
    MessageUrids ids;
    LV2_URID bankKey = 0;
    LV2_URID chunkType = 0;
    LV2_URID errorType = 0;
    LV2_URID warningType = 0;

    // Ports.
    const float* in[2] = {};
    float* out[2] = {};
    const float* control[kParamCount] = {};
    float* meter[kMeterCount] = {};
    const LV2_Atom_Sequence* requests = nullptr;
    LV2_Atom_Sequence* notify = nullptr;

    // Audio side (and instantiate/activate, which nothing overlaps).
    bool programPending = true; // the next block starts as a program change (reset)
    bool portsSeen = false;
    uint32_t seenBits[kParamCount] = {};
    float applied[kParamCount] = {};
    uint64_t restoreHeard = 0;
    // The bank as the notify port knows it, and what it still has to tell.
    int32_t shownCurrent = 0;
    float shownValues[kParamCount] = {}; // port units
    char shownNames[kNumPrograms][kProgramNameSize] = {};
    uint64_t namesToSend[2] = {}; // one bit per program
    bool programToSend = false;
    bool valuesToSend = false;
    bool resultToSend = false;
    int32_t result = 0;
    WorkRequest outgoing; // the request being handed to the worker
    LV2_Atom_Forge forge;

    // Store side -> run() and run() -> store side.
    TripleBuffer<BankView> bankOut;
    TripleBuffer<AppliedValues> appliedOut;

    // Under the store's lock.
    uint64_t restoreSerial = 0;

    void message(bool error, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Under the store's lock: the current program takes the values the ports made of it, unless
    // a program change came after them.
    void foldApplied();
    // Under the store's lock: the store as it is now goes to run(); a new serial when the current
    // program's values were replaced.
    void publishBank(bool currentReplaced);
};

void Face::foldApplied() {
    appliedOut.update();
    const AppliedValues& a = appliedOut.readSlot();
    if (a.valid && a.restoreSerial == restoreSerial)
        for (int32_t i = 0; i < kParamCount; ++i)
            if (std::bit_cast<uint32_t>(store.parameter(i)) != std::bit_cast<uint32_t>(a.values[i]))
                store.setParameter(i, a.values[i]);
}

void Face::publishBank(bool currentReplaced) {
    if (currentReplaced) ++restoreSerial;
    BankView& view = bankOut.writeSlot();
    view.serial = restoreSerial;
    view.current = store.currentProgram();
    std::memcpy(view.values, store.bank()[view.current].values, sizeof view.values);
    for (int32_t i = 0; i < kParamCount; ++i)
        view.portValues[i] = map.portValue(i, view.values[i]);
    for (int32_t p = 0; p < kNumPrograms; ++p)
        std::memcpy(view.names[p], store.bank()[p].name, kProgramNameSize);
    bankOut.publish();
}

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
    LV2_Worker_Schedule* worker = nullptr;
    for (const LV2_Feature* const* f = features; f && *f; ++f) {
        if (!(*f)->URI) continue; // some hosts pass a feature with no URI
        if (std::strcmp((*f)->URI, LV2_URID__map) == 0)
            urids = static_cast<LV2_URID_Map*>((*f)->data);
        else if (std::strcmp((*f)->URI, LV2_LOG__log) == 0)
            log = static_cast<LV2_Log_Log*>((*f)->data);
        else if (std::strcmp((*f)->URI, LV2_WORKER__schedule) == 0)
            worker = static_cast<LV2_Worker_Schedule*>((*f)->data);
    }

    auto* face = new (std::nothrow) Face;
    if (!face || !face->store.ok()) {
        std::fprintf(stderr, "K27 Reverb: not enough memory for an instance\n");
        delete face;
        return nullptr;
    }
    face->urids = urids;
    face->log = log;
    face->worker = worker;
    if (urids) {
        face->ids = MessageUrids(urids);
        lv2_atom_forge_init(&face->forge, urids);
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
        for (int32_t p = 0; p < kNumPrograms; ++p)
            std::memcpy(face->shownNames[p], FactoryBank[p].name, kProgramNameSize);
        for (int32_t i = 0; i < kParamCount; ++i)
            face->shownValues[i] = face->map.portValue(i, face->applied[i]);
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
    else if (!worker && log) // command-line tools offer neither and connect no atom port
        face->message(false, "the host offers no worker: program and file requests are ignored");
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
    else if (port >= kFirstMeter && port < kControlIn)
        face.meter[port - kFirstMeter] = static_cast<float*>(data);
    else if (port == kControlIn)
        face.requests = static_cast<const LV2_Atom_Sequence*>(data);
    else if (port == kNotifyOut)
        face.notify = static_cast<LV2_Atom_Sequence*>(data);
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

    if (face.bankOut.update()) {
        const BankView& view = face.bankOut.readSlot();
        if (view.serial != face.restoreHeard) {
            std::memcpy(face.applied, view.values, sizeof face.applied);
            std::memcpy(face.shownValues, view.portValues, sizeof face.shownValues);
            face.restoreHeard = view.serial;
            program = true;
            face.valuesToSend = true;
            // The ports as they are now stand for the new values: only later moves count.
            for (int32_t i = 0; i < kParamCount; ++i)
                if (face.control[i]) face.seenBits[i] = std::bit_cast<uint32_t>(*face.control[i]);
            face.portsSeen = true;
        }
        if (view.current != face.shownCurrent) {
            face.shownCurrent = view.current;
            face.programToSend = true;
        }
        for (int32_t p = 0; p < kNumPrograms; ++p)
            if (std::memcmp(view.names[p], face.shownNames[p], kProgramNameSize) != 0) {
                std::memcpy(face.shownNames[p], view.names[p], kProgramNameSize);
                face.namesToSend[p / 64] |= uint64_t{1} << (p % 64);
            }
    }

    bool changed = program;
    face.runner.beginBatch();
    for (int32_t i = 0; i < kParamCount; ++i) {
        if (!face.control[i]) continue;
        const float value = *face.control[i];
        const uint32_t bits = std::bit_cast<uint32_t>(value);
        if (face.portsSeen && bits == face.seenBits[i]) continue;
        face.seenBits[i] = bits;
        face.shownValues[i] = face.map.clipped(i, value);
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

// The block's peaks to the meter ports. Only run() touches the runner's meter cells here, so a
// load and a store do what an exchange would, without a locked instruction.
void writeMeters(Face& face) {
    EngineMeters& m = face.runner.meters;
    std::atomic<float>* levels[4] = {&m.inPeakL, &m.inPeakR, &m.outPeakL, &m.outPeakR};
    for (uint32_t k = 0; k < 4; ++k) {
        const float peak = levels[k]->load(std::memory_order_relaxed);
        levels[k]->store(0.0f, std::memory_order_relaxed);
        if (face.meter[k]) *face.meter[k] = peak;
    }
    if (face.meter[ModLight])
        *face.meter[ModLight] = m.lfoPositive.load(std::memory_order_relaxed) ? 1.0f : 0.0f;
}

// Reads the requests on the control port: a bank request is answered here, the others go to the
// worker. Anything else is ignored.
void readRequests(Face& face) {
    const LV2_Atom_Sequence* sequence = face.requests;
    if (!sequence || !face.ids.mapped() || sequence->atom.type != face.ids.atomSequence) return;
    const uint32_t total = sequence->atom.size;
    if (total < sizeof(LV2_Atom_Sequence_Body)) return;
    const auto* base = reinterpret_cast<const uint8_t*>(&sequence->body);
    uint32_t offset = sizeof(LV2_Atom_Sequence_Body);
    while (offset + sizeof(LV2_Atom_Event) <= total) {
        const auto* event = reinterpret_cast<const LV2_Atom_Event*>(base + offset);
        const uint32_t room =
            total - offset - static_cast<uint32_t>(offsetof(LV2_Atom_Event, body));
        if (event->body.size > room - sizeof(LV2_Atom)) break; // runs past the sequence
        const Request request = parseRequest(face.ids, &event->body, room);
        if (request.kind == RequestKind::SendBank) {
            face.programToSend = true;
            face.valuesToSend = true;
            face.namesToSend[0] = face.namesToSend[1] = ~uint64_t{0};
        } else if (request.kind != RequestKind::None && face.worker &&
                   toWorkRequest(request, face.outgoing)) {
            face.worker->schedule_work(face.worker->handle, face.outgoing.usedSize(),
                                       &face.outgoing);
        }
        offset +=
            lv2_atom_pad_size(static_cast<uint32_t>(sizeof(LV2_Atom_Event)) + event->body.size);
    }
}

// Tells the notify port what changed, as far as its buffer holds; the rest follows in the next
// blocks.
void writeNotices(Face& face) {
    LV2_Atom_Sequence* sequence = face.notify;
    if (!sequence) return;
    const uint32_t capacity = sequence->atom.size + static_cast<uint32_t>(sizeof(LV2_Atom));
    LV2_Atom_Forge& forge = face.forge;
    const MessageUrids& ids = face.ids;
    if (!ids.mapped() || capacity < sizeof(LV2_Atom_Sequence)) {
        if (capacity >= sizeof(LV2_Atom_Sequence)) {
            sequence->atom.size = sizeof(LV2_Atom_Sequence_Body);
            sequence->atom.type = 0;
        }
        return;
    }
    const bool pending = face.programToSend || face.valuesToSend || face.resultToSend ||
                         (face.namesToSend[0] | face.namesToSend[1]) != 0;
    if (!pending) { // the usual block: an empty sequence
        sequence->atom.type = ids.atomSequence;
        sequence->atom.size = sizeof(LV2_Atom_Sequence_Body);
        sequence->body.unit = 0;
        sequence->body.pad = 0;
        return;
    }
    lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(sequence), capacity);
    LV2_Atom_Forge_Frame frame;
    lv2_atom_forge_sequence_head(&forge, &frame, 0);
    auto room = [&] { return forge.size - forge.offset >= kLargestNotice; };
    auto begin = [&](LV2_Atom_Forge_Frame& object, LV2_URID key) {
        lv2_atom_forge_frame_time(&forge, 0);
        lv2_atom_forge_object(&forge, &object, 0, ids.patchSet);
        lv2_atom_forge_key(&forge, ids.patchProperty);
        lv2_atom_forge_urid(&forge, key);
        lv2_atom_forge_key(&forge, ids.patchValue);
    };
    LV2_Atom_Forge_Frame object;
    if (face.programToSend && room()) {
        begin(object, ids.program);
        lv2_atom_forge_int(&forge, face.shownCurrent);
        lv2_atom_forge_pop(&forge, &object);
        face.programToSend = false;
    }
    if (face.valuesToSend && room()) {
        begin(object, ids.values);
        lv2_atom_forge_vector(&forge, sizeof(float), ids.atomFloat, kParamCount, face.shownValues);
        lv2_atom_forge_pop(&forge, &object);
        face.valuesToSend = false;
    }
    for (int32_t w = 0; w < 2; ++w) {
        uint64_t& word = face.namesToSend[w];
        while (word != 0 && room()) {
            const int32_t p = 64 * w + std::countr_zero(word);
            const uint64_t bit = uint64_t{1} << (p % 64);
            begin(object, ids.nameOf);
            LV2_Atom_Forge_Frame tuple;
            lv2_atom_forge_tuple(&forge, &tuple);
            lv2_atom_forge_int(&forge, p);
            const char* name = face.shownNames[p];
            lv2_atom_forge_string(&forge, name,
                                  static_cast<uint32_t>(strnlen(name, kProgramNameSize - 1)));
            lv2_atom_forge_pop(&forge, &tuple);
            lv2_atom_forge_pop(&forge, &object);
            word &= ~bit;
        }
    }
    if (face.resultToSend && room()) {
        begin(object, ids.fileResult);
        lv2_atom_forge_int(&forge, face.result);
        lv2_atom_forge_pop(&forge, &object);
        face.resultToSend = false;
    }
    lv2_atom_forge_pop(&forge, &frame);
}

void run(LV2_Handle handle, uint32_t frames) {
    Face& face = *static_cast<Face*>(handle);
    readRequests(face);
    takeChanges(face);
    if (!face.in[0] || !face.in[1] || !face.out[0] || !face.out[1]) {
        face.runner.process(nullptr, nullptr, 0, true); // still takes the changes
        writeNotices(face);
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
    writeNotices(face);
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
        face.foldApplied();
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
    face.publishBank(true);
    return LV2_STATE_SUCCESS;
}

const LV2_State_Interface kStateInterface = {save, restore};

// ---- worker ----

LV2_Worker_Status work(LV2_Handle handle, LV2_Worker_Respond_Function respond,
                       LV2_Worker_Respond_Handle responder, uint32_t size, const void* data) {
    Face& face = *static_cast<Face*>(handle);
    // On the stack: a host may run work() on its worker thread and, during a preset load,
    // synchronously on another.
    WorkRequest request;
    if (!fromWorkBytes(data, size, request)) return LV2_WORKER_ERR_UNKNOWN;
    const BankOpHooks hooks{
        [](void* f) { static_cast<Face*>(f)->foldApplied(); },
        [](void* f, bool replaced) { static_cast<Face*>(f)->publishBank(replaced); },
        &face,
    };
    const BankOpResult outcome = runBankOp(face.store, request, hooks);
    if (outcome.isFileAction) {
        if (outcome.code != 0)
            face.message(true, "%s %s failed (code %d)",
                         request.kind == RequestKind::LoadBank      ? "loading the bank"
                         : request.kind == RequestKind::SaveBank    ? "saving the bank"
                         : request.kind == RequestKind::LoadProgram ? "loading the program"
                                                                    : "saving the program",
                         request.text, static_cast<int>(outcome.code));
        respond(responder, sizeof outcome.code, &outcome.code);
    }
    return LV2_WORKER_SUCCESS;
}

// The audio thread: a file action's outcome, for the notify port.
LV2_Worker_Status workResponse(LV2_Handle handle, uint32_t size, const void* data) {
    Face& face = *static_cast<Face*>(handle);
    if (size == sizeof(int32_t)) {
        std::memcpy(&face.result, data, sizeof face.result);
        face.resultToSend = true;
    }
    return LV2_WORKER_SUCCESS;
}

const LV2_Worker_Interface kWorkerInterface = {work, workResponse, nullptr};

const void* extensionData(const char* uri) {
    if (uri && std::strcmp(uri, LV2_STATE__interface) == 0) return &kStateInterface;
    if (uri && std::strcmp(uri, LV2_WORKER__interface) == 0) return &kWorkerInterface;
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
