#pragma once
// Waits for the work a file does on a thread of its own, so that a test
// damages (cuts, fails the reads of) only a file that is whole: while a
// background fill runs, reads of what it has not reached go to its source
// and succeed, whatever was done to the file.

#include <gtest/gtest.h>

#include <chrono>

#include "platform/File.h"

namespace vocomet::test {

// Success once the background fill of file (if any) has copied everything;
// a failure when it ended early or is still running after bound.
testing::AssertionResult BackgroundFillEnded(const platform::File& file,
                                             std::chrono::seconds bound = std::chrono::seconds(120));

}  // namespace vocomet::test
