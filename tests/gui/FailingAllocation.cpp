#include "gui/FailingAllocation.h"

#include <cstdlib>
#include <new>

namespace vocomet::test {
namespace {

thread_local const int* t_watched = nullptr;

}  // namespace

void FailAllocationOnceAbove(const int& watched) { t_watched = &watched; }

void DisarmAllocationFailure() { t_watched = nullptr; }

}  // namespace vocomet::test

// The array, nothrow and aligned forms of the standard library come back
// to these two.
void* operator new(std::size_t size) {
    using vocomet::test::t_watched;
    if (t_watched && *t_watched > 0) {
        t_watched = nullptr;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
