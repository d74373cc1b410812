// Counts the allocations of the engine test binary on the threads whose flag is set (by a
// ScopedAllocationCounter). Plain builds replace the global operator new / operator delete and
// interpose malloc, calloc, realloc, free and the aligned forms (so that allocations the framework
// makes with malloc, as juce::HeapBlock does, are caught too), all forwarding to glibc's own
// allocator. Sanitizer builds, whose runtime owns all of these, count in the runtime's allocation
// hooks instead, which see both kinds.
#include "engine/AllocationCounter.h"

#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define QVTEST_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define QVTEST_SANITIZED 1
#endif
#if ! defined(QVTEST_SANITIZED) && defined(__GLIBC__)
// Malloc's family is interposed only when no sanitizer is present and glibc supplies the __libc_
// entry points that the replacements forward to.
#define QVTEST_COUNT_MALLOC 1
#endif

namespace
{
// Constant-initialised thread-locals: reading them needs no initialisation call, so the
// allocation functions may use them on any thread at any time.
thread_local int countingDepth = 0;
// These are running totals that are never reset; a ScopedAllocationCounter reports the difference
// from the values it saw when it was constructed.
thread_local long allocationCount = 0;
thread_local long deallocationCount = 0;

inline void countAllocation() noexcept
{
    // The check uses a depth rather than a flag, so nested counters keep counting until the
    // outermost one is destroyed.
    if (countingDepth > 0)
        ++allocationCount;
}

inline void countDeallocation() noexcept
{
    if (countingDepth > 0)
        ++deallocationCount;
}
} // namespace

#if QVTEST_COUNT_MALLOC
// C linkage lets these definitions take the place of the C library's symbols for the whole binary,
// including calls made from inside the framework.
extern "C"
{
    // glibc's own entry points reach the real allocator without going back through the
    // replacements below.
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void __libc_free (void*);
    void* __libc_memalign (size_t, size_t);

    void* malloc (size_t size) noexcept
    {
        countAllocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size) noexcept
    {
        countAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, size_t size) noexcept
    {
        // Each realloc counts as one allocation, whether the block grows in place or moves.
        countAllocation();
        return __libc_realloc (p, size);
    }

    void free (void* p) noexcept
    {
        // free(nullptr) does nothing and is not counted, as in release below.
        if (p != nullptr)
            countDeallocation();

        __libc_free (p);
    }

    void* memalign (size_t alignment, size_t size) noexcept
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size) noexcept
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size) noexcept
    {
        countAllocation();

        // posix_memalign requires a power of two no smaller than a pointer; for example, 24 fails
        // because 24 & 23 is 16.
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return 22; // EINVAL

        void* p = __libc_memalign (alignment, size);

        // A null result for a size of 0 is passed back as success, with *result set to null.
        if (p == nullptr && size != 0)
            return 12; // ENOMEM

        *result = p;
        return 0;
    }
}
#endif

#if QVTEST_SANITIZED
// The sanitizer runtime owns malloc and operator new: its allocation hooks see every allocation
// of both kinds.
#include <sanitizer/allocator_interface.h>

namespace
{
// The pointer and size are ignored, because only the counts matter.
void onAllocation (const volatile void*, size_t) { countAllocation(); }
void onDeallocation (const volatile void*) { countDeallocation(); }

// Initialising this constant calls the install function, which registers both hooks during this
// file's dynamic initialisation.
const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onAllocation, onDeallocation);
} // namespace

#else
namespace
{
// The C library's allocator itself, beneath any counting.
#if QVTEST_COUNT_MALLOC
void* rawMalloc (std::size_t size) noexcept
{
    // glibc is called directly so that operator new's allocations are counted once, in allocate,
    // and not a second time by the replaced malloc.
    return __libc_malloc (size);
}
void* rawMemalign (std::size_t alignment, std::size_t size) noexcept { return __libc_memalign (alignment, size); }
void rawFree (void* p) noexcept { __libc_free (p); }
#else
// With malloc not replaced, nothing else counts these calls, so the standard functions can be used
// as they are.
void* rawMalloc (std::size_t size) noexcept
{
    return std::malloc (size);
}
void* rawMemalign (std::size_t alignment, std::size_t size) noexcept
{
    void* p = nullptr;
    // The error-code result is turned into a pointer that is null on failure, like
    // __libc_memalign's.
    return posix_memalign (&p, alignment, size) == 0 ? p : nullptr;
}
void rawFree (void* p) noexcept { std::free (p); }
#endif

// The standard operator new loop: it retries after each new_handler call and throws bad_alloc once
// no handler is installed.
void* allocate (std::size_t size)
{
    // One request is counted once, before any retries.
    countAllocation();

    // A zero-byte request gets one byte, so each new returns a distinct non-null pointer.
    if (size == 0)
        size = 1;

    for (;;)
    {
        if (auto* p = rawMalloc (size))
            return p;

        auto handler = std::get_new_handler();

        if (handler == nullptr)
            throw std::bad_alloc();

        handler();
    }
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    countAllocation();
    auto align = static_cast<std::size_t> (alignment);

    // posix_memalign rejects alignments smaller than a pointer, so an alignment of 4 becomes 8 on
    // a 64-bit build.
    if (align < sizeof (void*))
        align = sizeof (void*);

    if (size == 0)
        size = 1;

    auto* p = rawMemalign (align, size);

    // No new_handler is consulted here, so a failed aligned request throws at once.
    if (p == nullptr)
        throw std::bad_alloc();

    return p;
}

void release (void* p) noexcept
{
    // Deleting null is allowed and counts nothing.
    if (p == nullptr)
        return;

    countDeallocation();
    rawFree (p);
}

// The throwing path is reused, and any exception from it, including one from a new_handler,
// becomes nullptr.
void* allocateNoThrow (std::size_t size) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}

void* allocateAlignedNoThrow (std::size_t size, std::align_val_t alignment) noexcept
{
    try
    {
        return allocateAligned (size, alignment);
    }
    catch (...)
    {
        return nullptr;
    }
}
} // namespace

// Every form of operator new goes through one of the four helpers above, so each call is counted
// exactly once.
void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow (size); }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return allocateAlignedNoThrow (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return allocateAlignedNoThrow (size, alignment); }

// Every form of delete ignores the size and alignment, because the raw free accepts any block
// returned by malloc or memalign.
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }

#endif // QVTEST_SANITIZED

namespace qvtest
{
// The totals are captured before the depth is raised, so the results start at zero.
ScopedAllocationCounter::ScopedAllocationCounter() noexcept
    : allocationsAtStart (allocationCount), deallocationsAtStart (deallocationCount)
{
    ++countingDepth;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    // Only the depth is lowered; the totals keep running for any outer counter.
    --countingDepth;
}

// The result is the difference from the construction snapshot, so it includes anything counted
// within nested counters' scopes.
long ScopedAllocationCounter::allocations() const noexcept { return allocationCount - allocationsAtStart; }
long ScopedAllocationCounter::deallocations() const noexcept { return deallocationCount - deallocationsAtStart; }

// Tests can use this to tell whether allocations made through malloc, such as juce::HeapBlock's,
// will show up in allocations().
bool countsMalloc() noexcept
{
#if QVTEST_COUNT_MALLOC || QVTEST_SANITIZED
    return true;
#else
    return false;
#endif
}
} // namespace qvtest
