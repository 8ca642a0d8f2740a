#include "core/DataFileReads.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/File.h"
#include "support/ReadGate.h"
#include "support/TestPaths.h"

namespace vocomet {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kFrameBytes = 8;  // two floats

// n frames whose bytes are 1 + their index.
std::string Frames(int n) {
    std::string bytes;
    for (int k = 0; k < n; ++k)
        bytes += std::string(kFrameBytes, static_cast<char>(1 + k));
    return bytes;
}

// A maker of frames from a file, as a background conversion has one.
class FramesFrom final : public platform::FillSource {
public:
    explicit FramesFrom(const std::string& path) : m_file(path, platform::File::Mode::Read) {}
    std::size_t ReadAt(std::int64_t offset, void* buffer, std::size_t count) const override {
        return m_file.ReadAt(offset, buffer, count);
    }
    std::string GetSourcePath() const override { return m_file.GetFilePath(); }
    std::int64_t GetAvailableBytes() const override { return m_file.GetLength(); }

private:
    platform::File m_file;
};

// Where the frames of a data file come from, and the file that is cut.
enum class Road { Own, Section, CopiedFrom, MadeFrom };

TEST(DataFileReads, AShortReadOfHeldFramesNamesTheFileThatWasCut) {
    const std::string dir = test::FreshTempDir();
    const std::string source = dir + "/source.bin";
    const std::string scratch = dir + "/scratch.bin";
    constexpr int kHeld = 10;
    constexpr int kHeader = 16;  // bytes before the frames in the source
    struct Case {
        const char* name;
        Road road;
    };
    const Case cases[] = {{"its own bytes", Road::Own},
                          {"a section of another file", Road::Section},
                          {"a copy still filling from its source", Road::CopiedFrom},
                          {"a conversion still filling from its source", Road::MadeFrom}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool header = c.road == Road::Section || c.road == Road::CopiedFrom;
        test::WriteAll(source, std::string(header ? kHeader : 0, 'h') + Frames(kHeld));
        // Cut by another program to four frames and a part of the fifth.
        fs::resize_file(source, (header ? kHeader : 0) + 4 * kFrameBytes + 3);

        platform::File data;
        switch (c.road) {
        case Road::Own: data = platform::File(source, platform::File::Mode::Read); break;
        case Road::Section:
            data = platform::File(source, platform::File::Mode::Read)
                       .Section(kHeader, kHeld * kFrameBytes, dir + "/named-for-the-document");
            break;
        case Road::CopiedFrom:
            data = platform::File(scratch, platform::File::Mode::Create);
            data.StartBackgroundFill(platform::File(source, platform::File::Mode::Read), kHeader,
                                     kHeld * kFrameBytes);
            break;
        case Road::MadeFrom:
            data = platform::File(scratch, platform::File::Mode::Create);
            data.StartBackgroundFill(std::make_shared<FramesFrom>(source), kHeld * kFrameBytes);
            break;
        }
        // A fill from the cut source ends early.
        if (c.road == Road::CopiedFrom || c.road == Road::MadeFrom) {
            EXPECT_FALSE(data.WaitForBackgroundFill());
        }

        std::vector<char> buffer(6 * kFrameBytes, 'x');
        // The frames the file still holds read as they are.
        ReadRecordingFrames(data, kFrameBytes, kHeld, 0, 4, buffer.data());
        EXPECT_EQ(std::string(buffer.data(), 4 * kFrameBytes), Frames(4));
        // A read that reaches a frame that is gone fails, whether it starts
        // before the cut or past it.
        for (const std::int64_t first : {std::int64_t{2}, std::int64_t{7}}) {
            try {
                ReadRecordingFrames(data, kFrameBytes, kHeld, first, 3, buffer.data());
                ADD_FAILURE() << "read frames from " << first;
            } catch (const DataFileCutShort& e) {
                EXPECT_EQ(e.GetPath(), source);
                EXPECT_EQ(e.Remaining(), 4);
                EXPECT_EQ(e.Expected(), kHeld);
                EXPECT_EQ(std::string(e.what()), source + " was cut short by another program: 4 of 10 frames remain");
            }
        }
        data.Close();
        fs::remove(scratch);
    }
}

// The scratch copy of a recording the user opened: when the copy is cut,
// the message names it and the recording; when the recording lost frames
// the copy had not reached, the recording alone.
TEST(DataFileReads, AScratchCopyCutShortNamesTheRecordingItCopies) {
    const std::string dir = test::FreshTempDir();
    const std::string recording = dir + "/talk.bin";
    const std::string scratch = dir + "/$$TempFile1";
    constexpr int kHeld = 10;
    for (const bool copyCut : {true, false}) {
        SCOPED_TRACE(copyCut ? "the copy cut" : "the recording cut");
        test::WriteAll(recording, Frames(kHeld));
        if (!copyCut)
            fs::resize_file(recording, 4 * kFrameBytes + 3);
        platform::File data(scratch, platform::File::Mode::Create);
        data.SetCopyOf(recording);
        data.StartBackgroundFill(platform::File(recording, platform::File::Mode::Read), 0, kHeld * kFrameBytes);
        EXPECT_EQ(data.WaitForBackgroundFill(), copyCut);
        if (copyCut)
            fs::resize_file(scratch, 4 * kFrameBytes + 3);

        std::vector<char> buffer(3 * kFrameBytes);
        try {
            ReadRecordingFrames(data, kFrameBytes, kHeld, 3, 3, buffer.data());
            ADD_FAILURE() << "read frames that are gone";
        } catch (const DataFileCutShort& e) {
            EXPECT_EQ(e.GetPath(), copyCut ? scratch : recording);
            EXPECT_EQ(std::string(e.what()),
                      (copyCut ? "The scratch copy \"" + scratch + "\" of \"" + recording + "\"" : recording) +
                          " was cut short by another program: 4 of 10 frames remain");
        }
        data.Close();
        fs::remove(scratch);
    }
}

// A maker of frames whose background conversion is held before its second
// piece until let go, so that a test can cut the source behind it.
class HeldAfterFirstPiece final : public platform::FillSource {
public:
    explicit HeldAfterFirstPiece(const std::string& path) : m_frames(path) {}
    std::size_t ReadAt(std::int64_t offset, void* buffer, std::size_t count) const override {
        if (offset > 0)
            gate.Hold();
        return m_frames.ReadAt(offset, buffer, count);
    }
    std::string GetSourcePath() const override { return m_frames.GetSourcePath(); }
    std::int64_t GetAvailableBytes() const override { return m_frames.GetAvailableBytes(); }

