#include "core/GenericFiles.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "core/COrielDoc.h"
#include "core/NativeReaders.h"
#include "core/ScratchDataFile.h"
#include "platform/ByteCodec.h"
#include "platform/SampleBuffers.h"

namespace vocomet {

namespace {

// Files are read this many bytes at a time.
constexpr std::size_t kReadPieceBytes = std::size_t{1} << 20;

// Reads bytes [from, to) of the file in pieces, handing each to use(const
// std::uint8_t*, std::size_t). Stops when use returns false (then false).
// Throws FileException when the file gives fewer bytes than it is long.
template <typename Use>
bool ReadPieces(const platform::File& file, std::int64_t from, std::int64_t to, Use&& use) {
    std::vector<std::uint8_t> piece(static_cast<std::size_t>(std::min<std::int64_t>(to - from, kReadPieceBytes)));
    for (std::int64_t at = from; at < to;) {
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(to - at, kReadPieceBytes));
        if (file.ReadAt(at, piece.data(), want) != want)
            throw platform::FileException(platform::FileException::Cause::EndOfFile, {}, kIncorrectDataMessage);
        if (!use(piece.data(), want))
            return false;
        at += static_cast<std::int64_t>(want);
    }
    return true;
}

// The one channel of a generic file: count samples at the answers' rate,
// whole channel shown, no calibration. Only numbers written as text state
// a filter (half the rate); raw integers state none.
void SetUpChannel(CChannels& ch, const char* name, int rate, std::int64_t count, bool ascii) {
    const double samples = static_cast<double>(count);
    ch.SetUpForeignChannel(0, samples, rate, samples * 1000.0 / rate, 16);
    ch.name = name;
    ch.reserved1 = {0, 0, 0};
    ch.stripHeight = 100;
    ch.RemoveAllLabels();
    ch.filterRate = ascii ? static_cast<double>(rate / 2) : 0.0;  // whole hertz
}

// The channel's sample block for count samples; null when there is no
// memory for it.
float* AllocateSamples(CChannels& ch, std::int64_t count) {
    const auto n = static_cast<std::size_t>(count);
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(float))
        return nullptr;
    ch.samples = platform::ReallocGlobalBuffer(ch.samples, n * sizeof(float));
    return ch.samples.IsNull() ? nullptr : ch.samples.data();
}

// An integer line's value, kept within 32 bits.
double SaturatedInt32(double value) {
    return std::clamp(value, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                      static_cast<double>(std::numeric_limits<std::int32_t>::max()));
}

void FinishRecording(COrielDoc& document, RecordingData& recording, int code) {
    recording.channelCount = 1;
    recording.fileTypeCode = code;
    recording.saveAsRequired = 1;
    document.SetModifiedFlag(false);
}

}  // namespace

std::string CheckGenericAnswers(const GenericFileAnswers& answers) {
    if (answers.headerBytes < 0)
        return "The header size must be 0 bytes or more.";
    if (answers.sampleRate <= 0)
        return "The sample rate must be more than 0 Hz.";
    if (!IsLoadableRate(answers.sampleRate))
        return "The sample rate must be at most 50 MHz (50000000 Hz).";
    return {};
}

std::string CheckGenericLayout(const GenericFileAnswers& answers, std::int64_t fileLength) {
    std::string why = CheckGenericAnswers(answers);
    if (why.empty() && answers.headerBytes >= fileLength)
        why = "The header size (" + std::to_string(answers.headerBytes) +
              " bytes) must be smaller than the file (" + std::to_string(fileLength) + " bytes).";
    return why;
}

