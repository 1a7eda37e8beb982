// The LV2 face with its state restored and saved on one thread while run() goes on in another,
// as Ardour loads a preset. Whatever the interleaving, every save is a whole bank and the last
// restore is what the instance ends with. Also: the program bar's requests run by a worker thread
// while run() goes on and the session is saved.
#include "core/reverb_core.h"
#include "lv2/lv2_face.h"
#include "lv2/port_map.h"
#include "lv2_ports.h"
#include "core/factory_bank.h"
#include "lv2/messages.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/worker/worker.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace k27::lv2;

// Hands out ids from 1 upward in order of first request; a URI asked for again keeps its first id,
// since emplace leaves an existing entry alone. The mutex lets the plug-in's own map calls and the
// test's calls share one table.
struct Urids {
    std::mutex mutex;
    std::map<std::string, LV2_URID> ids;
    static LV2_URID map(LV2_URID_Map_Handle handle, const char* uri) {
        auto& self = *static_cast<Urids*>(handle);
        std::lock_guard lock(self.mutex);
        return self.ids.emplace(uri, static_cast<LV2_URID>(self.ids.size() + 1)).first->second;
    }
};

struct Blob {
    std::vector<uint8_t> bytes;
    LV2_URID key = 0;
};

// Copies whatever value the plug-in stores and ignores key, type and flags, so if one save stores
// more than once, only the last value stays in the Blob.
LV2_State_Status store(LV2_State_Handle handle, uint32_t, const void* value, size_t size, uint32_t,
                       uint32_t) {
    auto& blob = *static_cast<Blob*>(handle);
    const auto* bytes = static_cast<const uint8_t*>(value);
    blob.bytes.assign(bytes, bytes + size);
    return LV2_STATE_SUCCESS;
}

// Points at a blob instead of owning one, so all 200 restores share the two vectors built once.
struct Offer {
    const std::vector<uint8_t>* bytes;
    LV2_URID key;
    LV2_URID type;
};

// Any key but the bank key gets null, so restore finds the bank and nothing else.
const void* retrieve(LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type,
                     uint32_t* flags) {
    const auto& offer = *static_cast<const Offer*>(handle);
    if (key != offer.key) return nullptr;
    *size = offer.bytes->size();
    *type = offer.type;
    *flags = LV2_STATE_IS_POD;
    return offer.bytes->data();
}

// Builds a standalone core with the factory bank copied in and `program` selected, all under the
// core's lock, and returns its saved state. That blob is a whole bank whose current program is
// `program`.
std::vector<uint8_t> factoryBlob(int32_t program) {
    k27::ReverbCore core;
    auto lock = core.lock();
    std::memcpy(core.bank().records, FactoryBank, sizeof core.bank().records);
    core.selectProgram(program);
    return core.saveState();
}

TEST(Lv2Threads, RestoreAndSaveWhileRunning) {
    Urids urids;
    LV2_URID_Map map{&urids, &Urids::map};
    const LV2_Feature mapFeature{LV2_URID__map, &map};
    const LV2_Feature* features[] = {&mapFeature, nullptr};
    const LV2_Descriptor* d = descriptor();
    LV2_Handle h = d->instantiate(d, 48000.0, "", features);
    ASSERT_NE(h, nullptr);
    const auto* state =
        static_cast<const LV2_State_Interface*>(d->extension_data(LV2_STATE__interface));
    const LV2_URID bankKey = Urids::map(&urids, kBankUri);
    const LV2_URID chunk = Urids::map(&urids, LV2_ATOM__Chunk);

    constexpr uint32_t kFrames = 64;
    std::vector<float> in(2 * kFrames, 0.0f), out(2 * kFrames, 0.0f), ports(kPortCount, 0.0f);
    float* const buffers[4] = {in.data(), in.data() + kFrames, out.data(), out.data() + kFrames};
    // Program 0's values go on the control ports; the restores below replace the program, not the
    // ports.
    k27test::connectAudioAndControls([&](uint32_t p, float* data) { d->connect_port(h, p, data); },
                                     buffers, ports.data(), 0);
    d->activate(h);

    // The restores alternate between these two, whose current programs are 3 and 30, so each save
    // can be checked against them.
    const std::vector<uint8_t> blobs[2] = {factoryBlob(3), factoryBlob(30)};
    std::atomic<bool> done{false};
    // Only this thread writes `in` and the ports while it runs, so the main thread touches the
    // instance only through restore and save. The post-increment makes blocks 0, 50, 100 and so on
    // carry a 0.5 impulse.
    std::thread audio([&] {
        uint32_t block = 0;
        while (!done.load(std::memory_order_acquire)) {
            in[0] = (block++ % 50 == 0) ? 0.5f : 0.0f;
            // The host moves a control now and then, as automation does.
            ports[kFirstControl + 0] = static_cast<float>(block % 200);
            d->run(h, kFrames);
        }
    });

    std::vector<std::vector<uint8_t>> saves;
    // Even rounds restore program 3 and odd rounds program 30.
    for (int round = 0; round < 200; ++round) {
        const Offer offer{&blobs[round % 2], bankKey, chunk};
        EXPECT_EQ(state->restore(h, retrieve, const_cast<Offer*>(&offer), 0, nullptr),
                  LV2_STATE_SUCCESS);
        Blob saved;
        EXPECT_EQ(state->save(h, store, &saved, 0, nullptr), LV2_STATE_SUCCESS);
        saves.push_back(std::move(saved.bytes));
    }
    // This release store pairs with the acquire load in the audio loop, which then stops at its
    // next check.
    done.store(true, std::memory_order_release);
    audio.join();

    // Every save is a whole bank: the core reads it back, its current program is one of the two
    // restored, and only that program may hold values that are not the factory's.
    for (const std::vector<uint8_t>& bytes : saves) {
        k27::ReverbCore check;
        auto lock = check.lock();
        // The check demands 0 from restoreState for every save, so any save that is cut off or
        // mixed fails here.
        ASSERT_EQ(check.restoreState(bytes.data(), bytes.size()), 0);
        const int32_t current = check.currentProgram();
        EXPECT_TRUE(current == 3 || current == 30) << current;
        for (int32_t p = 0; p < kNumPrograms; ++p) {
            if (p == current) continue;
            ASSERT_EQ(std::memcmp(&check.bank()[p], &FactoryBank[p], sizeof(ProgramRecord)), 0)
                << p;
        }
    }

    // The last restore stands, as long as the ports stay still.
    const Offer last{&blobs[1], bankKey, chunk};
    // The audio thread has been joined, so no moving port can change the program after this
    // restore.
    ASSERT_EQ(state->restore(h, retrieve, const_cast<Offer*>(&last), 0, nullptr),
              LV2_STATE_SUCCESS);
    // One block applies the restore, so the save below must match blob 30 byte for byte.
    d->run(h, kFrames);
    Blob final;
    ASSERT_EQ(state->save(h, store, &final, 0, nullptr), LV2_STATE_SUCCESS);
    EXPECT_EQ(final.bytes, blobs[1]);

    d->deactivate(h);
    d->cleanup(h);
}

