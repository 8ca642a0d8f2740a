#include "platform/Processors.h"

#include <algorithm>
#include <cstddef>
#include <thread>

#if defined(__linux__)
#include <cerrno>
#include <sched.h>
#endif

namespace platform {

unsigned UsableCpuCount() {
#if defined(__linux__)
    // A machine with more CPUs than a fixed cpu_set_t holds refuses that
    // set (EINVAL): the set then grows until it takes the kernel's mask.
    for (int cpus = CPU_SETSIZE; cpus <= (1 << 20); cpus *= 2) {
        cpu_set_t* set = CPU_ALLOC(cpus);
        if (!set)
            break;
        const std::size_t size = CPU_ALLOC_SIZE(cpus);
        CPU_ZERO_S(size, set);
        const bool got = ::sched_getaffinity(0, size, set) == 0;
        const int error = errno;
        const int count = got ? CPU_COUNT_S(size, set) : 0;
        CPU_FREE(set);
        if (got && count > 0)
            return static_cast<unsigned>(count);
        if (got || error != EINVAL)
            break;
    }
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace platform
