#pragma once
// Runs a piece of a test on a thread of its own limited to some of the CPUs
// this process may use (as a taskset or a container's CPU set would limit
// the program), so the test's other threads and the tests after it keep
// their affinity. The thread sets its old affinity back before it ends.

#include <functional>
#include <vector>

namespace vocomet::test {

// The CPUs the calling thread may run on, by number (empty where the system
// does not tell).
std::vector<int> AllowedCpus();

// Runs body on a new thread allowed only the first `count` of AllowedCpus(),
// and waits for it. False (body not run) when fewer CPUs are allowed or the
// affinity cannot be set.
bool RunOnCpus(int count, const std::function<void()>& body);

}  // namespace vocomet::test
