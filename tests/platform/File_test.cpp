/*
 * Checks the platform file layer and the whole-file save helpers, each test in its own folder from
 * FreshTempDir, with fixtures written by WriteAll and read back by ReadAll. The File tests cover
 * opening modes, positional reads shared across threads, CopyRange by both copy methods,
 * background fills read and copied from while running, read-only sections, and background removal
 * and closing. Pattern makes position-dependent bytes so a misplaced byte shows, and
 * HeldBackSource parks a fill's thread at a ReadGate to probe the file mid-fill. The BinaryFile
 * tests check that a save through a scratch file keeps old content on failure, keeps permissions,
 * owners and links, and clears only its own target's leftovers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <dirent.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/BinaryFile.h"
#include "platform/File.h"
#include "support/ReadGate.h"
#include "support/TestPaths.h"

using namespace platform;
using vocomet::test::FreshTempDir;
using vocomet::test::ReadAll;
using vocomet::test::WriteAll;

namespace {

// Read and ReadWrite need an existing regular file, while Create makes one or empties it; the
// non-throwing Open reports through a FileException passed in.
TEST(File, ModesOpenCreateAndRefuseAsExpected) {
    const std::string dir = FreshTempDir();
    const std::string path = dir + "/a.bin";

    // Seeded with Generic so the checks below prove Open overwrote it with its own cause and the
    // path it was given.
    FileException err(FileException::Cause::Generic, "", "");
    File f;
    EXPECT_FALSE(f.Open(path, File::Mode::Read, &err));
    EXPECT_EQ(err.GetCause(), FileException::Cause::FileNotFound);
    EXPECT_EQ(err.GetPath(), path);
    // ReadWrite does not create: a missing file throws just like Read.
    EXPECT_THROW(File(path, File::Mode::ReadWrite), FileException);
    EXPECT_THROW(File(dir, File::Mode::Read), FileException);  // a folder is not a file

    {
        File c(path, File::Mode::Create);
        c.Write("hello world", 11);
        EXPECT_EQ(c.GetLength(), 11);
        // Seek returns the new absolute position: 11 bytes long, 5 back from the end, gives 6.
        EXPECT_EQ(c.Seek(-5, File::From::End), 6);
        char buf[8] = {};
        // Eight bytes are asked for at position 6 of 11, and only 5 remain, so the count returned
        // is 5, not an error.
        EXPECT_EQ(c.Read(buf, 8), 5u);  // short at the end
        EXPECT_EQ(std::string(buf, 5), "world");
    }
    {
        File rw(path, File::Mode::ReadWrite);  // keeps the content
        EXPECT_EQ(rw.GetLength(), 11);
        // Overwrites the first byte without moving anything else, then cuts to 5 bytes, which
        // leaves "Jello".
        rw.WriteAt(0, "J", 1);
        rw.SetLength(5);
    }
    EXPECT_EQ(ReadAll(path), "Jello");
    {
        File c(path, File::Mode::Create);  // truncates
        EXPECT_EQ(c.GetLength(), 0);
    }
    // A default-constructed File is closed; reading from it must throw rather than return 0.
    File closed;
    char b;
    EXPECT_THROW(closed.Read(&b, 1), FileException);
}

TEST(File, PositionalReadsBeyondFourGigabytesAndPastTheEnd) {
    const std::string path = FreshTempDir() + "/sparse.bin";
    File f(path, File::Mode::Create);
    // 5 << 30 is 5368709120, so the offset is 5368709132, above 4294967295, the largest offset
    // that fits in 32 bits; nothing is written before it, so the file is sparse.
    const std::int64_t far = (std::int64_t{5} << 30) + 12;  // past every 32-bit offset
    const float value = 0.25f;
    f.WriteAt(far, &value, sizeof value);
    // The length is the end of the last write: a float is 4 bytes.
    EXPECT_EQ(f.GetLength(), far + 4);
    float back = 0;
    EXPECT_EQ(f.ReadAt(far, &back, sizeof back), sizeof back);
    EXPECT_EQ(back, 0.25f);
    // Only 2 bytes lie between far + 2 and the end, so the read is short; 100 past the end gives
    // 0, while a negative offset throws.
    EXPECT_EQ(f.ReadAt(far + 2, &back, sizeof back), 2u);
    EXPECT_EQ(f.ReadAt(far + 100, &back, sizeof back), 0u);
    EXPECT_THROW(f.ReadAt(-1, &back, 1), FileException);
    EXPECT_EQ(f.GetPosition(), 0);  // positional access leaves the position alone
}

// Eight threads read one shared File with ReadAt at interleaved indices (thread t takes t, t + 8,
// ...), so each value is read by exactly one thread. Since value i is i * 7 + 3, a read landing at
// another offset is counted as a mismatch, which would show if positional reads shared a position
// between threads.
TEST(File, PositionalReadsFromManyThreadsSeeTheirOwnBytes) {
    const std::string path = FreshTempDir() + "/frames.bin";
    constexpr int kCount = 1 << 16;
    {
        File f(path, File::Mode::Create);
        std::vector<std::int32_t> v(kCount);
        for (int i = 0; i < kCount; ++i)
            v[i] = i * 7 + 3;
        f.Write(v.data(), v.size() * sizeof(std::int32_t));
    }
    File shared(path, File::Mode::Read);
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = t; i < kCount; i += 8) {
                std::int32_t got = 0;
                // The offset is widened to 64 bits before the multiply.
                if (shared.ReadAt(std::int64_t{i} * 4, &got, 4) != 4 || got != i * 7 + 3)
                    ++mismatches;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(mismatches.load(), 0);
}

// Bytes that tell every position apart.
std::string Pattern(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    // Each byte is the top 8 bits of a linear congruential step, started from a state mixed from
    // the seed, so different seeds give different streams.
    std::uint32_t x = seed * 2654435761u + 1;
    for (char& c : s) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
    }
    return s;
}

// CopyRange copies min(bytes, what the source has from fromOffset) to toOffset, returns that count
// and leaves the destination's own position alone, by either copy method.
TEST(File, CopyRangeCopiesTheRangeAndOnlyIt) {
    const std::string folder = FreshTempDir();
    // 3 << 20 plus 4099 is 3149827 bytes.
    const std::size_t kSource = (std::size_t{3} << 20) + 4099;  // more than one buffer of the fallback
    const std::string source = Pattern(kSource, 1);
    WriteAll(folder + "/from.bin", source);
    struct Case {
        const char* name;
        std::int64_t fromOffset, toOffset;
        std::uint64_t bytes;
    };
    // The expected result is worked out below; for example "source ends first" asks for 3149827
    // bytes from offset 1000, gets 3148827, and "past the end of the destination" writes 5000
    // bytes at 9000 into a 6000-byte file, which grows to 14000.
    const Case cases[] = {
        {"whole file", 0, 0, kSource},
        {"odd offsets", 517, 3, 1000001},
        {"whole blocks", 8192, 4096, std::uint64_t{2} << 20},
        {"past the end of the destination", 12, 9000, 5000},
        {"nothing", 100, 100, 0},
        {"source ends first", 1000, 40, kSource},
        {"source offset past its end", static_cast<std::int64_t>(kSource) + 10, 0, 100},
    };
    for (CopyMethod method : {CopyMethod::Fastest, CopyMethod::ReadWrite}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (method == CopyMethod::Fastest ? " (fastest)" : " (read/write)"));
            const std::string before = Pattern(6000, 2);
            WriteAll(folder + "/to.bin", before);
            File from(folder + "/from.bin", File::Mode::Read);
            File to(folder + "/to.bin", File::Mode::ReadWrite);
            // A position away from both offsets, so the check after the copy shows CopyRange did
            // not move it.
            to.Seek(17);
            const std::uint64_t available =
                c.fromOffset >= static_cast<std::int64_t>(kSource) ? 0 : kSource - static_cast<std::uint64_t>(c.fromOffset);
            const std::uint64_t expected = std::min(c.bytes, available);
            EXPECT_EQ(CopyRange(from, c.fromOffset, to, c.toOffset, c.bytes, method), expected);
            EXPECT_EQ(to.GetPosition(), 17);
            to.StartWriteBack(0, to.GetLength());  // a hint, changing nothing
            to.Close();

            // The model of the destination: its old bytes with the copied range laid over them;
            // with nothing copied it stays the 6000 old bytes.
            std::string want = before;
            const auto at = static_cast<std::size_t>(c.toOffset);
            if (expected > 0) {
                if (want.size() < at + expected)
                    want.resize(at + expected, '\0');  // a hole before a copy past the end reads as zeros
                want.replace(at, expected, source, static_cast<std::size_t>(c.fromOffset), expected);
            }
            const std::string got = ReadAll(folder + "/to.bin");
            ASSERT_EQ(got.size(), want.size());
            EXPECT_TRUE(got == want);
        }
    }

    File from(folder + "/from.bin", File::Mode::Read);
    File to(folder + "/to.bin", File::Mode::ReadWrite);
    // A negative source offset and a closed destination are both refused with an exception.
    EXPECT_THROW(CopyRange(from, -1, to, 0, 10), FileException);
    File closed;
    EXPECT_THROW(CopyRange(from, 0, closed, 0, 10), FileException);
    // A destination opened for reading only refuses the copy with the system's reason.
    File readOnly(folder + "/to.bin", File::Mode::Read);
    // Both methods must pass the system's EBADF through, not a generic failure.
    for (CopyMethod method : {CopyMethod::Fastest, CopyMethod::ReadWrite}) {
        try {
            CopyRange(from, 0, readOnly, 0, 10, method);
            ADD_FAILURE() << "copied into a file open for reading";
        } catch (const FileException& e) {
            EXPECT_EQ(e.GetSystemError(), EBADF);
        }
    }
}

// A background fill gives the file its full length at once, and reads of parts not yet copied
// still return the source's bytes.
TEST(File, ABackgroundFillReadsAsTheFinishedFileFromTheStart) {
    const std::string folder = FreshTempDir();
    // Large enough that the copy is still going on when the reads start.
    const std::size_t kSource = (std::size_t{80} << 20) + 4099;
    const std::string source = Pattern(kSource, 5);
    WriteAll(folder + "/from.bin", source);
    const std::int64_t kOffset = 1031;
    // Leaves 1031 source bytes before the range and 77 after it uncopied.
    const auto kBytes = static_cast<std::int64_t>(kSource) - kOffset - 77;

    File to(folder + "/to.bin", File::Mode::Create);
    {
        File from(folder + "/from.bin", File::Mode::Read);
        to.StartBackgroundFill(from, kOffset, kBytes);
    }  // the fill keeps its own hold on the source
    // The length is already the whole fill right after it starts.
    EXPECT_EQ(to.GetLength(), kBytes);
    // Reads from several threads while the fill runs, across what is copied
    // and what is not, and past the end.
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&, t] {
            std::vector<char> buffer(3 << 20);
            // Thread t starts at t * 997 and steps 5 MiB plus 13 * t bytes, so the four threads
            // hit different offsets; for t = 1 that is 997, then 5243902. The loop runs up to 100
            // bytes past the end to check reads there.
            for (std::int64_t at = t * 997; at < kBytes + 100; at += (5 << 20) + 13 * t) {
                const std::size_t got = to.ReadAt(at, buffer.data(), buffer.size());
                // The expected count is what remains after at, capped at the buffer size, and 0
                // once at reaches kBytes.
                const auto expected = static_cast<std::size_t>(std::min<std::int64_t>(kBytes - std::min(at, kBytes),
                                                                              static_cast<std::int64_t>(buffer.size())));
                // Byte 0 of the filled file is source byte kOffset, hence the shift in the
                // comparison.
                if (got != expected || std::memcmp(buffer.data(), source.data() + kOffset + at, got) != 0)
                    ++wrong;
            }
        });
    }
    for (std::thread& r : readers)
        r.join();
    EXPECT_EQ(wrong.load(), 0);

    // A write waits for the fill, so it is not overwritten by it.
    const char mark[] = "written";
    to.WriteAt(5, mark, sizeof mark);
    // Once WriteAt returns, the fill is over, and waiting again reports it completed.
    EXPECT_FALSE(to.IsFilling());
    EXPECT_TRUE(to.WaitForBackgroundFill());
    to.Close();
    std::string want = source.substr(static_cast<std::size_t>(kOffset), static_cast<std::size_t>(kBytes));
    // sizeof mark is 8 because it counts the terminating zero, so 8 bytes at offset 5 change.
    want.replace(5, sizeof mark, mark, sizeof mark);
    EXPECT_TRUE(ReadAll(folder + "/to.bin") == want);

    // A copy out of a file being filled copies the whole bytes.
    File filling(folder + "/to2.bin", File::Mode::Create);
    File out(folder + "/out.bin", File::Mode::Create);
    {
        File from(folder + "/from.bin", File::Mode::Read);
        filling.StartBackgroundFill(from, 0, static_cast<std::int64_t>(kSource));
    }
    // The whole source length comes back and the output matches the source byte for byte, though
    // the fill started just before.
    EXPECT_EQ(CopyRange(filling, 0, out, 0, kSource), kSource);
    out.Close();
    EXPECT_TRUE(ReadAll(folder + "/out.bin") == source);
}

// A section is a read-only view of a range of another file that keeps its own position, length and
// name.
TEST(File, ASectionReadsAsAFileOfItsOwnAndIsNeverWritten) {
    const std::string folder = FreshTempDir();
    const std::string bytes = Pattern(300000, 9);
    WriteAll(folder + "/whole.bin", bytes);
    const std::int64_t kStart = 4099;  // on no boundary
    const std::int64_t kLength = 200001;
    File section;
    {
        File whole(folder + "/whole.bin", File::Mode::Read);
        // The third argument is only the name GetFilePath reports; no file of that name is made in
        // the folder.
        section = whole.Section(kStart, kLength, folder + "/name");
    }  // the section holds the file on its own
    const std::string want = bytes.substr(static_cast<std::size_t>(kStart), static_cast<std::size_t>(kLength));
    EXPECT_TRUE(section.IsSection());
    EXPECT_EQ(section.GetFilePath(), folder + "/name");
    EXPECT_EQ(section.GetLength(), kLength);
    std::string got(1000, '\0');
    // 1000 bytes are asked for 10 before the section's end, so 10 come back and none from past the
    // range.
    EXPECT_EQ(section.ReadAt(kLength - 10, got.data(), got.size()), 10u) << "reads end with the section";
    EXPECT_EQ(got.substr(0, 10), want.substr(static_cast<std::size_t>(kLength) - 10));
    // From the end means the section's end: 200001 - 5 = 199996.
    EXPECT_EQ(section.Seek(-5, File::From::End), kLength - 5);
    EXPECT_EQ(section.Read(got.data(), got.size()), 5u);
    EXPECT_EQ(section.Seek(7), 7);
    EXPECT_EQ(section.Read(got.data(), 3), 3u);
    EXPECT_EQ(got.substr(0, 3), want.substr(7, 3));
    // The position counts from the section's start: 7 plus the 3 bytes read.
    EXPECT_EQ(section.GetPosition(), 10);
    // A section of a section asks for kLength from 100 but is cut to what the outer one holds,
    // 199901 bytes.
    const File inner = section.Section(100, kLength, "inner");
    EXPECT_EQ(inner.GetLength(), kLength - 100);

    // Copies out of it, by the system and through a buffer, and a fill from it.
    for (CopyMethod method : {CopyMethod::Fastest, CopyMethod::ReadWrite}) {
        File to(folder + "/to.bin", File::Mode::Create);
        // One MiB is asked for, but from offset 3 the section has only 199998 bytes.
        EXPECT_EQ(CopyRange(section, 3, to, 0, 1u << 20, method), static_cast<std::uint64_t>(kLength - 3));
        to.Close();
        EXPECT_TRUE(ReadAll(folder + "/to.bin") == want.substr(3));
    }
    File filled(folder + "/filled.bin", File::Mode::Create);
    filled.StartBackgroundFill(section, 1, kLength - 1);
    EXPECT_TRUE(filled.WaitForBackgroundFill());
    filled.Close();
    EXPECT_TRUE(ReadAll(folder + "/filled.bin") == want.substr(1));

    // Every kind of write into a section throws, including being the destination of CopyRange.
    EXPECT_THROW(section.WriteAt(0, "x", 1), FileException);
    EXPECT_THROW(section.Write("x", 1), FileException);
    EXPECT_THROW(section.SetLength(0), FileException);
    File to(folder + "/to.bin", File::Mode::Create);
    EXPECT_THROW(CopyRange(to, 0, section, 0, 1), FileException);
    // A file cut short cuts the section short.
    ::truncate((folder + "/whole.bin").c_str(), kStart + 50);
    EXPECT_EQ(section.GetLength(), 50);
    EXPECT_EQ(section.ReadAt(0, got.data(), got.size()), 50u);
    ::truncate((folder + "/whole.bin").c_str(), kStart - 1);
    EXPECT_EQ(section.GetLength(), 0);
    EXPECT_TRUE(ReadAll(folder + "/whole.bin") == bytes.substr(0, static_cast<std::size_t>(kStart) - 1));
}

// Close is expected to end the fill's thread before it returns.
TEST(File, ClosingStopsABackgroundFill) {
    const std::string folder = FreshTempDir();
    const std::size_t kSource = std::size_t{128} << 20;
    WriteAll(folder + "/from.bin", std::string(kSource, 'x'));
    File from(folder + "/from.bin", File::Mode::Read);
    File to(folder + "/to.bin", File::Mode::Create);
    to.StartBackgroundFill(from, 0, static_cast<std::int64_t>(kSource));
    to.Close();  // returns once the fill's thread has ended
    EXPECT_FALSE(to.IsFilling());
    // With no fill left, waiting returns true at once.
    EXPECT_TRUE(to.WaitForBackgroundFill());  // no fill any more
    // A source shorter than the fill asks: the reads past its end find
    // nothing, and the fill says it did not complete.
    File shortFill(folder + "/to.bin", File::Mode::Create);
    // Only 10 bytes exist from kSource - 10, so the fill of 100 cannot complete.
    shortFill.StartBackgroundFill(from, static_cast<std::int64_t>(kSource) - 10, 100);
    EXPECT_FALSE(shortFill.WaitForBackgroundFill());
    char buffer[100];
    // Reads return only the 10 bytes the source had, and writes to the file then throw.
    EXPECT_EQ(shortFill.ReadAt(0, buffer, sizeof buffer), 10u);
    EXPECT_THROW(shortFill.WriteAt(0, buffer, 1), FileException);
}

// Bytes made on demand (byte i is Made(i)). Every thread but the test's own
// (the fill's) is held back before the far part until its gate opens.
class HeldBackSource : public FillSource {
public:
    // far is the offset at which a read by any thread other than the constructing one waits at the
    // gate.
    HeldBackSource(std::int64_t bytes, std::int64_t far) : m_bytes(bytes), m_far(far) {}

    // Byte i is the low 8 bits of i * 131 + (i >> 11): byte 1 is 131, byte 2048 is (268288 + 1) &
    // 0xFF = 1.
    static char Made(std::int64_t i) { return static_cast<char>((i * 131 + (i >> 11)) & 0xFF); }

    // The hold comes before the length check, so even a read wholly past the end by the fill's
    // thread waits, while the test's own thread reads straight through.
    std::size_t ReadAt(std::int64_t offset, void* buffer, std::size_t count) const override {
        if (std::this_thread::get_id() != m_test && offset + static_cast<std::int64_t>(count) > m_far)
            gate.Hold();
        if (offset >= m_bytes)
            return 0;
        // Cuts the read at the end of the made bytes, so a read crossing it is short.
        count = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count), m_bytes - offset));
        auto* p = static_cast<char*>(buffer);
        for (std::size_t i = 0; i < count; ++i)
            p[i] = Made(offset + static_cast<std::int64_t>(i));
        return count;
    }

    // Public so the test can wait until the fill is held and then let it go.
    vocomet::test::ReadGate gate;

private:
    std::int64_t m_bytes;
    std::int64_t m_far;
    // Taken when the object is built, which here is on the test's thread through make_shared.
    std::thread::id m_test = std::this_thread::get_id();
};

TEST(File, ACopyOutOfAFileBeingFilledTakesOnlyItsOwnBytes) {
    const std::string folder = FreshTempDir();
    constexpr std::int64_t kFar = std::int64_t{4} << 20;  // the fill's first piece
    // Three first pieces plus 777 bytes: 12583689 in all.
    constexpr std::int64_t kBytes = 3 * kFar + 777;
    auto source = std::make_shared<HeldBackSource>(kBytes, kFar);
    File filling(folder + "/filling.bin", File::Mode::Create);
    filling.StartBackgroundFill(source, kBytes);
    // Returns once the fill's thread is parked at its first read reaching past kFar, so what lies
    // beyond has not been copied yet.
    ASSERT_TRUE(source->gate.WaitUntilHeld()) << "the fill reaches the far part";

    struct Case {
        const char* name;
        std::int64_t at;
        std::uint64_t bytes;
        std::uint64_t copied;
    };
    // "past the end" asks for 4096 bytes 100 before the end, so 100 are copied.
    const Case cases[] = {
        {"copied already", 4096, 8192, 8192},
        {"across what is copied", kFar - 1000, 5000, 5000},
        {"not reached yet", kBytes - 5000, 4096, 4096},
        {"past the end", kBytes - 100, 4096, 100},
    };
    for (CopyMethod method : {CopyMethod::Fastest, CopyMethod::ReadWrite}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            File out(folder + "/out.bin", File::Mode::Create);
            // Copies to offset 3 of an empty file, so the output has 3 zero bytes and then the
            // copied ones.
            EXPECT_EQ(CopyRange(filling, c.at, out, 3, c.bytes, method), c.copied);
            out.Close();
            const std::string got = ReadAll(folder + "/out.bin");
            ASSERT_EQ(got.size(), 3 + c.copied);
            std::string want(c.copied, '\0');
            for (std::uint64_t i = 0; i < c.copied; ++i)
                want[i] = HeldBackSource::Made(c.at + static_cast<std::int64_t>(i));
            EXPECT_TRUE(got.substr(3) == want);
        }
    }
    // The fill is still parked after every copy, so they got the uncopied bytes from the source
    // rather than by waiting for the fill.
    EXPECT_TRUE(filling.IsFilling()) << "no copy waited for the fill";
    source->gate.Release();
    // Once released the fill completes and the file's last byte matches the made bytes.
    EXPECT_TRUE(filling.WaitForBackgroundFill());
    char last = 0;
    EXPECT_EQ(filling.ReadAt(kBytes - 1, &last, 1), 1u);
    EXPECT_EQ(last, HeldBackSource::Made(kBytes - 1));
}

// A large file removed in the background: the name goes at once, and a copy
// still being filled from it (it is held open) comes out whole.
TEST(File, ARemovalInTheBackgroundLeavesWhatReadsTheFileWhole) {
    const std::string folder = FreshTempDir();
    std::string source(std::size_t{64} << 20, '\0');
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<char>(i * 7 / 4096 + 1);
    WriteAll(folder + "/from.bin", source);
    {
        File from(folder + "/from.bin", File::Mode::Read);
        File to(folder + "/to.bin", File::Mode::Create);
        to.StartBackgroundFill(from, 0, static_cast<std::int64_t>(source.size()));
        // The fill keeps reading after its source File is closed and its name is removed.
        from.Close();
        EXPECT_TRUE(RemoveFileInBackground(folder + "/from.bin"));
        // The name is gone as soon as the call returns, and the fill still completes with every
        // byte.
        EXPECT_FALSE(PathExists(folder + "/from.bin"));
        EXPECT_TRUE(to.WaitForBackgroundFill());
    }
    EXPECT_TRUE(ReadAll(folder + "/to.bin") == source);
    // CloseInBackground takes ownership of the File; WaitForBackgroundCloses blocks until such
    // closes are done.
    CloseInBackground(std::make_unique<File>(folder + "/to.bin", File::Mode::Read));
    WaitForBackgroundCloses();
    // Removing a file that does not exist reports false.
    EXPECT_FALSE(RemoveFileInBackground(folder + "/missing.bin"));
}

// ReadBinaryFile returns how many bytes it read and writes only those into the buffer.
TEST(BinaryFile, WholeFileReadAndWrite) {
    const std::string dir = FreshTempDir();
    const std::string path = dir + "/block.cfg";
    const std::uint8_t data[5] = {1, 2, 3, 4, 5};
    WriteBinaryFile(path, data, sizeof data);
    std::uint8_t back[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(ReadBinaryFile(path, back, sizeof back), 5u);
    EXPECT_EQ(back[4], 5);
    EXPECT_EQ(back[5], 9);  // a short file leaves the rest as it was
    // A missing file raises UserException, not FileException.
    EXPECT_THROW(ReadBinaryFile(dir + "/missing.cfg", back, 1), UserException);
}

// ReplaceFileAtomically gives its writer a scratch file and puts it in the target's place only
// when the writer returns true.
TEST(BinaryFile, AnInterruptedReplacementLeavesTheOldFileIntact) {
    const std::string dir = FreshTempDir();
    const std::string path = dir + "/settings.cfg";
    WriteAll(path, "old content");

    // The writer fails half-way: the target keeps its bytes and no scratch
    // file is left behind.
    EXPECT_THROW(ReplaceFileAtomically(path,
                                       [](File& f) -> bool {
                                           f.Write("new", 3);
                                           throw FileException(FileException::Cause::DiskFull, "x", "disk full");
                                       }),
                 FileException);
    EXPECT_EQ(ReadAll(path), "old content");
    // A writer returning false cancels: the call returns false and the target is left as it was.
    EXPECT_FALSE(ReplaceFileAtomically(path, [](File& f) {
        f.Write("partial", 7);
        return false;  // cancelled
    }));
    EXPECT_EQ(ReadAll(path), "old content");

    std::string scratchPath;
    {
        // A ScratchReplacement never committed removes its scratch file when destroyed.
        ScratchReplacement s(path);
        scratchPath = s.GetScratchPath();
        s.GetFile().Write("abandoned", 9);
        EXPECT_TRUE(PathExists(scratchPath));
    }
    EXPECT_FALSE(PathExists(scratchPath));
    EXPECT_EQ(ReadAll(path), "old content");

    // Only here does the target get the new bytes.
    EXPECT_TRUE(ReplaceFileAtomically(path, [](File& f) {
        f.Write("new content", 11);
        return true;
    }));
    EXPECT_EQ(ReadAll(path), "new content");
}

// Returns the scratch path a replacement of target would use; the replacement is dropped
// uncommitted, so its file does not stay.
std::string ScratchNameOf(const std::string& target) {
    ScratchReplacement s(target);
    return s.GetScratchPath();
}

// Names in a folder apart from "." and ".."; a folder that cannot be opened gives an empty list.
std::vector<std::string> FolderEntries(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    while (const dirent* e = d ? ::readdir(d) : nullptr) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.push_back(e->d_name);
    }
    if (d)
        ::closedir(d);
    return names;
}

// Returns the permission and special bits only; a failed stat fails the test and returns 0 from
// the zeroed struct.
unsigned ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

void Save(const std::string& path, const std::string& bytes) { WriteBinaryFile(path, bytes.data(), bytes.size()); }

TEST(BinaryFile, ReplacingKeepsTheFilesPermissions) {
    const std::string dir = FreshTempDir();
    // Modes with and without group, other and execute bits, each of which the save must keep.
    for (unsigned mode : {0600u, 0640u, 0755u, 0604u}) {
        const std::string path = dir + "/m" + std::to_string(mode) + ".cfg";
        WriteAll(path, "old");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        Save(path, "new");
        EXPECT_EQ(ReadAll(path), "new");
        EXPECT_EQ(ModeOf(path), mode) << std::oct << mode;
    }
    if (::geteuid() == 0) {  // a privileged save does not take the file over
        const std::string path = dir + "/theirs.cfg";
        WriteAll(path, "old");
        // Gives the file another owner and group, which the save must leave in place.
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
        Save(path, "new");
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
    }
}

// A save through a symbolic link writes the file it leads to and leaves the link a link.
TEST(BinaryFile, SavingThroughALinkReplacesTheFileItPointsTo) {
    const std::string dir = FreshTempDir();
    ASSERT_EQ(::mkdir((dir + "/data").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir + "/links").c_str(), 0755), 0);
    WriteAll(dir + "/data/real.cfg", "old");
    ASSERT_EQ(::chmod((dir + "/data/real.cfg").c_str(), 0640), 0);
    // A relative link (read from the link's own folder), a link to that link
    // by absolute path, and a link to a file that does not exist yet.
    ASSERT_EQ(::symlink("../data/real.cfg", (dir + "/links/rel.cfg").c_str()), 0);
    ASSERT_EQ(::symlink((dir + "/links/rel.cfg").c_str(), (dir + "/abs.cfg").c_str()), 0);
    ASSERT_EQ(::symlink("data/new.cfg", (dir + "/dangling.cfg").c_str()), 0);

    // The relative target is read from the links folder, not the working folder.
    Save(dir + "/links/rel.cfg", "via relative");
    EXPECT_EQ(ReadAll(dir + "/data/real.cfg"), "via relative");
    Save(dir + "/abs.cfg", "via chain");
    EXPECT_EQ(ReadAll(dir + "/data/real.cfg"), "via chain");
    // Two saves through links keep the real file's 0640 mode.
    EXPECT_EQ(ModeOf(dir + "/data/real.cfg"), 0640u);
    // A link to a missing file makes the file it names, data/new.cfg.
    Save(dir + "/dangling.cfg", "created");
    EXPECT_EQ(ReadAll(dir + "/data/new.cfg"), "created");

    for (const char* link : {"/links/rel.cfg", "/abs.cfg", "/dangling.cfg"}) {
        struct stat st {};
        ASSERT_EQ(::lstat((dir + link).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << link;
    }
    EXPECT_EQ(FolderEntries(dir + "/links").size(), 1u);  // nothing was written beside the link

    // A link to itself never resolves, so the save throws.
    ASSERT_EQ(::symlink("loop.cfg", (dir + "/loop.cfg").c_str()), 0);
    EXPECT_THROW(Save(dir + "/loop.cfg", "x"), FileException);
}

TEST(BinaryFile, NamesUpToTheFolderLimitSave) {
    const std::string dir = FreshTempDir();
    // The longest name this folder's file system accepts, which must exceed 64 for the names
    // below.
    const long limit = ::pathconf(dir.c_str(), _PC_NAME_MAX);
    ASSERT_GT(limit, 64);
    std::string accented;  // two bytes a letter: a cut must not split one
    // Adds two-byte pairs up to 250 bytes: 125 pairs.
    while (accented.size() + 2 <= 250)
        accented += "\xC3\xA9";
    for (const std::string& name :
         {std::string(250, 'a') + ".vcm", std::string(static_cast<std::size_t>(limit), 'b'), accented}) {
        const std::string path = dir + "/" + name;
        WriteAll(path, "old");
        Save(path, "saved");
        EXPECT_EQ(ReadAll(path), "saved") << name.size();
        const std::string scratch = ScratchNameOf(path);
        // Drops the folder and its slash, keeping only the scratch file's name.
        const std::string scratchName = scratch.substr(dir.size() + 1);
        EXPECT_LE(scratchName.size(), static_cast<std::size_t>(limit));
        // A first byte of the form 10xxxxxx would be the inside of a two-byte letter, which shows
        // a cut that split one.
        EXPECT_NE(static_cast<unsigned char>(scratchName[0]) & 0xC0, 0x80u);
    }
    try {
        // One byte over the limit must fail with ENAMETOOLONG.
        Save(dir + "/" + std::string(static_cast<std::size_t>(limit) + 1, 'c'), "x");
        ADD_FAILURE() << "a name past the limit saved";
    } catch (const FileException& e) {
        EXPECT_EQ(e.GetSystemError(), ENAMETOOLONG);
    }
}

// Every failure to create carries the system's own words for why.
TEST(BinaryFile, FailuresCarryTheSystemsReason) {
    const std::string dir = FreshTempDir();
    WriteAll(dir + "/plain", "a file, not a folder");
    struct Case {
        std::string path;
        int error;
    };
    // A file standing in for a folder, a missing chain of folders, and the folder itself as the
    // target.
    std::vector<Case> cases = {
        {dir + "/plain/x.cfg", ENOTDIR},
        {dir + "/no/such/folder/x.cfg", ENOENT},
        {dir, EISDIR},
    };
    if (::geteuid() != 0) {  // permission bits do not stop a privileged user
        // A folder without write permission refuses the scratch file.
        ASSERT_EQ(::mkdir((dir + "/locked").c_str(), 0555), 0);
        cases.push_back({dir + "/locked/x.cfg", EACCES});
        WriteAll(dir + "/readonly.cfg", "kept");
        // A read-only target is expected to give EACCES and keep its bytes.
        ASSERT_EQ(::chmod((dir + "/readonly.cfg").c_str(), 0444), 0);
        cases.push_back({dir + "/readonly.cfg", EACCES});
    }
    for (const Case& c : cases) {
        try {
            Save(c.path, "new");
            ADD_FAILURE() << c.path << " saved";
        } catch (const FileException& e) {
            EXPECT_EQ(e.GetSystemError(), c.error) << c.path;
            // The reason is exactly strerror's text, what() contains it, and the path is the one
            // asked for.
            EXPECT_EQ(e.GetReason(), std::strerror(c.error));
            EXPECT_NE(std::string(e.what()).find(std::strerror(c.error)), std::string::npos) << e.what();
            EXPECT_EQ(e.GetPath(), c.path);
        }
    }
    if (::geteuid() != 0) {
        EXPECT_EQ(ReadAll(dir + "/readonly.cfg"), "kept");
    }
}

// A save removes scratch files left by earlier saves of its own target, but no other files, and
// not one a save still running holds.
TEST(BinaryFile, ASaveRemovesOnlyItsTargetsLeftoverScratchFiles) {
    const std::string dir = FreshTempDir();
    const std::string target = dir + "/settings.cfg";
    WriteAll(target, "old");
    // A long name whose scratch names share their cut beginning with the
    // target of another long name.
    const std::string longTarget = dir + "/" + std::string(240, 'n') + "1.vcm";
    const std::string longOther = dir + "/" + std::string(240, 'n') + "2.vcm";

    // Scratch names as a crashed run would have left them: other process
    // ids, and this one's (a reused id), with the target's own mark.
    auto leftoverLike = [](const std::string& scratch, const std::string& numbers) {
        const std::size_t markEnd = scratch.rfind(".~") + 2 + 16;
        return scratch.substr(0, markEnd) + "-" + numbers + ".tmp";
    };
    const std::string scratch = ScratchNameOf(target);
    const std::string crashed = leftoverLike(scratch, "999999-7");
    // This process's own id with another counter, standing for an id used again after a crash.
    const std::string reusedId = leftoverLike(scratch, std::to_string(::getpid()) + "-99999");
    // A cut name's leftover keeps the length of the numbers it was made
    // with (another process id may have fewer or more digits than ours).
    auto sameLengthNumbers = [](const std::string& scratch) {
        const std::size_t from = scratch.rfind(".~") + 2 + 16 + 1;
        const std::size_t length = scratch.size() - 4 - from;
        return std::string(length - 2, '9') + "-1";
    };
    const std::string longScratch = ScratchNameOf(longTarget);
    const std::string otherScratch = ScratchNameOf(longOther);
    const std::string longCrashed = leftoverLike(longScratch, sameLengthNumbers(longScratch));
    const std::string otherCrashed = leftoverLike(otherScratch, sameLengthNumbers(otherScratch));
    // A leftover of another target in the same folder, which must stay.
    const std::string neighbour = leftoverLike(ScratchNameOf(dir + "/other.cfg"), "999999-7");
    for (const std::string& path : {crashed, reusedId, longCrashed, otherCrashed, neighbour})
        WriteAll(path, "leftover");

    // Names that only look alike, and a link bearing a leftover's name.
    const std::vector<std::string> keep = {
        target + ".bak",
        target + ".~0123456789abcdef-1-2.tmp",  // another name's mark
        leftoverLike(scratch, "12-x"),
        leftoverLike(scratch, "12-3") + ".old",
        dir + "/x" + crashed.substr(dir.size() + 1),
    };
    for (const std::string& path : keep)
        WriteAll(path, "keep");
    WriteAll(dir + "/pointed.txt", "keep");
    const std::string linkLeftover = leftoverLike(scratch, "888888-1");
    // A link named like a leftover must survive, and the file it points to too.
    ASSERT_EQ(::symlink("pointed.txt", linkLeftover.c_str()), 0);

    {
        // A save of the same target still in progress keeps its scratch file.
        ScratchReplacement inProgress(target);
        inProgress.GetFile().Write("in progress", 11);
        Save(target, "new");
        Save(longTarget, "new");
        EXPECT_TRUE(PathExists(inProgress.GetScratchPath()));
        // Committed after the saves, its content is what the target keeps.
        inProgress.Commit();
    }
    EXPECT_EQ(ReadAll(target), "in progress");
    // The crashed run's leftover, the reused id's and the cut long name's are removed; the other
    // long name's and the neighbour's stay.
    for (const std::string& gone : {crashed, reusedId, longCrashed})
        EXPECT_FALSE(PathExists(gone)) << gone;
    for (const std::string& stays : {otherCrashed, neighbour})
        EXPECT_EQ(ReadAll(stays), "leftover") << stays;
    for (const std::string& stays : keep)
        EXPECT_EQ(ReadAll(stays), "keep") << stays;
    struct stat st {};
    EXPECT_EQ(::lstat(linkLeftover.c_str(), &st), 0);
    EXPECT_EQ(ReadAll(dir + "/pointed.txt"), "keep");
}

}  // namespace
