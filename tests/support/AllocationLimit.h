// Memory that runs out, for the tests of what the plug-in does then: while a TAllocationLimit
// lives, every single allocation through operator new larger than its limit fails (std::bad_alloc,
// or null for the nothrow forms). The replacement operators are in AllocationLimit.cpp; only the
// test programs that link it get them.
#pragma once

#include <cstddef>

namespace testsupport {

class TAllocationLimit
{
public:
    explicit TAllocationLimit(std::size_t largestBytes);
    ~TAllocationLimit();
    TAllocationLimit(const TAllocationLimit&) = delete;
    TAllocationLimit& operator=(const TAllocationLimit&) = delete;

    /// Allocations refused since the limit was set.
    static std::size_t Refused();
};

} // namespace testsupport
