#pragma once
// Work on independent frames or columns spread over the cores: runs of
// neighbouring items handed out to threads, progress and abort through the
// calling thread only. The analyses whose frames depend only on their own
// samples share it, so their results do not depend on the number of threads.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/File.h"
#include "platform/Processors.h"
#include "platform/Progress.h"

namespace vocomet {

// Items handed out together, so each thread works on neighbouring samples;
// also how often a single thread looks at the progress.
constexpr int kItemsPerRun = 32;

// The threads for `runs` runs: `wanted` when above 0, otherwise one per CPU
// the program may use, up to 8; never more than there are runs, never fewer
// than one.
inline int FrameRunThreads(int runs, int wanted = 0) {
    const int threads = wanted > 0 ? wanted : static_cast<int>(std::min(8u, platform::UsableCpuCount()));
    return std::max(1, std::min(runs, threads));
}

// Runs item(state, i) for every i of 0 .. count - 1, spread over `threads`
// threads (0: FrameRunThreads' choice), each with its own state from make();
// finish(state) runs once per state, one at a time. Only this thread talks
// to the progress: it shows base + scale * (part done) and passes an abort
// on to the threads. Each item must land in its own place, so the outcome
// does not depend on the number of threads. False when the user aborted;
// failure holds a message when the work failed: a file's own
// (platform::FileException: the file and why), otherwise routineError.
template <typename Make, typename Item, typename Finish>
bool RunFrames(int count, platform::Progress& progress, double base, double scale, Make make, Item item,
               Finish finish, const std::string& routineError, std::string& failure, int threads = 0) {
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable exited;
    int running = 0;
    auto work = [&] {
        try {
            auto state = make();
            while (!stop.load(std::memory_order_relaxed)) {
                const int first = next.fetch_add(kItemsPerRun);
                if (first >= count)
                    break;
                const int last = std::min(count, first + kItemsPerRun);
                for (int i = first; i < last; ++i)
                    item(*state, i);
                done.fetch_add(last - first, std::memory_order_relaxed);
            }
            std::lock_guard<std::mutex> lock(mutex);
            finish(*state);
        } catch (const platform::FileException& e) {
            // Cut short, or a read the system refused: the file and why.
            std::lock_guard<std::mutex> lock(mutex);
            failure = e.what();
            stop = true;
        } catch (const std::exception&) {
            std::lock_guard<std::mutex> lock(mutex);
            failure = routineError;
            stop = true;
        }
    };

    const int wanted = FrameRunThreads((count + kItemsPerRun - 1) / kItemsPerRun, threads);
    std::vector<std::thread> pool;
    for (int t = 0; t < wanted && wanted > 1; ++t) {
        try {
            {
                std::lock_guard<std::mutex> lock(mutex);
                ++running;
            }
            pool.emplace_back([&] {
                work();
                std::lock_guard<std::mutex> lock(mutex);
                --running;
                exited.notify_all();
            });
        } catch (const std::system_error&) {
            std::lock_guard<std::mutex> lock(mutex);
            --running;  // fewer threads than hoped for: the others share the work
            break;
        }
    }
    bool cancelled = false;
    if (pool.empty()) {
        // All in this thread, asking about an abort after each run.
        try {
            auto state = make();
            for (int i = 0; i < count; ++i) {
                item(*state, i);
                if ((i + 1) % kItemsPerRun == 0 || i + 1 == count) {
                    progress.SetFraction(base + scale * (i + 1) / count);
                    if (progress.AbortRequested()) {
                        cancelled = true;
                        break;
                    }
                }
            }
            if (!cancelled)
                finish(*state);
        } catch (const platform::FileException& e) {
            failure = e.what();
        } catch (const std::exception&) {
            failure = routineError;
        }
        return !cancelled;
    }
    // Asked at least once, however quickly the threads finish.
    std::unique_lock<std::mutex> lock(mutex);
    do {
        lock.unlock();
        progress.SetFraction(base + scale * done.load() / count);
        if (!cancelled && progress.AbortRequested()) {
            cancelled = true;
            stop = true;
        }
        lock.lock();
    } while (!exited.wait_for(lock, std::chrono::milliseconds(40), [&] { return running == 0; }));
    lock.unlock();
    for (std::thread& t : pool)
        t.join();
    return !cancelled;
}

}  // namespace vocomet
