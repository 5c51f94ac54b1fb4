/*
 * Replaces the global operator new and delete forms so that a TAllocationLimit can make large
 * allocations fail. Each plain and array new goes through Allocate, which reads a process-wide
 * limit and counts each request it refuses. The constructor resets that count and sets the limit,
 * and the destructor clears the limit. Each delete form frees with std::free, because the
 * non-aligned new forms here allocate with std::malloc.
 */
#include "AllocationLimit.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// 0: no limit. Read by every allocation of every thread.
std::atomic<std::size_t> g_limit{0};
// Incremented with relaxed ordering, so Refused gives a count, not an order against other memory
// operations.
std::atomic<std::size_t> g_refused{0};

void* Allocate(std::size_t size) noexcept
{
    const std::size_t limit = g_limit.load(std::memory_order_relaxed);
    // A request equal to the limit passes: with a limit of 4096, 4096 bytes are allocated and 4097
    // are refused.
    if (limit != 0 && size > limit) {
        g_refused.fetch_add(1, std::memory_order_relaxed);
        return nullptr;
    }
    // malloc(0) may return null, which AllocateOrThrow would turn into bad_alloc; asking for one
    // byte gives a real pointer for new of size zero.
    return std::malloc(size == 0 ? 1 : size);
}

void* AllocateOrThrow(std::size_t size)
{
    void* memory = Allocate(size);
    if (memory == nullptr)
        throw std::bad_alloc();
    return memory;
}

} // namespace

namespace testsupport {

TAllocationLimit::TAllocationLimit(std::size_t largestBytes)
{
    // Resets the count before the limit is set, so Refused reports only what this limit refused.
    g_refused = 0;
    g_limit = largestBytes;
}

TAllocationLimit::~TAllocationLimit()
{
    // Zero means no limit, for all threads at once.
    g_limit = 0;
}

std::size_t TAllocationLimit::Refused()
{
    return g_refused;
}

} // namespace testsupport

// The replaceable allocation functions; the aligned forms are left to the library.
void* operator new(std::size_t size)
{
    return AllocateOrThrow(size);
}
void* operator new[](std::size_t size)
{
    return AllocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}
void operator delete(void* memory) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
