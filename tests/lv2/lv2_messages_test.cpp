// The program bar's messages on the atom port pair, through the bundle as liblilv loads it: every
// request reaches the program store (seen through the saved state and the notify port), the
// bank request is answered in pieces that fit the notify buffer, malformed messages change
// nothing and reach no worker, and run() allocates nothing while it reads and answers them.
#include "core/factory_bank.h"
#include "core/reverb_core.h"
#include "lv2/bank_ops.h"
#include "lv2/messages.h"
#include "lv2/port_map.h"
#include "lilv_wiring.h"

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/log/log.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <gtest/gtest.h>

#include "../common/allocation_counter.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace k27::lv2;
using k27test::gAllocations;
using k27test::gCounting;

// The bundle's path comes from the build. SetUpTestSuite puts the folder that holds it on LV2_PATH
// so that lilv loads this bundle.
const std::string kBundle = K27_LV2_BUNDLE;

// Features the fixture hands the plugin: URID mapping, a log that drops everything, and a worker
// schedule that stores requests for the test to run by hand. Each feature struct holds `this` as
// its handle, so a copy of a Host would still point its features at the original.
struct Host {
    // URIs mapped so far. Each new URI gets the next number, starting at 1, so 0 is never handed
    // out.
    std::map<std::string, LV2_URID> ids;
    // Worker requests, in order: a ring of slots whose room is reserved, as a host's ring is,
    // so that a request scheduled inside run() allocates nothing.
    std::vector<std::vector<uint8_t>> ring = std::vector<std::vector<uint8_t>>(64);
    // Count of filled ring slots since the last take(). schedule() writes to ring[used] and
    // refuses once it reaches the ring's 64 slots.
    size_t used = 0;
    Host() {
        for (auto& slot : ring)
            slot.reserve(sizeof(k27::lv2::WorkRequest));
    }
    // Copies the filled slots out and resets the count. Copying rather than moving leaves each
    // slot's reserved room in place for later requests.
    std::vector<std::vector<uint8_t>> take() {
        std::vector<std::vector<uint8_t>> out(ring.begin(), ring.begin() + used);
        used = 0;
        return out;
    }

    // emplace inserts nothing when the URI is already present, so a repeated URI returns its first
    // number. For a new URI, size()+1 is computed before the insert: the third distinct URI gets
    // 3.
    static LV2_URID map(LV2_URID_Map_Handle handle, const char* uri) {
        auto& ids = static_cast<Host*>(handle)->ids;
        return ids.emplace(uri, static_cast<LV2_URID>(ids.size() + 1)).first->second;
    }
    // Log calls are accepted and dropped, reporting 0 characters written.
    static int vprintf(LV2_Log_Handle, LV2_URID, const char*, va_list) { return 0; }
    static int printf(LV2_Log_Handle, LV2_URID, const char*, ...) { return 0; }
    // Refuses with LV2_WORKER_ERR_NO_SPACE when all slots are used or the request exceeds the
    // slot's reserved room. Otherwise assign() fits inside that room, so scheduling from run()
    // does not allocate.
    static LV2_Worker_Status schedule(LV2_Worker_Schedule_Handle handle, uint32_t size,
                                      const void* data) {
        auto& self = *static_cast<Host*>(handle);
        if (self.used == self.ring.size() || size > self.ring[self.used].capacity())
            return LV2_WORKER_ERR_NO_SPACE;
        const auto* bytes = static_cast<const uint8_t*>(data);
        self.ring[self.used++].assign(bytes, bytes + size);
        return LV2_WORKER_SUCCESS;
    }

    // The static callbacks cast the handle back to this Host.
    LV2_URID_Map mapFeature{this, &Host::map};
    LV2_Log_Log logFeature{this, &Host::printf, &Host::vprintf};
    LV2_Worker_Schedule workerFeature{this, &Host::schedule};
    LV2_Feature mapEntry{LV2_URID__map, &mapFeature};
    LV2_Feature logEntry{LV2_LOG__log, &logFeature};
    LV2_Feature workerEntry{LV2_WORKER__schedule, &workerFeature};
    // The null-terminated feature list that lilv_plugin_instantiate takes.
    const LV2_Feature* all[4] = {&mapEntry, &logEntry, &workerEntry, nullptr};
};