// A host's worker: requests from run() to the worker thread, responses back to the audio thread.
struct Worker {
    // Guards both queues and `stop`, which the audio, worker and main threads all touch.
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::vector<uint8_t>> requests, responses;
    bool stop = false;

    // Called from run() on the audio thread. It copies the request under the lock and notifies
    // after unlocking, so the woken worker does not block on the mutex at once.
    static LV2_Worker_Status schedule(LV2_Worker_Schedule_Handle handle, uint32_t size,
                                      const void* data) {
        auto& self = *static_cast<Worker*>(handle);
        const auto* bytes = static_cast<const uint8_t*>(data);
        {
            std::lock_guard lock(self.mutex);
            self.requests.emplace_back(bytes, bytes + size);
        }
        self.wake.notify_one();
        return LV2_WORKER_SUCCESS;
    }
    // Called from work() on the worker thread. Responses wait here until runBlock hands them to
    // work_response on the audio thread.
    static LV2_Worker_Status respond(LV2_Worker_Respond_Handle handle, uint32_t size,
                                     const void* data) {
        auto& self = *static_cast<Worker*>(handle);
        const auto* bytes = static_cast<const uint8_t*>(data);
        std::lock_guard lock(self.mutex);
        self.responses.emplace_back(bytes, bytes + size);
        return LV2_WORKER_SUCCESS;
    }
};

