// The audio path must not allocate: every global operator new of this test
// binary is counted while 1000 blocks run.
#include <atomic>
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace {
std::atomic<bool> gCounting{false};
std::atomic<int> gAllocations{0};

void* counted(std::size_t size) {
    if (gCounting.load()) gAllocations.fetch_add(1);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size) {
    return counted(size);
}
void* operator new[](std::size_t size) {
    return counted(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (gCounting.load()) gAllocations.fetch_add(1);
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (gCounting.load()) gAllocations.fetch_add(1);
    return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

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
