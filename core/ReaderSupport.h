#pragma once
// What several readers share: the look at a file's header, loading one
// channel into memory piece by piece, and the ending of a reader whose files
// are not saved back in their own format.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "core/DocumentFormats.h"
#include "core/RecordingData.h"
#include "platform/File.h"

namespace vocomet {

class COrielDoc;

// Runs describe, a reader's look at the file's header that fills layout:
// true when the reader takes the file; otherwise the reason it gives, if
// any, goes to the target.
template <typename Layout>
bool Described(LoadTarget& target, bool (*describe)(const platform::File&, Layout&, std::string&),
               const platform::File& file, Layout& layout) {
    std::string refusal;
    if (describe(file, layout, refusal))
        return true;
    if (!refusal.empty())
        target.Refuse(refusal);
    return false;
}

// Turns count raw frames (read from the file as they stand) into count
// floats.
using FrameConverter = std::function<void(const std::uint8_t* raw, std::size_t count, float* out)>;

// Loads frames frames of frameBytes bytes each, from byte dataStart of the
// file on, into the samples of the recording's channel 0, and gives them
// their summaries. kReaderLoaded, or kReaderNotMine after telling the
// target why: no memory for the samples, or the file ended before the last
// frame (kIncorrectDataMessage).
int LoadOneChannel(const platform::File& file, std::int64_t dataStart, std::size_t frames, std::size_t frameBytes,
                   RecordingData& recording, LoadTarget& target, const FrameConverter& convert);

// Runs load, the body of a reader whose files are not saved back in their
// own format. Once load returns kReaderLoaded the recording carries
// fileTypeCode, wants Save As, and the document is not modified; any other
// result is passed on. A file error is refused with its own text and a want
// of memory with kNoMemoryMessage, and either ends with kReaderNotMine.
int ReadNeedingSaveAs(COrielDoc& document, LoadTarget& target, int fileTypeCode, const std::function<int()>& load);

}  // namespace vocomet
