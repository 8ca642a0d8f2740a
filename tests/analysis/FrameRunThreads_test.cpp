#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "analysis/FrameRuns.h"
#include "platform/Processors.h"
#include "support/CpuAffinity.h"

namespace vocomet {
namespace {

// The threads that took part in a run of many frames with the default
// thread count (as the pitch track and the spectrogram run).
std::set<std::thread::id> ThreadsOfARun() {
    std::mutex mutex;
    std::set<std::thread::id> threads;
    platform::NullProgress progress;
    std::string failure;
    struct State {};
    EXPECT_TRUE(RunFrames(
        64 * kItemsPerRun, progress, 0.0, 1.0, [] { return std::make_unique<State>(); },
        [&](State&, int) {
            std::lock_guard<std::mutex> lock(mutex);
            threads.insert(std::this_thread::get_id());
        },
        [](State&) {}, "failed", failure));
    EXPECT_EQ(failure, "");
    return threads;
}

// Frame work limited to one CPU (a taskset, a container's CPU set) runs on
// the calling thread alone, and on two CPUs takes two workers; with the
// machine's CPUs it takes one per CPU up to eight.
TEST(FrameRunThreads, FollowTheCpusTheProgramMayUse) {
    std::set<std::thread::id> threads;
    std::thread::id caller;
    ASSERT_TRUE(vocomet::test::RunOnCpus(1, [&] {
        caller = std::this_thread::get_id();
        EXPECT_EQ(FrameRunThreads(100), 1);
        threads = ThreadsOfARun();
    }));
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_EQ(*threads.begin(), caller);

    if (vocomet::test::AllowedCpus().size() >= 2) {
        ASSERT_TRUE(vocomet::test::RunOnCpus(2, [&] {
            EXPECT_EQ(FrameRunThreads(100), 2);
            EXPECT_EQ(FrameRunThreads(100, 5), 5);  // a count asked for stands
        }));
    }
    EXPECT_EQ(FrameRunThreads(100), static_cast<int>(std::min(8u, platform::UsableCpuCount())));
}

}  // namespace
}  // namespace vocomet