// A notice copied out of the notify buffer, which the next block overwrites.
struct Told {
    // None marks an event parseNotice could not read, and runBlock expects no event to give it.
    Notice::Kind kind = Notice::None;
    int32_t number = 0;
    // Filled only when the notice carried parameter values, and then with kParamCount of them.
    std::vector<float> values;
    std::string name;
};

// Shared by the whole suite: loaded once in SetUpTestSuite and freed in TearDownTestSuite. gPlugin
// stays null if the plugin URI was not found, and then every SetUp fails its first assertion.
LilvWorld* gWorld = nullptr;
const LilvPlugin* gPlugin = nullptr;

class Lv2Messages : public ::testing::Test {
  protected:
    // The final argument 1 replaces any LV2_PATH already set. This has to happen before
    // lilv_world_load_all, which reads the variable.
    static void SetUpTestSuite() {
        setenv("LV2_PATH",
               (std::filesystem::path(kBundle).parent_path().string() + ":/usr/lib/lv2").c_str(),
               1);
        gWorld = lilv_world_new();
        lilv_world_load_all(gWorld);
        // The URI node is needed only for the lookup, so it is freed at once. The plugin pointer
        // belongs to the world.
        LilvNode* uri = lilv_new_uri(gWorld, kPluginUri);
        gPlugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(gWorld), uri);
        lilv_node_free(uri);
    }
    static void TearDownTestSuite() { lilv_world_free(gWorld); }

    // Each test gets a fresh temporary folder and instance. MessageUrids is built through the same
    // host map the plugin receives, so the test and the plugin use the same URIDs.
    void SetUp() override {
        ASSERT_NE(gPlugin, nullptr);
        // mkdtemp overwrites the trailing X characters in place, so pattern afterwards names the
        // created folder.
        char pattern[] = "/tmp/k27-lv2-msg-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        ids = MessageUrids(&host.mapFeature);
        instance = lilv_plugin_instantiate(gPlugin, 48000.0, host.all);
        ASSERT_NE(instance, nullptr);
        // Hands the instance the audio buffers, the ports array and the two atom buffers before
        // any run.
        k27test::wireAndActivate(instance, audio, ports, control.data(), notify.data());
        worker = static_cast<const LV2_Worker_Interface*>(
            lilv_instance_get_extension_data(instance, LV2_WORKER__interface));
        state = static_cast<const LV2_State_Interface*>(
            lilv_instance_get_extension_data(instance, LV2_STATE__interface));
        ASSERT_NE(worker, nullptr);
        ASSERT_NE(state, nullptr);
        runBlock(); // the start-up block: nothing to tell yet
    }
    // Deactivates before freeing, then removes the folder together with any bank or program files
    // a test saved there.
    void TearDown() override {
        lilv_instance_deactivate(instance);
        lilv_instance_free(instance);
        std::filesystem::remove_all(folder);
    }

    // The control port's sequence for the next block, with `atoms` as its events.
    void queue(const std::vector<std::vector<uint8_t>>& atoms) {
        // The forge writes straight over the sequence rawRun left in the control buffer. Every
        // event is stamped at frame 0, and popping the frame fixes the sequence's total size.
        LV2_Atom_Forge forge;
        lv2_atom_forge_init(&forge, &host.mapFeature);
        lv2_atom_forge_set_buffer(&forge, control.data(), control.size());
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_sequence_head(&forge, &frame, 0);
        for (const auto& atom : atoms) {
            lv2_atom_forge_frame_time(&forge, 0);
            lv2_atom_forge_write(&forge, atom.data(), static_cast<uint32_t>(atom.size()));
        }
        lv2_atom_forge_pop(&forge, &frame);
    }
    // forgeRequest writes the request as one atom into room for the longest path plus 256 bytes.
    // The vector is then cut to the atom header plus its body, so it holds exactly that one atom.
    std::vector<uint8_t> message(const Request& request) {
        std::vector<uint8_t> bytes(kMaxPathSize + 256);
        LV2_Atom_Forge forge;
        lv2_atom_forge_init(&forge, &host.mapFeature);
        lv2_atom_forge_set_buffer(&forge, bytes.data(), bytes.size());
        EXPECT_TRUE(forgeRequest(forge, ids, request));
        const auto* atom = reinterpret_cast<const LV2_Atom*>(bytes.data());
        bytes.resize(sizeof(LV2_Atom) + atom->size);
        return bytes;
    }

    // One block of 64 frames; the notify port offers `notifyCapacity` bytes. Returns its
    // notices, in order.
    void rawRun(uint32_t notifyCapacity) {
        // The notify sequence header announces the capacity the host offers: its size is that
        // capacity less the atom header, so offering 1024 gives 1016. The plugin writes its answer
        // over this header.
        auto* out = reinterpret_cast<LV2_Atom_Sequence*>(notify.data());
        out->atom.type = 0;
        out->atom.size = notifyCapacity - sizeof(LV2_Atom);
        lilv_instance_run(instance, 64);
        // The host empties the control port after each block.
        auto* in = reinterpret_cast<LV2_Atom_Sequence*>(control.data());
        // An event-free sequence: its size covers only the sequence body header, so the next block
        // sees no message a second time.
        in->atom.type = ids.atomSequence;
        in->atom.size = sizeof(LV2_Atom_Sequence_Body);
    }
    // Reads the notify port before the next block overwrites it, copying each notice's values and
    // name into a Told. It also checks that the plugin kept within the capacity offered.
    std::vector<Told> runBlock(uint32_t notifyCapacity = kAtomBufferSize) {
        rawRun(notifyCapacity);
        const auto* out = reinterpret_cast<const LV2_Atom_Sequence*>(notify.data());
        std::vector<Told> notices;
        EXPECT_LE(out->atom.size + sizeof(LV2_Atom), notifyCapacity);
        LV2_ATOM_SEQUENCE_FOREACH(out, event) {
            // An event's body size leaves out its own atom header, so the header is added back to
            // give parseNotice the whole atom's length.
            const Notice n = parseNotice(ids, &event->body, event->body.size + sizeof(LV2_Atom));
            EXPECT_NE(n.kind, Notice::None);
            // A notice without a name is kept with an empty string.
            Told told{n.kind, n.number, {}, n.name ? n.name : ""};
            if (n.values) told.values.assign(n.values, n.values + kParamCount);
            notices.push_back(told);
        }
        return notices;
    }
    // Runs the scheduled work as a host's worker thread would, its responses in the next block.
    std::vector<Told> work() {
        // Every request runs first, and work() may hand responses to respond(). Those are
        // delivered through work_response only once all requests have run, so run() can report
        // their outcomes in the block that follows.
        for (const auto& r : host.take())
            worker->work(instance->lv2_handle, respond, this, static_cast<uint32_t>(r.size()),
                         r.data());
        for (const auto& response : responses)
            worker->work_response(instance->lv2_handle, static_cast<uint32_t>(response.size()),
                                  response.data());
        responses.clear();
        return runBlock();
    }
    // Copies each response so it outlives the call that passed it in.
    static LV2_Worker_Status respond(LV2_Worker_Respond_Handle handle, uint32_t size,
                                     const void* data) {
        auto& self = *static_cast<Lv2Messages*>(handle);
        const auto* bytes = static_cast<const uint8_t*>(data);
        self.responses.emplace_back(bytes, bytes + size);
        return LV2_WORKER_SUCCESS;
    }
    // One request takes two blocks. The first reads the message and may schedule work. The second,
    // after the worker has run, carries the answers. Only the second block's notices are returned;
    // whatever the first block told is dropped.
    std::vector<Told> send(const Request& request) {
        queue({message(request)});
        runBlock();
        return work();
    }

    // The program store as the state interface saves it.
    struct Saved {
        int32_t current = -1;
        ProgramBank bank{};
    };
    // Restores the plugin's saved state into a separate ReverbCore, so the program store is read
    // as the plugin would persist it, not through its ports. The value core.lock() returns is kept
    // alive across the restore and both reads.
    Saved saved() {
        const std::vector<uint8_t> blob = k27test::savedState(instance);
        EXPECT_FALSE(blob.empty());
        k27::ReverbCore core;
        auto lock = core.lock();
        EXPECT_EQ(core.restoreState(blob.data(), blob.size()), 0);
        Saved s;
        s.current = core.currentProgram();
        s.bank = core.bank();
        return s;
    }
    std::string path(const char* name) const { return folder + "/" + name; }

    Host host;
    MessageUrids ids;
    LilvInstance* instance = nullptr;
    const LV2_Worker_Interface* worker = nullptr;
    const LV2_State_Interface* state = nullptr;
    // Four channels of 64 frames, matching the 64-frame blocks rawRun runs.
    float audio[4][64] = {};
    float ports[kPortCount] = {};
    // Both atom buffers hold kAtomBufferSize bytes, the capacity runBlock offers by default.
    std::vector<uint8_t> control = std::vector<uint8_t>(kAtomBufferSize);
    std::vector<uint8_t> notify = std::vector<uint8_t>(kAtomBufferSize);
    std::vector<std::vector<uint8_t>> responses;
    std::string folder;
};

