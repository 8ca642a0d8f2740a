/*
 * Lets a test fail one allocation on its own thread: arming stores the address of a counter in a
 * thread-local pointer, and the replacement operator new throws std::bad_alloc once while that
 * counter is above zero, clearing the pointer first. Sanitizer builds keep their runtime's
 * operators and report failures as unavailable.
 */
#include "gui/FailingAllocation.h"

#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VOCOMET_SANITIZER_OWNS_NEW 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VOCOMET_SANITIZER_OWNS_NEW 1
#endif
#endif

namespace vocomet::test {
namespace {

thread_local const int* t_watched = nullptr;

}  // namespace

void FailAllocationOnceAbove(const int& watched) { t_watched = &watched; }

void DisarmAllocationFailure() { t_watched = nullptr; }

#ifdef VOCOMET_SANITIZER_OWNS_NEW
bool AllocationFailuresAvailable() { return false; }
#else
bool AllocationFailuresAvailable() { return true; }
#endif

}  // namespace vocomet::test

#ifndef VOCOMET_SANITIZER_OWNS_NEW
// The array, nothrow and aligned forms of the standard library come back
// to these two.
void* operator new(std::size_t size) {
    using vocomet::test::t_watched;
    if (t_watched && *t_watched > 0) {
        t_watched = nullptr;
        throw std::bad_alloc();
    }
    // A zero-byte request asks for one byte, because malloc(0) may return null and would then be
    // taken for a failure.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif
