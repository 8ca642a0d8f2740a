/*
 * Polls the file's IsFilling every millisecond until it turns false or the bound passes, then asks
 * WaitForBackgroundFill whether the fill completed, and turns each outcome into a gtest assertion
 * result.
 */
#include "support/BackgroundWork.h"

#include <thread>

namespace vocomet::test {

testing::AssertionResult BackgroundFillEnded(const platform::File& file, std::chrono::seconds bound) {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (file.IsFilling()) {
        if (std::chrono::steady_clock::now() > until)
            return testing::AssertionFailure()
                   << "the background fill of " << file.GetFilePath() << " still runs after " << bound.count() << " s";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The poll shows only that the fill stopped; this call tells whether it copied everything.
    if (!file.WaitForBackgroundFill())
        return testing::AssertionFailure() << "the background fill of " << file.GetFilePath() << " did not complete";
    return testing::AssertionSuccess();
}

}  // namespace vocomet::test
