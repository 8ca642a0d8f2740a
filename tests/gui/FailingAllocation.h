#pragma once
// Out-of-memory on demand for the GUI tests: the program's allocation
// operators are replaced so that a test can make one allocation of its own
// thread fail part way through a constructor.

namespace vocomet::test {

// False in a sanitizer build: its runtime owns the allocation operators, so
// they are not replaced there and no failure can be asked for.
bool AllocationFailuresAvailable();

// The first allocation of this thread made while *watched is above zero
// throws std::bad_alloc; then allocations succeed again.
void FailAllocationOnceAbove(const int& watched);
// Cancels a failure that has not happened yet.
void DisarmAllocationFailure();

}  // namespace vocomet::test
