// Test support: counts the heap allocations that one thread makes while a ScopedAllocationCounter
// lives on it. The engine test binary replaces the global operator new / operator delete and
// malloc's family to count (in sanitizer builds: the runtime's allocation hooks), see
// AllocationCounter.cpp.
#pragma once

namespace qvtest
{
/** Counts the allocations and deallocations of the calling thread from construction to
    destruction. Counters nest; other threads are not counted. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter();

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

    /** operator new (every form) and, where counted, malloc, calloc, realloc and the aligned forms. */
    long allocations() const noexcept;
    /** operator delete (every form) and, where counted, free. */
    long deallocations() const noexcept;

private:
    long allocationsAtStart, deallocationsAtStart;
};

/** Whether malloc and its family are counted too (in plain glibc builds, and through the
    runtime's hooks in sanitizer builds). operator new and operator delete are always counted. */
bool countsMalloc() noexcept;
} // namespace qvtest
