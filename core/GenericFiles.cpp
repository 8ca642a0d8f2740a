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

// How the characters of a text file are written: one byte each (ASCII, or
// UTF-8 after its mark), or UTF-16 or UTF-32 in either byte order (as
// Windows editors save "Unicode" text, and as converters write it, with or
// without a byte-order mark).
enum class TextForm { Bytes, Utf16LE, Utf16BE, Utf32LE, Utf32BE };

int UnitBytes(TextForm form) {
    switch (form) {
    case TextForm::Utf16LE:
    case TextForm::Utf16BE: return 2;
    case TextForm::Utf32LE:
    case TextForm::Utf32BE: return 4;
    case TextForm::Bytes: break;
    }
    return 1;
}

bool BigEndian(TextForm form) { return form == TextForm::Utf16BE || form == TextForm::Utf32BE; }

struct TextLayout {
    TextForm form = TextForm::Bytes;
    std::int64_t firstLineByte = 0;  // after the header and the mark
};

// The bytes looked at to tell wide characters without a mark.
constexpr std::size_t kFormSampleBytes = 512;

// Whether the bytes read as text in form without a mark: no character is
// NUL or beyond Unicode, and three in four at least have NUL bytes above
// their lowest, as the digits, signs and line ends of numbers written as
// text have. A file of bytes is not taken for one: its values put NULs
// anywhere, or none.
bool LooksLike(TextForm form, const std::uint8_t* bytes, std::size_t count) {
    const auto unitBytes = static_cast<std::size_t>(UnitBytes(form));
    const std::size_t units = count / unitBytes;
    if (units == 0)
        return false;
    std::size_t narrow = 0;
    for (std::size_t u = 0; u < units; ++u) {
        std::uint32_t value = 0;
        for (std::size_t k = 0; k < unitBytes; ++k) {
            const std::size_t shift = 8 * (BigEndian(form) ? unitBytes - 1 - k : k);
            value |= std::uint32_t{bytes[u * unitBytes + k]} << shift;
        }
        if (value == 0 || value > 0x10FFFF)
            return false;
        narrow += value < 0x100 ? 1 : 0;
    }
    return 4 * narrow >= 3 * units;
}

// Where the lines of a file begin and how they are written: after the
// header the user gave and after a byte-order mark at the start of the
// file. Without a mark, UTF-16 and UTF-32 are told by the NUL bytes of
// their units. Lines of wide characters begin on a whole character.
TextLayout TextLayoutOf(const platform::File& file, std::int64_t headerBytes) {
    std::uint8_t mark[4] = {};
    const std::size_t got = file.ReadAt(0, mark, sizeof mark);
    const auto wide = [headerBytes](TextForm form, std::int64_t markBytes) {
        const std::int64_t unit = UnitBytes(form);
        const std::int64_t start = std::max(headerBytes, markBytes);
        return TextLayout{form, (start + unit - 1) / unit * unit};
    };
    if (got >= 3 && mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF)
        return {TextForm::Bytes, std::max<std::int64_t>(headerBytes, 3)};
    if (got == 4 && mark[0] == 0xFF && mark[1] == 0xFE && mark[2] == 0 && mark[3] == 0)
        return wide(TextForm::Utf32LE, 4);
    if (got == 4 && mark[0] == 0 && mark[1] == 0 && mark[2] == 0xFE && mark[3] == 0xFF)
        return wide(TextForm::Utf32BE, 4);
    if (got >= 2 && mark[0] == 0xFF && mark[1] == 0xFE)
        return wide(TextForm::Utf16LE, 2);
    if (got >= 2 && mark[0] == 0xFE && mark[1] == 0xFF)
        return wide(TextForm::Utf16BE, 2);
    std::uint8_t sample[kFormSampleBytes + 4];
    for (const TextForm form : {TextForm::Utf32LE, TextForm::Utf32BE, TextForm::Utf16LE, TextForm::Utf16BE}) {
        const TextLayout layout = wide(form, 0);
        const std::size_t n = file.ReadAt(layout.firstLineByte, sample, kFormSampleBytes);
        if (LooksLike(form, sample, n))
            return layout;
    }
    return {TextForm::Bytes, headerBytes};
}

// The characters of a text given in pieces of bytes. Wide characters
// outside ASCII become kNotAscii, one per character (a UTF-16 surrogate
// pair is one), so that lines keep their length in characters and such
// characters end a number as any other non-digit does; a unit split
// between two pieces is joined, and a last part of a unit is no character.
class TextCharacters {
public:
    static constexpr char kNotAscii = '\x1A';

    explicit TextCharacters(TextForm form)
        : m_form(form), m_unitBytes(UnitBytes(form)), m_bigEndian(BigEndian(form)) {}