// Returns the first notice of the given kind. A negative number matches any number; otherwise the
// numbers must be equal. Returns null when nothing matches.
const Told* find(const std::vector<Told>& notices, Notice::Kind kind, int32_t number = -1) {
    for (const Told& n : notices)
        if (n.kind == kind && (number < 0 || n.number == number)) return &n;
    return nullptr;
}

// The Values notice carries port values. Normalizing each through PortMap has to give back program
// 40's factory value to within 2^-24.
TEST_F(Lv2Messages, SelectingAProgramReachesTheStoreAndTheNotifyPort) {
    const std::vector<Told> notices = send(makeRequest(RequestKind::SelectProgram, 40));
    EXPECT_EQ(saved().current, 40);
    const Told* program = find(notices, Notice::Program);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->number, 40);
    const Told* values = find(notices, Notice::Values);
    ASSERT_NE(values, nullptr);
    const PortMap portMap;
    for (int32_t i = 0; i < kParamCount; ++i)
        EXPECT_NEAR(portMap.normalized(i, values->values[i]), FactoryBank[40].values[i], 0x1p-24f)
            << i;
}

TEST_F(Lv2Messages, ProgramEditsReachTheStoreAndTellTheNamesThatChanged) {
    // Knob moves made through the ports belong to the program they were made on.
    ports[kFirstControl + 8] = 7.5f;
    runBlock();
    send(makeRequest(RequestKind::Rename, 0, "  Hall of Mirrors"));
    send(makeRequest(RequestKind::Favourite, 0, nullptr, '3'));
    // Program 0 is still current, so CopyTo 90 copies its values and name. The expected names show
    // the copy's mark slot holds a space, not '3'.
    const std::vector<Told> copied = send(makeRequest(RequestKind::CopyTo, 90));
    const Saved s = saved();
    // The '3' mark took the first of the two leading spaces: "  Hall of Mirrors" became "3 Hall of
    // Mirrors".
    EXPECT_STREQ(s.bank[0].name, "3 Hall of Mirrors");
    EXPECT_STREQ(s.bank[90].name, "  Hall of Mirrors"); // the copy has no favourite mark
    EXPECT_EQ(std::memcmp(s.bank[90].values, s.bank[0].values, sizeof s.bank[0].values), 0);
    EXPECT_EQ(s.bank[0].values[8], PortMap().normalized(8, 7.5f));
    const Told* name = find(copied, Notice::NameOf, 90);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->name, "  Hall of Mirrors");
    EXPECT_EQ(find(copied, Notice::NameOf, 0), nullptr); // only what changed

    // A name without prefix is stored with one, as the VST 2 face does.
    send(makeRequest(RequestKind::Rename, 0, "Plain"));
    EXPECT_STREQ(saved().bank[0].name, "  Plain");

    // The restore brings the whole bank back to FactoryBank byte for byte and makes program 0
    // current.
    send(makeRequest(RequestKind::RestoreFactory));
    const Saved restored = saved();
    EXPECT_EQ(std::memcmp(&restored.bank, FactoryBank, sizeof restored.bank), 0);
    EXPECT_EQ(restored.current, 0);
}

