/*
 * Loads, saves and inspects the fixed-size settings record held in m_bytes. Read zero-fills the
 * buffer and records in m_validLength how many bytes the file supplied. TryRead wraps Read and
 * falls back to an empty block on failure. GetWholeFieldsLength trims the valid length back to a
 * field boundary, so callers copy only fields that were read whole.
 */
#include "core/ConfigurationBlock.h"

#include "platform/BinaryFile.h"
#include "platform/File.h"
#include "platform/WinTypes.h"

namespace vocomet {

ConfigurationBlock::ConfigurationBlock() = default;

void ConfigurationBlock::Read(const std::string& path) {
    m_bytes.fill(0);
    m_validLength = 0;
    // The length is reset before the read, so if ReadBinaryFile throws, the block reports nothing
    // read rather than a stale length.
    m_validLength = platform::ReadBinaryFile(path, m_bytes.data(), m_bytes.size());
}

bool ConfigurationBlock::TryRead(const std::string& path) noexcept {
    try {
        Read(path);
        return true;
    } catch (const platform::UserException&) {
    } catch (const platform::FileException&) {
    } catch (const std::exception&) {
    }
    // After a failure the block is all zeros with valid length 0, so Has reports every field
    // missing and HasSignature is false.
    m_bytes.fill(0);
    m_validLength = 0;
    return false;
}

void ConfigurationBlock::Write(const std::string& path) const {
    platform::WriteBinaryFile(path, m_bytes.data(), m_bytes.size());
}

std::size_t ConfigurationBlock::GetWholeFieldsLength() const {
    // The fields longer than an int, as runs of fields of one size; every
    // other field is an int, and the unused regions are whole ints too.
    struct Run {
        std::size_t at;
        std::size_t fieldSize;
        std::size_t count;
    };
    static constexpr Run kRuns[] = {
        {cfg::kSignatureAt, cfg::kSignatureSize, 1},
        {cfg::kInputSourceAt, cfg::kRoutingTextSize, 1},
        {cfg::kOutputRouteAt, cfg::kOutputRouteSize, 1},
        {cfg::kConnectorAt, cfg::kConnectorSize, 16},
        {cfg::kSampleRateAt, 8, 5},  // rate, count, duration, display picture
        {cfg::kFftPictureAt, 8, 2},
        {cfg::kSpectroPreEmphasisAt, 8, 1},
        {cfg::kSpectroPictureAt, 8, 2},
        {cfg::kPitchDoublesAAt, 8, 4},
        {cfg::kPitchDoublesBAt, 8, 4},
        {cfg::kPitchPictureAt, 8, 2},
        {cfg::kCalibrationX3At, 8, 4 * cfg::kSettingsChannels},
        {cfg::kUnitAt, cfg::kUnitSize, cfg::kSettingsChannels},
        {cfg::kLogStepAt, 8, 1},
        {cfg::kFormantFontAt, platform::LogFontA::kSize, 1},
    };
    const std::size_t length = m_validLength;
    // Example: a 1050-byte file ends inside the doubles run at 1032, giving 1032 + (18 / 8) * 8 =
    // 1048. A length of exactly run.at matches no run and falls to the int rule.
    for (const Run& run : kRuns)
        if (length > run.at && length < run.at + run.fieldSize * run.count)
            return run.at + (length - run.at) / run.fieldSize * run.fieldSize;
    return length / 4 * 4;
}

bool ConfigurationBlock::HasSignature() const {
    return View().Text(cfg::kSignatureAt, cfg::kSignatureSize) == cfg::kSignature;
}

void ConfigurationBlock::PutSignature() {
    Span().Text(cfg::kSignatureAt, cfg::kSignatureSize, cfg::kSignature);
}

std::string ConfigurationFilePath(const std::string& tempFolder) {
    // An empty folder yields the bare file name, and a trailing slash is not doubled.
    if (tempFolder.empty() || tempFolder.back() == '/')
        return tempFolder + cfg::kFileName;
    return tempFolder + "/" + cfg::kFileName;
}

}  // namespace vocomet
