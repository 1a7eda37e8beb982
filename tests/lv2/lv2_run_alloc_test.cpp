// run() is declared hard real-time capable: it must not allocate, also not while it applies
// moving control ports and a restored bank. Every global operator new of this test binary is
// counted while the blocks run.
#include "core/reverb_core.h"
#include "lv2/lv2_face.h"
#include "lv2/port_map.h"
#include "lv2_ports.h"
#include "core/factory_bank.h"

#include <lv2/atom/atom.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include "../common/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

using k27test::gAllocations;
using k27test::gCounting;

namespace {

using namespace k27::lv2;

std::map<std::string, LV2_URID> gIds;
LV2_URID mapUri(LV2_URID_Map_Handle, const char* uri) {
    return gIds.emplace(uri, static_cast<LV2_URID>(gIds.size() + 1)).first->second;
}

struct Offer {
    std::vector<uint8_t> bytes;
    LV2_URID key;
    LV2_URID type;
};
const void* retrieve(LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type,
                     uint32_t* flags) {
    const auto& offer = *static_cast<const Offer*>(handle);
    if (key != offer.key) return nullptr;
    *size = offer.bytes.size();
    *type = offer.type;
    *flags = LV2_STATE_IS_POD;
    return offer.bytes.data();
}

TEST(Lv2Run, BlocksWithMovingPortsAndARestoreAllocateNothing) {
    LV2_URID_Map map{nullptr, mapUri};
    const LV2_Feature mapFeature{LV2_URID__map, &map};
    const LV2_Feature* features[] = {&mapFeature, nullptr};
    const LV2_Descriptor* d = descriptor();
    // The hook does see allocations: instantiation builds the engine.
    gCounting = true;
    LV2_Handle h = d->instantiate(d, 44100.0, "", features);
    gCounting = false;
    ASSERT_NE(h, nullptr);
    EXPECT_GT(gAllocations.load(), 0);

    constexpr uint32_t kFrames = 256;
    std::vector<float> in(2 * kFrames, 0.25f), out(2 * kFrames), ports(kPortCount, 0.0f);
    float* const audio[4] = {in.data(), in.data() + kFrames, out.data(), out.data() + kFrames};
    k27test::connectAudioAndControls([&](uint32_t p, float* data) { d->connect_port(h, p, data); },
                                     audio, ports.data(), 2);
    d->activate(h);

    Offer offer{{}, mapUri(nullptr, kBankUri), mapUri(nullptr, LV2_ATOM__Chunk)};
    {
        k27::ReverbCore core;
        auto lock = core.lock();
        std::memcpy(core.bank().records, FactoryBank, sizeof core.bank().records);
        core.selectProgram(40);
        offer.bytes = core.saveState();
    }

    gAllocations = 0;
    for (int block = 0; block < 300; ++block) {
        if (block == 150) {
            // restore() may allocate: it runs on another thread in a host. The block after it
            // applies the restored program.
            const auto* state =
                static_cast<const LV2_State_Interface*>(d->extension_data(LV2_STATE__interface));
            ASSERT_EQ(state->restore(h, retrieve, &offer, 0, nullptr), LV2_STATE_SUCCESS);
        }
        // Automation on three controls, the others held.
        ports[kFirstControl + 0] = static_cast<float>(block % 200);
        ports[kFirstControl + 8] = 0.5f + static_cast<float>(block % 7);
        ports[kFirstControl + 11] = 1000.0f + 10.0f * static_cast<float>(block);
        gCounting = true;
        d->run(h, kFrames);
        gCounting = false;
    }
    EXPECT_EQ(gAllocations.load(), 0);

    d->deactivate(h);
    d->cleanup(h);
}

} // namespace