// File requests run in the worker, which send() drives. A FileResult number of 0 marks success.
TEST_F(Lv2Messages, BankAndProgramFilesGoThroughTheWorker) {
    send(makeRequest(RequestKind::Rename, 0, "  Saved Name"));
    const std::string bank = path("bank.fxb"), program = path("program.fxp");
    std::vector<Told> notices = send(makeRequest(RequestKind::SaveBank, 0, bank.c_str()));
    ASSERT_NE(find(notices, Notice::FileResult), nullptr);
    EXPECT_EQ(find(notices, Notice::FileResult)->number, 0);
    send(makeRequest(RequestKind::SelectProgram, 7));
    send(makeRequest(RequestKind::SaveProgram, 0, program.c_str()));
    EXPECT_EQ(std::filesystem::file_size(bank), 18588u);
    EXPECT_EQ(std::filesystem::file_size(program), 144u);

    send(makeRequest(RequestKind::RestoreFactory));
    // The earlier rename comes back from the bank file after the factory restore, and its new name
    // is told for program 0.
    notices = send(makeRequest(RequestKind::LoadBank, 0, bank.c_str()));
    EXPECT_EQ(find(notices, Notice::FileResult)->number, 0);
    EXPECT_STREQ(saved().bank[0].name, "  Saved Name");
    ASSERT_NE(find(notices, Notice::NameOf, 0), nullptr);

    // Program 7's sound into program 3, which keeps its own favourite slot.
    send(makeRequest(RequestKind::SelectProgram, 3));
    // The '5' mark has to survive the program load. Only the first name character is kept; the
    // rest of the name and every value come from program 7's file.
    send(makeRequest(RequestKind::Favourite, 3, nullptr, '5'));
    send(makeRequest(RequestKind::LoadProgram, 0, program.c_str()));
    const Saved s = saved();
    EXPECT_EQ(std::memcmp(s.bank[3].values, FactoryBank[7].values, sizeof s.bank[3].values), 0);
    EXPECT_EQ(s.bank[3].name[0], '5');
    EXPECT_STREQ(s.bank[3].name + 1, FactoryBank[7].name + 1);

    // A missing file is reported and changes nothing.
    notices = send(makeRequest(RequestKind::LoadBank, 0, path("none.fxb").c_str()));
    ASSERT_NE(find(notices, Notice::FileResult), nullptr);
    EXPECT_NE(find(notices, Notice::FileResult)->number, 0);
    const Saved unchanged = saved();
    // Compared against s, the store as it stood just before the failed load.
    EXPECT_EQ(std::memcmp(&unchanged.bank, &s.bank, sizeof s.bank), 0);
}

