#include "core/DataFileReads.h"

#include <algorithm>
#include <cstring>

namespace vocomet {

namespace {

std::string CutShortText(const std::string& path, const std::string& copyOf, std::int64_t remaining,
                         std::int64_t expected) {
    const std::string file = copyOf.empty() ? path : "The scratch copy \"" + path + "\" of \"" + copyOf + "\"";
    return file + " was cut short by another program: " + std::to_string(remaining) + " of " +
           std::to_string(expected) + " frames remain";
}

}  // namespace

DataFileCutShort::DataFileCutShort(const std::string& path, std::int64_t remaining, std::int64_t expected,
                                   const std::string& copyOf)
    : platform::FileException(Cause::EndOfFile, path, CutShortText(path, copyOf, remaining, expected)),
      m_remaining(remaining),
      m_expected(expected) {}

void ThrowDataFileCutShort(const platform::File& file, std::int64_t frameBytes, std::int64_t held,
                           std::int64_t atMost) {
    std::int64_t remaining = 0;
    std::string path = file.GetFilePath();
    try {
        const platform::File::ReadExtent extent = file.GetReadExtent();
        path = extent.path;
        remaining = frameBytes > 0 ? std::clamp<std::int64_t>(extent.bytes / frameBytes, 0, held) : 0;
    } catch (const platform::FileException&) {
        // The file cannot even say its length: nothing of it is readable.
    }
    // A scratch copy is no file the user opened: the recording it copies is
    // named with it. The recording alone is named when it is what lost its
    // bytes (the copy had not reached them).
    const bool copyCut = !file.GetCopyOf().empty() && path == file.GetFilePath();
    throw DataFileCutShort(path, std::clamp<std::int64_t>(remaining, 0, atMost), held,
                           copyCut ? file.GetCopyOf() : std::string());
}

void ReadRecordingFrames(const platform::File& file, std::int64_t frameBytes, std::int64_t held, std::int64_t first,
                         std::size_t frames, void* buffer) {
    if (frames == 0 || frameBytes <= 0)
        return;
    const std::size_t bytes = frames * static_cast<std::size_t>(frameBytes);
    const std::size_t got = file.ReadAt(first * frameBytes, buffer, bytes);
    const std::int64_t whole = first + static_cast<std::int64_t>(got / static_cast<std::size_t>(frameBytes));
    if (whole < std::min(held, first + static_cast<std::int64_t>(frames)))
        ThrowDataFileCutShort(file, frameBytes, held, whole);
    std::memset(static_cast<char*>(buffer) + got, 0, bytes - got);
}

}  // namespace vocomet
