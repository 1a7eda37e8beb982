// Replaces the global allocator of a test binary with one that counts, so a test can show that
// a stretch of code allocates nothing. Link into a binary of its own.
#include "allocation_counter.h"

#include <cstdlib>
#include <new>

namespace k27test {
std::atomic<bool> gCounting{false};
std::atomic<int> gAllocations{0};
} // namespace k27test

using k27test::gAllocations;
using k27test::gCounting;

namespace {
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
