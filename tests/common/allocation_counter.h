// The counting allocator of allocation_counter.cpp: while gCounting is true every global
// operator new of the binary adds one to gAllocations.
#pragma once

#include <atomic>

namespace k27test {
extern std::atomic<bool> gCounting;
extern std::atomic<int> gAllocations;
} // namespace k27test