// With only 1024 bytes offered, run() sends the bank answer across several blocks without the
// worker. The loop stops at the first empty block, after at most 100 more blocks.
TEST_F(Lv2Messages, TheBankRequestIsAnsweredInPiecesThatFitTheNotifyBuffer) {
    queue({message(makeRequest(RequestKind::SendBank))});
    std::vector<Told> all = runBlock(1024);
    EXPECT_TRUE((host.used == 0)); // answered by run() itself
    EXPECT_LT(all.size(), 128u);
    for (int block = 0; block < 100; ++block) {
        const std::vector<Told> more = runBlock(1024);
        if (more.empty()) break;
        all.insert(all.end(), more.begin(), more.end());
    }
    ASSERT_NE(find(all, Notice::Program), nullptr);
    EXPECT_EQ(find(all, Notice::Program)->number, 0);
    ASSERT_NE(find(all, Notice::Values), nullptr);
    // Every program's name has to arrive in some block. They equal the factory names because this
    // test changes nothing.
    for (int32_t p = 0; p < kNumPrograms; ++p) {
        const Told* name = find(all, Notice::NameOf, p);
        ASSERT_NE(name, nullptr) << p;
        EXPECT_EQ(name->name, FactoryBank[p].name);
    }
}

// A patch:Set built by hand: the property's atom type and URID, the value's type and body.
std::vector<uint8_t> setMessage(const MessageUrids& ids, LV2_URID keyType, LV2_URID key,
                                LV2_URID valueType, const void* body, uint32_t size) {
    // The forge is zeroed and given only the three type URIDs it uses, rather than initialized
    // through the map. The caller can then choose any key type and value type, wrong ones
    // included. The value body is copied raw, `size` bytes of it.
    std::vector<uint8_t> bytes(8192);
    LV2_Atom_Forge forge;
    std::memset(&forge, 0, sizeof forge);
    lv2_atom_forge_set_buffer(&forge, bytes.data(), bytes.size());
    forge.Object = ids.atomObject;
    forge.URID = ids.atomUrid;
    forge.Int = ids.atomInt;
    LV2_Atom_Forge_Frame frame;
    lv2_atom_forge_object(&forge, &frame, 0, ids.patchSet);
    lv2_atom_forge_key(&forge, ids.patchProperty);
    lv2_atom_forge_atom(&forge, sizeof key, keyType);
    lv2_atom_forge_write(&forge, &key, sizeof key);
    lv2_atom_forge_key(&forge, ids.patchValue);
    lv2_atom_forge_atom(&forge, size, valueType);
    lv2_atom_forge_write(&forge, body, size);
    lv2_atom_forge_pop(&forge, &frame);
    // Trimmed to the object's header plus body, as message() does.
    bytes.resize(sizeof(LV2_Atom) + reinterpret_cast<LV2_Atom*>(bytes.data())->size);
    return bytes;
}

