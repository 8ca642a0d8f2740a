/*
 * Helpers shared by readers. LoadOneChannel reads fixed-size frames in pieces of about a megabyte,
 * converting each piece straight into channel 0's float samples and folding it into the summaries.
 * ReadNeedingSaveAs wraps a reader's load body, marks a successful load as needing Save As, and
 * turns file errors and allocation failures into a refusal.
 */
#include "core/ReaderSupport.h"

#include <algorithm>
#include <new>
#include <vector>

#include "core/COrielDoc.h"
#include "core/NativeReaders.h"
#include "core/ScratchDataFile.h"
#include "platform/SampleBuffers.h"

namespace vocomet {

namespace {

// Frames are read this many bytes at a time.
constexpr std::size_t kReadPieceBytes = std::size_t{1} << 20;

}  // namespace

int LoadOneChannel(const platform::File& file, std::int64_t dataStart, std::size_t frames, std::size_t frameBytes,
                   RecordingData& recording, LoadTarget& target, const FrameConverter& convert) {
    CChannels& ch = recording.channels[0];
    ch.samples = platform::ReallocGlobalBuffer(ch.samples, frames * sizeof(float));
    if (ch.samples.IsNull()) {
        target.Refuse(kNoMemoryMessage);
        return kReaderNotMine;
    }
    // Frames per read, never zero: with 4-byte frames a piece is 262144 frames, and a frame larger
    // than the megabyte is read one at a time.
    const std::size_t piece = std::max<std::size_t>(1, kReadPieceBytes / frameBytes);
    // Sized for one piece, or for the whole file when it is shorter; with zero frames it is empty
    // and the loop never runs.
    std::vector<std::uint8_t> raw(std::min(frames, piece) * frameBytes);
    LoadSummaries summary(1, static_cast<std::int64_t>(frames));
    float* out = ch.samples.data();
    for (std::size_t done = 0; done < frames;) {
        const std::size_t n = std::min(frames - done, piece);
        const std::size_t want = n * frameBytes;
        if (file.ReadAt(dataStart + static_cast<std::int64_t>(done * frameBytes), raw.data(), want) != want) {
            target.Refuse(kIncorrectDataMessage);
            return kReaderNotMine;
        }
        // Converts straight into the channel at offset done, so the summary folds the very floats
        // that are kept.
        convert(raw.data(), n, out + done);
        summary.Add(out + done, n);
        done += n;
    }
    summary.AttachTo(recording);
    return kReaderLoaded;
}

int ReadNeedingSaveAs(COrielDoc& document, LoadTarget& target, int fileTypeCode, const std::function<int()>& load) {
    try {
        const int loaded = load();
        if (loaded != kReaderLoaded)
            return loaded;
        RecordingData& recording = target.Recording();
        recording.fileTypeCode = fileTypeCode;
        recording.saveAsRequired = 1;
        document.SetModifiedFlag(false);
        return kReaderLoaded;
    } catch (const platform::FileException& e) {
        target.Refuse(e.what());
    } catch (const std::bad_alloc&) {
        target.Refuse(kNoMemoryMessage);
    }
    return kReaderNotMine;
}

}  // namespace vocomet
