/*
 * Reads the CPUs the calling thread may use from sched_getaffinity and runs a callback on a new
 * thread limited to the first few of them. Off Linux the list is empty and RunOnCpus never runs
 * the callback.
 */
#include "support/CpuAffinity.h"

#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace vocomet::test {

std::vector<int> AllowedCpus() {
    std::vector<int> cpus;
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &set))
                cpus.push_back(c);
#endif
    return cpus;
}

bool RunOnCpus(int count, const std::function<void()>& body) {
#if defined(__linux__)
    const std::vector<int> allowed = AllowedCpus();
    if (count < 1 || static_cast<int>(allowed.size()) < count)
        return false;
    bool ran = false;
    // Pid 0 names the calling thread, so only this new thread's affinity changes; if either
    // affinity call fails, the lambda returns early and ran stays false.
    std::thread thread([&] {
        cpu_set_t before;
        CPU_ZERO(&before);
        if (::sched_getaffinity(0, sizeof before, &before) != 0)
            return;
        cpu_set_t some;
        CPU_ZERO(&some);
        // Example: allowed {2, 5, 7} with count 2 gives the set {2, 5}.
        for (int i = 0; i < count; ++i)
            CPU_SET(allowed[static_cast<std::size_t>(i)], &some);
        if (::sched_setaffinity(0, sizeof some, &some) != 0)
            return;
        body();
        ran = true;
        ::sched_setaffinity(0, sizeof before, &before);
    });
    // The lambda captures ran by reference, so ran is read only after the join.
    thread.join();
    return ran;
#else
    (void)count;
    (void)body;
    return false;
#endif
}

}  // namespace vocomet::test