TEST_F(Lv2Messages, MalformedOrUnknownMessagesChangeNothingAndReachNoWorker) {
    send(makeRequest(RequestKind::Rename, 5, "  Before")); // something that is not the factory bank
    const Saved before = saved();
    const int32_t program = 12, tooHigh = 128, negative = -1, badMark = 'x';
    const char noNul[4] = {'a', 'b', 'c', 'd'};
    const char empty[1] = {0};
    const int32_t zero = 0;
    // A hand-built tuple body of two Int atoms, each laid out as size 4, type, value and 4 bytes
    // of padding. The first value is 3; the second is 'x', which is not a digit.
    const int32_t favourite[8] = {4, static_cast<int32_t>(ids.atomInt), 3,       0,
                                  4, static_cast<int32_t>(ids.atomInt), badMark, 0};
    // Mapped through the same host map, so it is a valid URID the plugin simply has no property
    // for.
    const LV2_URID unknown = host.map(&host, "urn:k27:test#unknown");
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const std::vector<Case> cases = {
        {"program out of range",
         setMessage(ids, ids.atomUrid, ids.program, ids.atomInt, &tooHigh, 4)},
        {"negative copy target",
         setMessage(ids, ids.atomUrid, ids.copyTo, ids.atomInt, &negative, 4)},
        {"program as a float",
         setMessage(ids, ids.atomUrid, ids.program, ids.atomFloat, &program, 4)},
        {"property not a URID",
         setMessage(ids, ids.atomInt, ids.program, ids.atomInt, &program, 4)},
        {"unknown property", setMessage(ids, ids.atomUrid, unknown, ids.atomInt, &program, 4)},
        {"name without its end",
         setMessage(ids, ids.atomUrid, ids.programName, ids.atomString, noNul, 4)},
        {"empty path", setMessage(ids, ids.atomUrid, ids.loadBank, ids.atomPath, empty, 1)},
        {"path as a string",
         setMessage(ids, ids.atomUrid, ids.loadBank, ids.atomString, "/tmp/x", 7)},
        {"favourite mark not a digit",
         setMessage(ids, ids.atomUrid, ids.favourite, ids.atomTuple, favourite, sizeof favourite)},
        {"factory restore false",
         setMessage(ids, ids.atomUrid, ids.restoreFactory, ids.atomBool, &zero, 4)},
        {"not an object",
         std::vector<uint8_t>{4, 0, 0, 0, static_cast<uint8_t>(ids.atomInt), 0, 0, 0, 1, 0, 0, 0}},
    };
    // Each case runs alone. The block that reads it has to schedule nothing, and work() then runs
    // one more block so that any notice the case caused is drained before the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        queue({c.bytes});
        runBlock();
        EXPECT_TRUE((host.used == 0));
        work();
    }
    // A value whose size runs past its object, and an event running past the sequence.
    std::vector<uint8_t> truncated =
        setMessage(ids, ids.atomUrid, ids.program, ids.atomInt, &program, 4);
    const LV2_Atom* value = nullptr;
    lv2_atom_object_get(reinterpret_cast<const LV2_Atom_Object*>(truncated.data()), ids.patchValue,
                        &value, 0);
    ASSERT_NE(value, nullptr);
    // The value now claims 4000 bytes, far past the end of its object and of the message.
    const_cast<LV2_Atom*>(value)->size = 4000;
    queue({truncated});
    runBlock();
    queue({message(makeRequest(RequestKind::SelectProgram, program))});
    // Taking 8 bytes off the sequence size leaves the SelectProgram event running past the
    // sequence. The final comparison shows program 12 did not become current.
    reinterpret_cast<LV2_Atom_Sequence*>(control.data())->atom.size -= 8;
    runBlock();
    EXPECT_TRUE((host.used == 0));

    const Saved after = saved();
    EXPECT_EQ(after.current, before.current);
    EXPECT_EQ(std::memcmp(&after.bank, &before.bank, sizeof after.bank), 0);
}