std::optional<AsciiNumber> AsciiLineNumber(std::string_view line) {
    constexpr std::string_view kBlanks = " \t\v\f";
    const std::size_t first = line.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return std::nullopt;
    std::string_view text = line.substr(first, line.find_last_not_of(kBlanks) - first + 1);
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // from_chars takes no sign of its own and reads "inf" and "nan" too:
    // only digits, a point and an exponent are let through to it.
    if (text.empty() || (text.front() < '0' && text.front() != '.') || text.front() > '9' ||
        text.find_first_not_of("0123456789.eE+-") != std::string_view::npos)
        return std::nullopt;
    AsciiNumber n;
    n.decimal = text.find_first_of(".eE") != std::string_view::npos;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, n.value, std::chars_format::general);
    if (stop != end || (error != std::errc() && error != std::errc::result_out_of_range))
        return std::nullopt;
    if (error == std::errc::result_out_of_range) {
        // Digits alone can only be too large; a decimal may be too large or
        // too small, and from_chars does not say which.
        if (n.decimal)
            return std::nullopt;
        n.value = std::numeric_limits<double>::infinity();
    }
    if (negative)
        n.value = -n.value;
    return n;
}

std::string AsciiNotANumberMessage(std::int64_t line) {
    return "Line " + std::to_string(line) + " of the file is not a number.";
}

std::string AsciiBeyondSampleMessage(std::int64_t line) {
    return "Line " + std::to_string(line) + " of the file holds a number beyond the range of a sample.";
}

int ReadAsciiFile(COrielDoc& document, platform::File& file, LoadTarget& target) {
    const auto fail = [&document](const std::string& why) {
        document.Prompts().Beep();
        document.Prompts().Message(why);
        return kReaderEndOpen;
    };
    try {
        const GenericFileAnswers& a = document.settings.genericAnswers;
        const std::int64_t length = file.GetLength();
        if (length <= 0)
            return fail(kZeroLengthMessage);
        if (const std::string why = CheckGenericLayout(a, length); !why.empty())
            return fail(why);
        const std::int64_t start = a.headerBytes;
        // The lines of the header the user said to skip count in the
        // numbers of the lines after it.
        const auto skipHeader = [&](AsciiLineScanner& scanner) {
            ReadPieces(file, 0, start, [&scanner](const std::uint8_t* p, std::size_t n) {
                scanner.Skip(reinterpret_cast<const char*>(p), n);
                return true;
            });
        };

        // First pass: count the lines, make sure each holds a number, and
        // see whether the file holds integers or sample values.
        std::int64_t count = 0;
        bool decimal = false;
        std::int64_t notANumber = 0;     // the first line that is no number
        std::int64_t beyondSample = 0;   // the first number no sample can take
        {
            AsciiLineScanner scanner;
            skipHeader(scanner);
            const auto check = [&](std::string_view line, std::int64_t number) {
                if (notANumber != 0)
                    return;
                const std::optional<AsciiNumber> n = AsciiLineNumber(line);
                if (!n) {
                    notANumber = number;
                    return;
                }
                ++count;
                decimal = decimal || n->decimal;
                if (beyondSample == 0 && !(std::fabs(n->value) <= std::numeric_limits<float>::max()))
                    beyondSample = number;
            };
            const bool pure = ReadPieces(file, start, length, [&](const std::uint8_t* p, std::size_t n) {
                return scanner.Feed(reinterpret_cast<const char*>(p), n, check) && notANumber == 0;
            });
            if (notANumber != 0)
                return fail(AsciiNotANumberMessage(notANumber));
            if (!pure)
                return fail(kNotPureAsciiMessage);
            scanner.Finish(check);
            if (notANumber != 0)
                return fail(AsciiNotANumberMessage(notANumber));
        }
        if (count == 0)
            return fail(kZeroLengthMessage);
        // Integers saturate; sample values must fit.
        if (decimal && beyondSample != 0)
            return fail(AsciiBeyondSampleMessage(beyondSample));

        RecordingData& recording = target.Recording();
        CChannels& ch = recording.channels[0];
        SetUpChannel(ch, kAsciiChannelName, a.sampleRate, count, true);
        float* out = AllocateSamples(ch, count);
        if (!out)
            return fail(kNoMemoryMessage);

        // Second pass: the values.
        const double scale = a.sixteenBit != 0 ? 1.0 / 32768.0 : 1.0 / 128.0;
        std::int64_t filled = 0;
        bool changed = false;
        const auto store = [&](std::string_view line, std::int64_t) {
            const std::optional<AsciiNumber> n = AsciiLineNumber(line);
            if (!n || filled >= count) {
                changed = true;
                return;
            }
            out[filled++] = decimal ? static_cast<float>(n->value)
                                    : static_cast<float>(SaturatedInt32(n->value) * scale);
        };
        AsciiLineScanner scanner;
        const bool pure = ReadPieces(file, start, length, [&](const std::uint8_t* p, std::size_t n) {
            return scanner.Feed(reinterpret_cast<const char*>(p), n, store);
        });
        scanner.Finish(store);
        if (!pure || changed || filled != count)  // the file changed between the passes
            return fail(kIncorrectDataMessage);

        LoadSummaries summary(1, count);
        summary.Add(out, static_cast<std::size_t>(count));
        summary.AttachTo(recording);
        FinishRecording(document, recording, kFileTypeAscii);
        return kReaderLoaded;
    } catch (const platform::FileException& e) {
        return fail(e.what());
    } catch (const std::bad_alloc&) {
        return fail(kNoMemoryMessage);
    }
}

