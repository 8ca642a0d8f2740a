#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/Processors.h"
#include "support/CpuAffinity.h"

namespace {

using vocomet::test::AllowedCpus;
using vocomet::test::RunOnCpus;

// The count follows the CPUs the thread may run on, whatever the machine
// has, and follows them back when the affinity is widened again.
TEST(UsableCpuCount, FollowsTheAffinity) {
    const std::vector<int> allowed = AllowedCpus();
    ASSERT_FALSE(allowed.empty());
    EXPECT_EQ(platform::UsableCpuCount(), allowed.size());

    for (const int count : {1, 2}) {
        if (static_cast<int>(allowed.size()) < count)
            continue;
        unsigned seen = 0;
        unsigned inherited = 0;
        ASSERT_TRUE(RunOnCpus(count, [&] {
            seen = platform::UsableCpuCount();
            // A thread started from there has the same CPUs.
            std::thread([&] { inherited = platform::UsableCpuCount(); }).join();
        })) << count;
        EXPECT_EQ(seen, static_cast<unsigned>(count));
        EXPECT_EQ(inherited, static_cast<unsigned>(count));
    }
    EXPECT_EQ(platform::UsableCpuCount(), allowed.size());
}

}  // namespace