TEST_F(Lv2Messages, RunAllocatesNothingWhileItReadsAndAnswersMessages) {
    // The counter does see the module's allocations: instantiation builds an engine.
    gAllocations = 0;
    gCounting = true;
    // Counting a second instantiation proves the counter sees the plugin module's allocations, so
    // the zero counts below mean something.
    LilvInstance* other = lilv_plugin_instantiate(gPlugin, 48000.0, host.all);
    gCounting = false;
    ASSERT_NE(other, nullptr);
    EXPECT_GT(gAllocations.load(), 0);
    lilv_instance_free(other);

    const std::string bank = path("bank.fxb");
    const std::vector<std::vector<uint8_t>> burst = {
        message(makeRequest(RequestKind::SendBank)),
        message(makeRequest(RequestKind::SelectProgram, 20)),
        message(makeRequest(RequestKind::Rename, 0, "  Counted")),
        message(makeRequest(RequestKind::SaveBank, 0, bank.c_str())),
        message(makeRequest(RequestKind::RestoreFactory)),
        setMessage(ids, ids.atomUrid, ids.program, ids.atomInt, "\xff\xff\xff\xff", 4),
    };
    // The same burst is queued three times, each time onto the state the earlier rounds left
    // behind.
    for (int round = 0; round < 3; ++round) {
        queue(burst);
        gAllocations = 0;
        gCounting = true;
        rawRun(2048); // the notify buffer holds only part of the answer
        gCounting = false;
        EXPECT_EQ(gAllocations.load(), 0);
        // Four of the burst's six messages must have been put into the worker ring during that one
        // run.
        EXPECT_EQ(host.used, 4u);
        // The worker may allocate (it runs on its own thread); run() hears its outcome.
        for (const auto& r : host.take())
            worker->work(instance->lv2_handle, respond, this, static_cast<uint32_t>(r.size()),
                         r.data());
        // Counting resumes for work_response and the blocks after it, since both run on the audio
        // side. Up to 20 blocks at 2048 bytes each drain the rest of the bank answer.
        gCounting = true;
        for (const auto& response : responses)
            worker->work_response(instance->lv2_handle, static_cast<uint32_t>(response.size()),
                                  response.data());
        for (int block = 0; block < 20; ++block)
            rawRun(2048);
        gCounting = false;
        responses.clear();
        EXPECT_EQ(gAllocations.load(), 0);
    }
}

} // namespace
