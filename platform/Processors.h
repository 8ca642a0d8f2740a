#pragma once
// How many CPUs this program may run on: the ones its affinity allows (a
// taskset, a container's CPU set), and no more than its control group's CPU
// quota grants (a container limited to so much CPU time), not every core of
// the machine. Every count of worker threads starts from it.

#include <string>

namespace platform {

// The CPUs the calling thread may run on, which the threads it starts
// inherit, or fewer where the quota of this process's control group (and
// of every group above it) is smaller; where the system does not tell, the
// machine's cores. Never 0.
unsigned UsableCpuCount();

// The same, with the quota read from the files under procRoot (for
// "self/cgroup") and sysRoot (for "fs/cgroup/..."), as they lie under
// "/proc" and "/sys".
unsigned UsableCpuCount(const std::string& procRoot, const std::string& sysRoot);

}  // namespace platform
