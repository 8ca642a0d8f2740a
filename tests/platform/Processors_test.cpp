#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/Processors.h"
#include "support/CpuAffinity.h"
#include "support/TestPaths.h"

namespace {

namespace fs = std::filesystem;

using vocomet::test::AllowedCpus;
using vocomet::test::RunOnCpus;

// A /proc and a /sys of a test's own: the process in the control group
// `group`, with each group's cpu.max file as given (none where the text is
// empty).
struct FakeRoots {
    std::string proc;
    std::string sys;

    FakeRoots(const std::string& cgroupFile, const std::vector<std::pair<std::string, std::string>>& cpuMax) {
        const std::string dir = vocomet::test::FreshTempDir();
        proc = dir + "/proc";
        sys = dir + "/sys";
        fs::create_directories(proc + "/self");
        vocomet::test::WriteAll(proc + "/self/cgroup", cgroupFile);
        fs::create_directories(sys + "/fs/cgroup");
        for (const auto& [group, text] : cpuMax) {
            const std::string folder = sys + "/fs/cgroup" + group;
            fs::create_directories(folder);
            vocomet::test::WriteAll(folder + "/cpu.max", text);
        }
    }
};

// The count follows the CPUs the thread may run on, whatever the machine
// has, and follows them back when the affinity is widened again.
TEST(UsableCpuCount, FollowsTheAffinity) {
    const std::vector<int> allowed = AllowedCpus();
    ASSERT_FALSE(allowed.empty());
    // No quota here, whatever the machine's control group grants.
    const FakeRoots none("0::/\n", {});
    const auto count = [&none] { return platform::UsableCpuCount(none.proc, none.sys); };
    EXPECT_EQ(count(), allowed.size());

    for (const int cpus : {1, 2}) {
        if (static_cast<int>(allowed.size()) < cpus)
            continue;
        unsigned seen = 0;
        unsigned inherited = 0;
        ASSERT_TRUE(RunOnCpus(cpus, [&] {
            seen = count();
            // A thread started from there has the same CPUs.
            std::thread([&] { inherited = count(); }).join();
        })) << cpus;
        EXPECT_EQ(seen, static_cast<unsigned>(cpus));
        EXPECT_EQ(inherited, static_cast<unsigned>(cpus));
    }
    EXPECT_EQ(count(), allowed.size());
}

// A container limited by a CPU quota (cgroup v2 "cpu.max": quota and period
// in microseconds) may use the quota over the period, rounded up to a whole
// CPU, however many its affinity allows; a group above the process's limits
// it too. No quota, or files that say nothing usable, leave the affinity's
// count.
TEST(UsableCpuCount, TakesTheSmallerOfTheAffinityAndTheControlGroupsQuota) {
    const unsigned affinity = static_cast<unsigned>(AllowedCpus().size());
    ASSERT_GE(affinity, 1u);
    const std::string v1Lines = "12:cpu,cpuacct:/docker/abc\n11:memory:/docker/abc\n";
    const struct {
        const char* what;
        std::string cgroup;
        std::vector<std::pair<std::string, std::string>> cpuMax;
        unsigned quota;  // 0: none, the affinity's count stands
    } cases[] = {
        {"one CPU in a container's own root", "0::/\n", {{"", "100000 100000\n"}}, 1},
        {"no quota", "0::/\n", {{"", "max 100000\n"}}, 0},
        {"half a CPU", "0::/\n", {{"", "50000 100000\n"}}, 1},
        {"one and a half CPUs", "0::/\n", {{"", "150000 100000\n"}}, 2},
        {"two CPUs, among v1 lines", v1Lines + "0::/box\n", {{"/box", "200000 100000"}}, 2},
        {"a parent's quota", "0::/box/inner\n", {{"/box", "100000 100000\n"}, {"/box/inner", "max 100000\n"}}, 1},
        {"the smallest on the way up", "0::/a/b/c\n",
         {{"/a", "300000 100000\n"}, {"/a/b", "max 100000\n"}, {"/a/b/c", "200000 100000\n"}}, 2},
        {"a group without the file", "0::/box/inner\n", {{"/box", "100000 100000\n"}}, 1},
        {"cgroup v1 only", v1Lines, {{"", "100000 100000\n"}}, 0},
        {"an empty cgroup file", "", {{"", "100000 100000\n"}}, 0},
        {"a period of 0", "0::/\n", {{"", "100000 0\n"}}, 0},
        {"words", "0::/\n", {{"", "lots\n"}}, 0},
        {"an empty file", "0::/\n", {{"", ""}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FakeRoots roots(c.cgroup, c.cpuMax);
        const unsigned expected = c.quota == 0 ? affinity : std::min(affinity, c.quota);
        EXPECT_EQ(platform::UsableCpuCount(roots.proc, roots.sys), expected);
    }
}

}  // namespace