TEST(Lv2Threads, ProgramRequestsRunByTheWorkerWhileRunningAndSaving) {
    Urids urids;
    LV2_URID_Map map{&urids, &Urids::map};
    Worker worker;
    LV2_Worker_Schedule schedule{&worker, &Worker::schedule};
    const LV2_Feature mapFeature{LV2_URID__map, &map};
    const LV2_Feature workerFeature{LV2_WORKER__schedule, &schedule};
    const LV2_Feature* features[] = {&mapFeature, &workerFeature, nullptr};
    const LV2_Descriptor* d = descriptor();
    LV2_Handle h = d->instantiate(d, 48000.0, "", features);
    ASSERT_NE(h, nullptr);
    const auto* state =
        static_cast<const LV2_State_Interface*>(d->extension_data(LV2_STATE__interface));
    const auto* work =
        static_cast<const LV2_Worker_Interface*>(d->extension_data(LV2_WORKER__interface));
    ASSERT_NE(work, nullptr);
    const MessageUrids ids(&map);

    constexpr uint32_t kFrames = 64;
    std::vector<float> in(2 * kFrames, 0.0f), out(2 * kFrames, 0.0f), ports(kPortCount, 0.0f);
    // uint64_t words keep the atom buffers 8-byte aligned; kAtomBufferSize / 8 words give the full
    // byte size.
    std::vector<uint64_t> control(kAtomBufferSize / 8), notify(kAtomBufferSize / 8);
    float* const buffers[4] = {in.data(), in.data() + kFrames, out.data(), out.data() + kFrames};
    k27test::connectAudioAndControls([&](uint32_t p, float* data) { d->connect_port(h, p, data); },
                                     buffers, ports.data(), 0);
    // connectAudioAndControls leaves the two atom ports to the caller.
    d->connect_port(h, kControlIn, control.data());
    d->connect_port(h, kNotifyOut, notify.data());
    d->activate(h);

    // One request per block, from a fixed list: selects, copies, renames, favourites, the bank.
    auto request = [&](uint32_t n) {
        Request r;
        switch (n % 5) {
        case 0:
            r.kind = RequestKind::SelectProgram;
            break;
        case 1:
            r.kind = RequestKind::CopyTo;
            break;
        case 2:
            r.kind = RequestKind::Rename;
            r.text = "  Busy";
            // Six characters plus the terminating NUL of the literal.
            r.textSize = 7;
            break;
        case 3:
            r.kind = RequestKind::Favourite;
            r.mark = '4';
            break;
        default:
            r.kind = RequestKind::SendBank;
            break;
        }
        r.program = static_cast<int32_t>((n * 37) % kNumPrograms);
        return r;
    };
    // Writes a fresh sequence into the control port, holding one request at frame 0 or none. Then,
    // as a host does between blocks, it delivers the queued responses and runs one block.
    auto runBlock = [&](const Request* r) {
        LV2_Atom_Forge forge;
        lv2_atom_forge_init(&forge, &map);
        lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(control.data()),
                                  kAtomBufferSize);
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_sequence_head(&forge, &frame, 0);
        if (r) {
            lv2_atom_forge_frame_time(&forge, 0);
            forgeRequest(forge, ids, *r);
        }
        lv2_atom_forge_pop(&forge, &frame);
        auto* n = reinterpret_cast<LV2_Atom_Sequence*>(notify.data());
        // run() overwrites the notify sequence's size, so its capacity has to be set again before
        // each block.
        n->atom.size = kAtomBufferSize - sizeof(LV2_Atom);
        std::deque<std::vector<uint8_t>> responses;
        {
            std::lock_guard lock(worker.mutex);
            // Swapping under the lock lets work_response run without holding the worker's mutex.
            responses.swap(worker.responses);
        }
        for (const auto& bytes : responses)
            work->work_response(h, static_cast<uint32_t>(bytes.size()), bytes.data());
        d->run(h, kFrames);
    };

    // The thread returns only once `stop` is set and no requests remain, so it finishes every
    // pending request before it ends. The lock is dropped during work() so schedule() from run()
    // is never held up.
    std::thread workerThread([&] {
        std::unique_lock lock(worker.mutex);
        for (;;) {
            worker.wake.wait(lock, [&] { return worker.stop || !worker.requests.empty(); });
            if (worker.requests.empty()) return;
            const std::vector<uint8_t> bytes = std::move(worker.requests.front());
            worker.requests.pop_front();
            lock.unlock();
            work->work(h, &Worker::respond, &worker, static_cast<uint32_t>(bytes.size()),
                       bytes.data());
            lock.lock();
        }
    });
    std::atomic<bool> done{false};
    std::thread audio([&] {
        for (uint32_t block = 0; !done.load(std::memory_order_acquire); ++block) {
            const Request r = request(block);
            runBlock(&r);
        }
    });

    // The session saved again and again meanwhile: always a whole bank.
    for (int round = 0; round < 200; ++round) {
        Blob saved;
        ASSERT_EQ(state->save(h, store, &saved, 0, nullptr), LV2_STATE_SUCCESS);
        k27::ReverbCore check;
        auto lock = check.lock();
        ASSERT_EQ(check.restoreState(saved.bytes.data(), saved.bytes.size()), 0);
    }
    done.store(true, std::memory_order_release);
    audio.join();
    {
        std::lock_guard lock(worker.mutex);
        worker.stop = true;
    }
    worker.wake.notify_one();
    workerThread.join();

    // Once everything settled, a last select stands.
    Request last;
    last.kind = RequestKind::SelectProgram;
    last.program = 77;
    runBlock(&last);
    std::vector<uint8_t> bytes;
    {
        std::lock_guard lock(worker.mutex);
        // The worker has drained everything earlier, so the select just sent must be the only
        // pending request. Running it here on the main thread keeps the order fixed.
        ASSERT_EQ(worker.requests.size(), 1u);
        bytes = worker.requests.front();
    }
    work->work(h, &Worker::respond, &worker, static_cast<uint32_t>(bytes.size()), bytes.data());
    // This empty block delivers the select's response through work_response before running, so the
    // save sees program 77.
    runBlock(nullptr);
    Blob saved;
    ASSERT_EQ(state->save(h, store, &saved, 0, nullptr), LV2_STATE_SUCCESS);
    k27::ReverbCore check;
    auto lock = check.lock();
    ASSERT_EQ(check.restoreState(saved.bytes.data(), saved.bytes.size()), 0);
    EXPECT_EQ(check.currentProgram(), 77);

    d->deactivate(h);
    d->cleanup(h);
}

} // namespace
