// The audio path must not allocate: every global operator new of this test
// binary is counted while 1000 blocks run.
#include "../common/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "engine_fixture.h"

using k27test::gAllocations;
using k27test::gCounting;

namespace {

TEST(AudioThread, ThousandBlocksAllocateNothing) {
    // The hook does see allocations: the engine itself and its 16 buffers.
    gCounting = true;
    EnginePtr e = makeProgramEngine(44100.0f);
    gCounting = false;
    EXPECT_EQ(gAllocations.load(), 17);

    std::vector<float> l = noise(512, 1), r = noise(512, 2), outL(512), outR(512);
    gAllocations = 0;
    gCounting = true;
    for (int block = 0; block < 1000; ++block) {
        if (block == 500) e->setParameter(5, 0.3f); // a glide in the middle
        runBlock(*e, l.data(), r.data(), outL.data(), outR.data(), 512, block % 2 == 0);
    }
    gCounting = false;
    EXPECT_EQ(gAllocations.load(), 0);
}

} // namespace
