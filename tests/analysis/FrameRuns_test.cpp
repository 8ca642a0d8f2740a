// Work spread over frame threads: an abort asked for through the progress
// reaches every thread, which stops at the end of the run it is in.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "analysis/FrameRuns.h"
#include "platform/Progress.h"

namespace vocomet {
namespace {

// Asks to abort at its first question after a frame has begun, and holds
// the frames until it has been told the progress again after that answer:
// by then the abort has been passed on, whatever the threads' timing.
class AbortPartway : public platform::Progress {
public:
    void SetText(const std::string&) override {}
    void SetFraction(double) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_answered) {
            m_open = true;
            m_opened.notify_all();
        }
    }
    bool AbortRequested() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answered = m_begun;
        return m_answered;
    }
    // A frame begins, and waits for the gate, unless it runs on the asking
    // thread (the work was not spread). The wait is bounded, so that a run
    // that never asks again fails rather than hangs.
    void Begin() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_begun = true;
        if (std::this_thread::get_id() != m_asking &&
            !m_opened.wait_for(lock, std::chrono::seconds(30), [&] { return m_open; }))
            m_open = true;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    const std::thread::id m_asking = std::this_thread::get_id();
    bool m_begun = false;
    bool m_answered = false;
    bool m_open = false;
};

TEST(FrameRuns, AnAbortStopsEveryThreadAtTheEndOfItsRun) {
    constexpr int kThreads = 4;
    constexpr int kCount = kThreads * kItemsPerRun * 50;
    AbortPartway progress;
    std::atomic<int> computed{0};
    std::atomic<int> finished{0};
    std::string failure;
    const bool ran = RunFrames(
        kCount, progress, 0.0, 1.0, [] { return std::make_unique<int>(0); },
        [&](int&, int) {
            progress.Begin();
            ++computed;
        },
        [&](int&) { ++finished; }, "failed", failure, kThreads);
    EXPECT_FALSE(ran);
    EXPECT_EQ(failure, "");
    // Each thread ends the run it had begun and takes no other.
    EXPECT_GT(computed.load(), 0);
    EXPECT_LE(computed.load(), kThreads * kItemsPerRun) << "of " << kCount;
    EXPECT_LE(finished.load(), kThreads);
}

}  // namespace
}  // namespace vocomet