int ReadIntegerBinaryFile(COrielDoc& document, platform::File& file, LoadTarget& target) {
    try {
        const GenericFileAnswers& a = document.settings.genericAnswers;
        const std::int64_t length = file.GetLength();
        if (length <= 0 || !CheckGenericLayout(a, length).empty())
            return kReaderEndOpen;
        const std::int64_t start = a.headerBytes;
        const bool sixteen = a.sixteenBit != 0;
        const bool bigEndian = a.highByteFirst != 0;
        const std::int64_t bytes = length - start;
        const std::int64_t count = sixteen ? bytes / 2 : bytes;  // a trailing odd byte is no sample
        if (count == 0)
            return kReaderEndOpen;

        RecordingData& recording = target.Recording();
        CChannels& ch = recording.channels[0];
        SetUpChannel(ch, kIntegerBinaryChannelName, a.sampleRate, count, false);
        float* out = AllocateSamples(ch, count);
        if (!out)
            return kReaderEndOpen;

        const std::int64_t used = sixteen ? count * 2 : count;
        std::int64_t k = 0;
        ReadPieces(file, start, start + used, [&](const std::uint8_t* p, std::size_t n) {
            if (!sixteen) {
                for (std::size_t i = 0; i < n; ++i)
                    out[k++] = static_cast<float>(static_cast<int>(p[i]) - 128) * (1.0f / 128.0f);
            } else if (bigEndian) {
                for (std::size_t i = 0; i + 1 < n; i += 2)
                    out[k++] = static_cast<float>(platform::GetI16BE(p + i)) * (1.0f / 32768.0f);
            } else {
                for (std::size_t i = 0; i + 1 < n; i += 2)
                    out[k++] = static_cast<float>(platform::GetI16LE(p + i)) * (1.0f / 32768.0f);
            }
            return true;
        });

        LoadSummaries summary(1, count);
        summary.Add(out, static_cast<std::size_t>(count));
        summary.AttachTo(recording);
        FinishRecording(document, recording, kFileTypeIntegerBinary);
        return kReaderLoaded;
    } catch (const platform::FileException&) {
    } catch (const std::bad_alloc&) {
    }
    return kReaderEndOpen;
}

void RegisterGenericReaders(DocumentFormats& formats) {
    formats.SetReader(ReaderSlot::ReadIntegerBinaryFile, ReadIntegerBinaryFile);
    formats.SetReader(ReaderSlot::ReadAsciiFile, ReadAsciiFile);
}

}  // namespace vocomet
