// exec memory: AllocVec and AllocMem over the host heap, with the
// fault-injection hook that makes one chosen allocation fail.
#include "exec/internal.h"
#include "platform/exec.h"
#include "platform/testing/exec.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

// Hands out heap blocks that carry a small header, and keeps three atomic records for tests: a
// countdown to a forced failure, the number of live blocks and the largest size asked for. Both
// allocation calls go through AllocateBlock and both freeing calls through FreeBlock, so a block
// from either pair is counted alike.
std::atomic<ULONG> allocationsUntilFailure{0};
std::atomic<long> outstandingAllocations{0};
std::atomic<ULONG> largestAllocation{0};

void RecordSize(ULONG size)
{
    ULONG largest = largestAllocation.load();
    // A failed exchange reloads largest, so the loop ends once this size is stored or another
    // thread has recorded one at least as big.
    while (size > largest && !largestAllocation.compare_exchange_weak(largest, size)) {
    }
}

bool InjectedFailure()
{
    // Set to 3, the counter goes 3, 2, 1, 0 and the third allocation fails; at 0 the hook is off,
    // so later ones succeed.
    ULONG remaining = allocationsUntilFailure.load();
    while (remaining != 0) {
        if (allocationsUntilFailure.compare_exchange_weak(remaining, remaining - 1))
            return remaining == 1;
    }
    return false;
}

// Each block carries its size in front, aligned for any type.
constexpr size_t HeaderSize = alignof(std::max_align_t);

APTR AllocateBlock(ULONG size, ULONG flags)
{
    // The size is recorded before any failure, so refused requests count towards the largest too.
    RecordSize(size);
    if (InjectedFailure())
        return nullptr;
    auto* raw = static_cast<unsigned char*>(std::malloc(HeaderSize + size));
    if (!raw)
        return nullptr;
    std::memcpy(raw, &size, sizeof size);
    if (flags & MEMF_CLEAR)
        std::memset(raw + HeaderSize, 0, size);
    ++outstandingAllocations;
    // The caller's pointer lies past the header, and FreeBlock must step back by the same
    // HeaderSize to reach what malloc returned.
    return raw + HeaderSize;
}

void FreeBlock(APTR block)
{
    if (!block)
        return;
    --outstandingAllocations;
    std::free(static_cast<unsigned char*>(block) - HeaderSize);
}

}  // namespace

APTR AllocVec(ULONG size, ULONG flags) { return AllocateBlock(size, flags); }

void FreeVec(APTR block) { FreeBlock(block); }

APTR AllocMem(ULONG size, ULONG flags) { return AllocateBlock(size, flags); }

void FreeMem(APTR block, ULONG /*size*/) { FreeBlock(block); }

void CopyMem(CONST_APTR source, APTR dest, ULONG size)
{
    if (size)
        std::memmove(dest, source, size);
}

void Testing_FailAllocation(ULONG nth) { allocationsUntilFailure = nth; }

long Testing_OutstandingAllocations() { return outstandingAllocations.load(); }

ULONG Testing_LargestAllocation() { return largestAllocation.load(); }

void platform::ForgetLargestAllocation() { largestAllocation = 0; }
