#pragma once
// How many CPUs this program may run on: the ones its affinity allows (a
// taskset, a container's CPU set), not every core of the machine. Every
// count of worker threads starts from it.

namespace platform {

// The CPUs the calling thread may run on, which the threads it starts
// inherit; where the system does not tell, the machine's cores. Never 0.
unsigned UsableCpuCount();

}  // namespace platform
