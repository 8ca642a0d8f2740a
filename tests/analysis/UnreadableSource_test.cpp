// An analysis over a file whose reads the system refuses fails, naming the
// file and the system's reason; it never analyses the silence a failed read
// would leave.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "analysis/ChannelSampleSource.h"
#include "analysis/FftLpcAnalysis.h"
#include "analysis/PitchTrack.h"
#include "analysis/SpectrogramAnalysis.h"
#include "dsp/CMathFunc.h"
#include "platform/File.h"
#include "platform/Progress.h"

namespace vocomet {
namespace {

// This process's own memory as a file: its first megabytes are never
// mapped, and a read of them fails with EIO, as a failing disk's does.
constexpr const char* kEioFile = "/proc/self/mem";

std::shared_ptr<const platform::File> FileThatFailsToRead() {
    auto file = std::make_shared<platform::File>();
    if (!file->Open(kEioFile, platform::File::Mode::Read))
        return nullptr;
    char probe[16];
    try {
        file->ReadAt(0, probe, sizeof probe);
    } catch (const platform::FileException& e) {
        if (e.GetSystemError() == EIO)
            return file;
    }
    return nullptr;
}

TEST(UnreadableSource, EveryAnalysisFailsWithTheFileAndTheSystemsReason) {
    const std::shared_ptr<const platform::File> file = FileThatFailsToRead();
    if (!file)
        GTEST_SKIP() << "no file here whose reads fail with EIO";
    constexpr double kRate = 11025;
    constexpr std::int64_t kCount = 11025;
    const ChannelSampleSource source = ChannelSampleSource::FromFile(file, 2, 1, kCount);
    ASSERT_TRUE(source.IsValid());

    struct Case {
        const char* name;
        // The analysis's message for the user; empty when it succeeded.
        std::function<std::string()> run;
    };
    const Case cases[] = {
        {"pitch track",
         [&] {
             PitchTrackSettings s;
             s.windowMs = 35;
             s.stepMs = 10;
             s.lowerLimitHz = 50;
             s.upperLimitHz = 500;
             platform::NullProgress quiet;
             const PitchTrackOutcome r = ComputePitchTrack(source, kRate, s, quiet);
             EXPECT_FALSE(r.track.computed);
             return r.error;
         }},
        {"spectrogram",
         [&] {
             SpectrogramInputs in;
             in.rate = kRate;
             in.rangeStart = 0;
             in.rangeEnd = kCount;
             in.columns = 50;
             in.rows = 40;
             in.settings.points = 256;
             in.settings.dynamicRangeDb = 55;
             in.settings.topFrequencyHz = 5000;
             in.settings.lpcOrder = 14;
             platform::NullProgress quiet;
             const SpectrogramOutcome r = ComputeSpectrogram(source, in, quiet);
             EXPECT_FALSE(r.computed);
             return r.error;
         }},
        {"FFT/LPC frames",
         [&]() -> std::string {
             FftLpcInputs in;
             in.rate = kRate;
             in.fftSize = 256;
             in.appliedWindowMs = 23;
             in.lpcOrder = 14;
             in.averageStepMs = 10;
             in.maxFrequency = 5000;
             in.firstSample = 1000;
             in.lastSample = 4000;
             CMathFunc math;
             try {
                 ComputeFftLpc(source, in, math);
             } catch (const platform::FileException& e) {
                 return e.what();
             }
             return {};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string error = c.run();
        EXPECT_NE(error.find(kEioFile), std::string::npos) << error;
        EXPECT_NE(error.find(std::strerror(EIO)), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace vocomet