    std::string_view Decode(const std::uint8_t* p, std::size_t n) {
        if (m_form == TextForm::Bytes)
            return {reinterpret_cast<const char*>(p), n};
        m_chars.clear();
        for (std::size_t i = 0; i < n; ++i) {
            const int shift = 8 * (m_bigEndian ? m_unitBytes - 1 - m_have : m_have);
            m_unit |= std::uint32_t{p[i]} << shift;
            if (++m_have < m_unitBytes)
                continue;
            const std::uint32_t unit = m_unit;
            m_unit = 0;
            m_have = 0;
            if (m_unitBytes == 2) {
                const bool lowSurrogate = unit >= 0xDC00 && unit <= 0xDFFF;
                if (!(lowSurrogate && m_afterHighSurrogate))
                    m_chars.push_back(unit < 0x80 ? static_cast<char>(unit) : kNotAscii);
                m_afterHighSurrogate = unit >= 0xD800 && unit <= 0xDBFF;
            } else {
                m_chars.push_back(unit < 0x80 ? static_cast<char>(unit) : kNotAscii);
            }
        }
        return m_chars;
    }

private:
    TextForm m_form;
    int m_unitBytes;
    bool m_bigEndian;
    std::uint32_t m_unit = 0;
    int m_have = 0;  // bytes of m_unit so far
    bool m_afterHighSurrogate = false;
    std::string m_chars;
};

// Hands every line from the text's first line to the end of the file to
// onLine(std::string_view text, std::int64_t lineNumber), the lines of the
// bytes before it counted in the numbers. False when a line is longer than
// the lines of an ASCII file can be.
template <typename OnLine>
bool ForEachAsciiLine(const platform::File& file, const TextLayout& text, std::int64_t length, OnLine&& onLine) {
    AsciiLineScanner scanner;
    TextCharacters before(text.form);
    ReadPieces(file, 0, text.firstLineByte, [&](const std::uint8_t* p, std::size_t n) {
        const std::string_view chars = before.Decode(p, n);
        scanner.Skip(chars.data(), chars.size());
        return true;
    });
    TextCharacters lines(text.form);
    const bool pure = ReadPieces(file, text.firstLineByte, length, [&](const std::uint8_t* p, std::size_t n) {
        const std::string_view chars = lines.Decode(p, n);
        return scanner.Feed(chars.data(), chars.size(), onLine);
    });
    if (pure)
        scanner.Finish(onLine);
    return pure;
}

// The largest value a sample can take, and how far a number written in a
// file may go beyond it and still round to it: less than half a float's
// step there ("3.4028235e38", the largest float printed to 8 digits, is
// that float).
constexpr double kLargestSample = std::numeric_limits<float>::max();
constexpr double kRoundsToLargestSample = kLargestSample + 0x1p103;

bool FitsSample(double value) { return std::fabs(value) < kRoundsToLargestSample; }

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

AsciiNumber AsciiLineNumber(std::string_view line) {
    const auto digitsFrom = [line](std::size_t at) {
        while (at < line.size() && line[at] >= '0' && line[at] <= '9')
            ++at;
        return at;
    };
    std::size_t first = line.find_first_not_of(" \t\v\f");
    if (first == std::string_view::npos)
        return {};
    const bool negative = line[first] == '-';
    if (negative || line[first] == '+')
        ++first;
    AsciiNumber n;
    std::size_t end = digitsFrom(first);
    bool digits = end > first;
    if (end < line.size() && line[end] == '.') {
        const std::size_t fraction = digitsFrom(end + 1);
        digits = digits || fraction > end + 1;
        n.decimal = digits;
        end = fraction;
    }
    if (!digits)
        return {};
    // An exponent counts only with its digits: "1e" is 1.
    if (end + 1 < line.size() && (line[end] == 'e' || line[end] == 'E')) {
        const std::size_t sign = line[end + 1] == '+' || line[end + 1] == '-' ? 1 : 0;
        const std::size_t exponentEnd = digitsFrom(end + 1 + sign);
        if (exponentEnd > end + 1 + sign) {
            n.decimal = true;
            end = exponentEnd;
        }
    }
    // from_chars takes no '+' and no leading blanks: it is given the
    // digits, point and exponent alone, and reads them in every locale.
    const std::string_view text = line.substr(first, end - first);
    if (std::from_chars(text.data(), text.data() + text.size(), n.value, std::chars_format::general).ec ==
        std::errc::result_out_of_range) {
        // A line is too short for its digits alone to leave a double's
        // range: the exponent's sign says whether the number is too large
        // or too small.
        const std::size_t e = text.find_first_of("eE");
        n.value = e != std::string_view::npos && text[e + 1] == '-' ? 0.0 : std::numeric_limits<double>::infinity();
    }
    if (negative)
        n.value = -n.value;
    return n;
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
        const TextLayout text = TextLayoutOf(file, a.headerBytes);

        // First pass: count the lines, see whether the file holds integers
        // or sample values, and find the first value no sample can take.
        std::int64_t count = 0;
        bool decimal = false;
        std::int64_t beyondSample = 0;
        const bool pure = ForEachAsciiLine(file, text, length, [&](std::string_view line, std::int64_t number) {
            const AsciiNumber n = AsciiLineNumber(line);
            ++count;
            decimal = decimal || n.decimal;
            if (beyondSample == 0 && !FitsSample(n.value))
                beyondSample = number;
        });
        if (!pure)
            return fail(kNotPureAsciiMessage);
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
        const bool same = ForEachAsciiLine(file, text, length, [&](std::string_view line, std::int64_t) {
            const AsciiNumber n = AsciiLineNumber(line);
            if (filled >= count) {
                changed = true;
                return;
            }
            out[filled++] = decimal ? static_cast<float>(std::clamp(n.value, -kLargestSample, kLargestSample))
                                    : static_cast<float>(SaturatedInt32(n.value) * scale);
        });
        if (!same || changed || filled != count)  // the file changed between the passes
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