    test::ReadGate gate;

private:
    FramesFrom m_frames;
};

// A conversion that had made more frames than another program then left of
// its source: the message counts the source's own frames, not those the
// conversion had made.
TEST(DataFileReads, ASourceCutBehindItsConversionCountsItsOwnFrames) {
    const std::string dir = test::FreshTempDir();
    const std::string source = dir + "/source.bin";
    constexpr int kHeld = 1 << 20;  // 8 MB: more than one piece of the conversion
    test::WriteAll(source, std::string(kHeld * kFrameBytes, '\x01'));
    auto maker = std::make_shared<HeldAfterFirstPiece>(source);
    platform::File data(dir + "/scratch.bin", platform::File::Mode::Create);
    data.StartBackgroundFill(maker, std::int64_t{kHeld} * kFrameBytes);
    ASSERT_TRUE(maker->gate.WaitUntilHeld()) << "the conversion never got past its first piece";
    fs::resize_file(source, 100 * kFrameBytes + 3);
    maker->gate.Release();
    EXPECT_FALSE(data.WaitForBackgroundFill());

    std::vector<char> buffer(3 * kFrameBytes);
    try {
        ReadRecordingFrames(data, kFrameBytes, kHeld, kHeld - 3, 3, buffer.data());
        ADD_FAILURE() << "read frames the source no longer holds";
    } catch (const DataFileCutShort& e) {
        EXPECT_EQ(std::string(e.what()), source + " was cut short by another program: 100 of " +
                                             std::to_string(kHeld) + " frames remain");
    }
}

TEST(DataFileReads, FramesPastTheRecordingsFramesReadAsZero) {
    const std::string path = test::FreshTempDir() + "/frames.bin";
    test::WriteAll(path, Frames(10));
    const platform::File data(path, platform::File::Mode::Read);
    std::vector<char> buffer(6 * kFrameBytes, 'x');
    // The last two frames of the file and four past its end.
    ReadRecordingFrames(data, kFrameBytes, 10, 8, 6, buffer.data());
    EXPECT_EQ(std::string(buffer.data(), 2 * kFrameBytes), Frames(10).substr(8 * kFrameBytes));
    EXPECT_EQ(std::string(buffer.data() + 2 * kFrameBytes, 4 * kFrameBytes), std::string(4 * kFrameBytes, '\0'));
    // A recording of fewer frames than the file holds reads what is there.
    ReadRecordingFrames(data, kFrameBytes, 6, 4, 6, buffer.data());
    EXPECT_EQ(std::string(buffer.data(), 6 * kFrameBytes), Frames(10).substr(4 * kFrameBytes));
}

}  // namespace
}  // namespace vocomet
