#pragma once
// Reads of a recording's data file of interleaved float frames that must
// give every frame the recording holds.
//
// A data file is opened whole: its frames were there when the recording
// was loaded. Fewer bytes from a read of frames the recording holds mean
// that another program cut the file short since (or cut the file its frames
// are still being copied or converted from); such a read is a failure, never
// a run of zeros. Frames past the recording's frames (a channel shorter
// than the file's frames, a range that runs past a channel's end) read as
// 0, as they always have.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/File.h"

namespace vocomet {

// The data file (or the file it is made from) holds fewer frames than the
// recording. what(): "<file> was cut short by another program: N of M
// frames remain"; when the file is the scratch copy of a recording (copyOf),
// "The scratch copy "<file>" of "<recording>" was cut short ...". GetPath()
// names the file that was cut.
class DataFileCutShort : public platform::FileException {
public:
    DataFileCutShort(const std::string& path, std::int64_t remaining, std::int64_t expected,
                     const std::string& copyOf = {});
    std::int64_t Remaining() const { return m_remaining; }
    std::int64_t Expected() const { return m_expected; }

private:
    std::int64_t m_remaining;
    std::int64_t m_expected;
};

// Throws DataFileCutShort for file, whose recording holds `held` frames of
// frameBytes bytes: names the file that changed and counts the whole frames
// it still gives, atMost of them (what a read that came back short showed).
[[noreturn]] void ThrowDataFileCutShort(const platform::File& file, std::int64_t frameBytes, std::int64_t held,
                                        std::int64_t atMost);

// Reads frames [first, first + frames) of frameBytes bytes each into buffer.
// Frames below held must arrive whole (else DataFileCutShort); frames from
// held on are read as far as the file gives them and the rest are zero
// bytes. Read errors throw platform::FileException.
void ReadRecordingFrames(const platform::File& file, std::int64_t frameBytes, std::int64_t held, std::int64_t first,
                         std::size_t frames, void* buffer);

}  // namespace vocomet
