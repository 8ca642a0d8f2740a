#include "platform/Processors.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <sstream>
#include <thread>

#if defined(__linux__)
#include <cerrno>
#include <sched.h>
#endif

namespace platform {

namespace {

// The CPUs the calling thread's affinity allows; 0 where the system does
// not tell.
unsigned AffinityCpuCount() {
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
    return 0;
}

// The CPUs one group's "cpu.max" grants ("quota period" in microseconds,
// "max" for no quota): the quota over the period, rounded up to a whole
// CPU. 0 for no quota, or a file that is not there or cannot be read.
unsigned QuotaOf(const std::string& cpuMaxPath) {
    std::ifstream file(cpuMaxPath);
    std::string quota;
    double period = 0.0;
    if (!(file >> quota >> period) || quota == "max" || !(period > 0.0))
        return 0;
    std::istringstream number(quota);
    double microseconds = 0.0;
    if (!(number >> microseconds) || !(microseconds > 0.0) || !std::isfinite(microseconds / period))
        return 0;
    const double cpus = std::ceil(microseconds / period);
    return cpus >= 65536.0 ? 65536u : std::max(1u, static_cast<unsigned>(cpus));
}

// The smallest quota of this process's control group and the groups above
// it (each limits every group below it), from the unified hierarchy's
// line "0::/path" of /proc/self/cgroup; 0 when none sets one.
unsigned CgroupQuotaCpuCount(const std::string& procRoot, const std::string& sysRoot) {
    std::ifstream groups(procRoot + "/self/cgroup");
    std::string line;
    std::string path;
    bool found = false;
    while (std::getline(groups, line)) {
        if (line.rfind("0::", 0) == 0) {
            path = line.substr(3);
            found = true;
            break;
        }
    }
    if (!found || path.empty() || path.front() != '/')
        return 0;
    const std::string root = sysRoot + "/fs/cgroup";
    unsigned smallest = 0;
    for (;;) {
        const unsigned quota = QuotaOf(root + (path == "/" ? "" : path) + "/cpu.max");
        if (quota > 0 && (smallest == 0 || quota < smallest))
            smallest = quota;
        if (path == "/")
            break;
        const std::size_t slash = path.find_last_of('/');
        path = slash == 0 ? "/" : path.substr(0, slash);
    }
    return smallest;
}

}  // namespace

unsigned UsableCpuCount(const std::string& procRoot, const std::string& sysRoot) {
    unsigned count = AffinityCpuCount();
    if (count == 0)
        count = std::max(1u, std::thread::hardware_concurrency());
    const unsigned quota = CgroupQuotaCpuCount(procRoot, sysRoot);
    return quota > 0 ? std::min(count, quota) : count;
}

unsigned UsableCpuCount() { return UsableCpuCount("/proc", "/sys"); }

}  // namespace platform
