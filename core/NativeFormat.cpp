/*
 * Decodes the native multichannel file layouts into plain descriptions without loading samples.
 * ParseNativeFile looks up the layout's row in the table, decodes the file header, then walks the
 * channel headers and their label records in file order while advancing one position `pos`. Each
 * size is checked against the file length before it is read. Per-channel layouts record where each
 * channel's samples start, right after its labels; interleaved layouts place the frames after the
 * last channel. The duration helpers are separate from parsing and decide whether a channel's
 * stated duration fits its samples.
 */
#include "core/NativeFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace vocomet {

namespace {

// Indexed by the enum's integer value, so the rows must stay in NativeLayout's order; the columns
// are type string, channel header size, big-endian, interleaved and int16 samples.
constexpr NativeLayoutInfo kLayouts[] = {
    {"USB2_FLOAT", kNativeChannelHeaderSize, false, true, false},
    {"KOV_PC_FLOAT_24", kNativeChannelHeaderSize, false, true, false},
    {"KOV_PC_FLOAT", kNativeChannelHeaderSize, false, false, false},
    {"KOV_PC", kNativeChannelHeaderSize, false, false, true},
    {"KOVE_PC", kNativeKoveChannelHeaderSize, false, false, true},
    {"KOV_Mac", kNativeChannelHeaderSize, true, false, true},
};

// Field readers for one byte order.
struct Fields {
    platform::ByteView v;
    bool be;
    // Offsets are relative to the view's start; `be` picks the byte order once for every field.
    std::int32_t I32(std::size_t off) const { return be ? v.I32BE(off) : v.I32LE(off); }
    std::uint32_t U32(std::size_t off) const { return be ? v.U32BE(off) : v.U32LE(off); }
    double F64(std::size_t off) const { return be ? v.F64BE(off) : v.F64LE(off); }
};

// Labels are read this many records at a time, so a long list never needs
// one large buffer.
constexpr std::size_t kLabelBatch = 256;

void ReadExactly(const platform::File& file, std::int64_t offset, std::uint8_t* buffer, std::size_t count,
                 bool& ok) {
    // ok is false on a short read; exceptions from ReadAt pass through to the caller.
    ok = file.ReadAt(offset, buffer, count) == count;
}

}  // namespace

const NativeLayoutInfo& GetNativeLayoutInfo(NativeLayout layout) {
    // No range check: layout must be one of the six enumerators.
    return kLayouts[static_cast<int>(layout)];
}

NativeFileHeader NativeFileHeader::Decode(platform::ByteView bytes, bool bigEndian) {
    NativeFileHeader h;
    // Searches at most 32 bytes, and fewer when the view is shorter; an empty view skips memchr
    // entirely.
    const std::size_t field = std::min(bytes.size(), kNativeTypeFieldSize);
    const void* nul = field ? std::memchr(bytes.data(), 0, field) : nullptr;
    if (nul) {
        h.terminated = true;
        h.typeString.assign(reinterpret_cast<const char*>(bytes.data()),
                            static_cast<const std::uint8_t*>(nul) - bytes.data());
    }
    // Without these four bytes channelCount stays 0, which the parser later rejects as a wrong
    // count.
    if (bytes.Has(kNativeChannelCountOffset, 4))
        h.channelCount = bigEndian ? bytes.I32BE(kNativeChannelCountOffset) : bytes.I32LE(kNativeChannelCountOffset);
    return h;
}

NativeChannelHeader NativeChannelHeader::Decode(platform::ByteView bytes, NativeLayout layout) {
    const NativeLayoutInfo& info = GetNativeLayoutInfo(layout);
    const Fields f{bytes, info.bigEndian};
    NativeChannelHeader h;
    h.duration = f.F64(0);
    h.rate = f.F64(8);
    h.sampleCount = f.F64(16);
    h.reference = f.F64(24);
    // The 264-byte form puts 16 bytes in at 32 (the first auxiliary factor
    // and 8 unused bytes); every later field moves up by 16.
    std::size_t s = 0;
    // For example, calA is read at 32 in the 248-byte form but at 48 here.
    if (layout == NativeLayout::KovePc) {
        h.auxFactor1 = f.F64(32);
        s = 16;
    }
    h.calA = f.F64(32 + s);
    h.calB = f.F64(40 + s);
    h.calC = f.F64(48 + s);
    h.calD = f.F64(56 + s);
    h.audioFlag = f.I32(64 + s);
    h.bits = f.I32(68 + s);
    h.scaleMode = f.I32(72 + s);
    h.stripHeight = f.I32(76 + s);
    h.channelNumber = f.I32(80 + s);
    // Big-endian files read gain and filter rate as unsigned, so a stored 0x80000000 becomes
    // 2147483648 rather than a negative value.
    if (info.bigEndian) {
        h.gain = static_cast<double>(f.U32(84 + s));
        h.filterRate = static_cast<double>(f.U32(88 + s));
    } else {
        h.gain = static_cast<double>(f.I32(84 + s));
        h.filterRate = static_cast<double>(f.I32(88 + s));
    }
    h.labelCount = f.I32(92 + s);
    h.drawReference = f.I32(96 + s);
    h.timeReference = f.I32(100 + s);
    for (std::size_t i = 0; i < 3; ++i)
        h.reserved[i] = f.I32(104 + s + 4 * i);
    h.name = bytes.Text(116 + s, 64);
    // The unit is at a fixed offset, since this branch only runs in the 248-byte form, where s is
    // 0.
    if (layout != NativeLayout::KovePc)
        h.unit = bytes.Text(180, 68);
    return h;
}

NativeLabelRecord NativeLabelRecord::Decode(platform::ByteView bytes, bool bigEndian) {
    const Fields f{bytes, bigEndian};
    NativeLabelRecord r;
    r.time = f.F64(0);
    r.relativeHeight = f.F64(8);
    r.anchoring = f.I32(16);
    r.markerLine = f.I32(20);
    r.rect = {f.I32(24), f.I32(28), f.I32(32), f.I32(36)};
    r.red = f.I32(40);
    r.green = f.I32(44);
    r.blue = f.I32(48);
    if (bigEndian) {
        // A Macintosh font means nothing here: only its height is kept.
        r.font = platform::DefaultGuiFont();
        // Only the height field is taken from the record; every other font field comes from the
        // default font.
        r.font.height = f.I32(52);
    } else {
        // The Windows font structure is copied byte for byte, so it must fit entirely inside the
        // view.
        if (!bytes.Has(52, platform::LogFontA::kSize))
            throw std::out_of_range("label font outside the record");
        r.font = platform::LogFontA::Decode(bytes.data() + 52);
    }
    // The text runs from 112 through 367, which is why a record is 368 bytes.
    r.text = bytes.Text(112, 256);
    return r;
}

LABEL NativeLabelRecord::ToLabel() const {
    LABEL l;
    l.time = time;
    l.relativeHeight = relativeHeight;
    l.anchoring = anchoring;
    // Keeps the low byte and reinterprets it as signed: 0x1FF gives 0xFF, then -1.
    l.markerLine = static_cast<std::int8_t>(static_cast<std::uint8_t>(markerLine & 0xFF));
    l.rect = rect;
    l.colour = platform::Rgb(static_cast<std::uint8_t>(red & 0xFF), static_cast<std::uint8_t>(green & 0xFF),
                             static_cast<std::uint8_t>(blue & 0xFF));
    l.font = font;
    l.SetText(text);
    return l;
}

std::string ReadNativeTypeString(const platform::File& file) {
    std::uint8_t head[kNativeTypeFieldSize] = {};
    const std::size_t got = file.ReadAt(0, head, sizeof head);
    // Only got bytes are decoded, so a file shorter than 32 bytes still yields a string when it
    // has a NUL; the byte order does not matter because only the type string is used.
    return NativeFileHeader::Decode(platform::ByteView(head, got), false).typeString;
}

NativeParseResult ParseNativeFile(const platform::File& file, NativeLayout layout) {
    const NativeLayoutInfo& info = GetNativeLayoutInfo(layout);
    NativeParseResult result;
    NativeFileDescription& d = result.file;
    d.layout = layout;
    d.fileLength = file.GetLength();

    std::uint8_t head[kNativeFileHeaderSize] = {};
    const std::size_t got = file.ReadAt(0, head, sizeof head);
    d.header = NativeFileHeader::Decode(platform::ByteView(head, got), info.bigEndian);
    // The type check comes before the length check, so a short file of another layout reports
    // NotThisLayout rather than ShortFile.
    if (!d.header.terminated || d.header.typeString != info.typeString) {
        result.status = NativeParseStatus::NotThisLayout;
        return result;
    }
    if (got < kNativeFileHeaderSize) {
        result.status = NativeParseStatus::ShortFile;
        return result;
    }
    const int n = d.header.channelCount;
    if (n < 1 || n > kNativeMaxChannels) {
        result.status = NativeParseStatus::WrongChannelCount;
        return result;
    }

    const std::int64_t length = d.fileLength;
    // Used only by the per-channel layouts; frames are always 4-byte floats.
    const std::int64_t sampleSize = info.int16Samples ? 2 : 4;
    auto fail = [&result] {
        result.status = NativeParseStatus::ShortFile;
        return result;
    };
    // True when count items of size bytes fit between pos and the end.
    auto fits = [length](std::int64_t pos, std::int64_t count, std::int64_t size) {
        // Divides rather than multiplies, so a huge count cannot overflow. Example: length 1000,
        // pos 760, size 248 gives 240/248 = 0, so one header does not fit; a negative count always
        // fails.
        return count >= 0 && pos <= length && count <= (length - pos) / size;
    };
    // The channel goes into the description, so that the refusal can show
    // its value.
    auto refuse = [&result, &d](NativeParseStatus status, int channel, NativeChannelDescription&& ch) {
        // The channel is kept so that the caller can quote its header values in the refusal.
        d.channels.push_back(std::move(ch));
        result.status = status;
        result.badChannel = channel;
        return result;
    };

    std::int64_t pos = static_cast<std::int64_t>(kNativeFileHeaderSize);
    // Grown to a batch of label records only when a channel has labels.
    std::vector<std::uint8_t> buffer(info.channelHeaderSize);
    d.channels.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        NativeChannelDescription ch;
        if (!fits(pos, 1, static_cast<std::int64_t>(info.channelHeaderSize)))
            return fail();
        bool ok = false;
        ReadExactly(file, pos, buffer.data(), info.channelHeaderSize, ok);
        if (!ok)
            return fail();
        pos += static_cast<std::int64_t>(info.channelHeaderSize);
        ch.header = NativeChannelHeader::Decode(platform::ByteView(buffer.data(), info.channelHeaderSize), layout);

        const std::int64_t labelCount = ch.header.labelCount;
        // A negative label count fails here as ShortFile, before reserve could receive a huge
        // value.
        if (!fits(pos, labelCount, static_cast<std::int64_t>(kNativeLabelRecordSize)))
            return fail();
        ch.labels.reserve(static_cast<std::size_t>(labelCount));
        for (std::int64_t done = 0; done < labelCount;) {
            // For example, 600 labels are read as 256, 256 and then 88.
            const std::int64_t batch = std::min<std::int64_t>(labelCount - done, kLabelBatch);
            const std::size_t bytes = static_cast<std::size_t>(batch) * kNativeLabelRecordSize;
            if (buffer.size() < bytes)
                buffer.resize(bytes);
            ReadExactly(file, pos, buffer.data(), bytes, ok);
            if (!ok)
                return fail();
            for (std::int64_t k = 0; k < batch; ++k)
                ch.labels.push_back(NativeLabelRecord::Decode(
                    platform::ByteView(buffer.data() + k * kNativeLabelRecordSize, kNativeLabelRecordSize),
                    info.bigEndian));
            pos += static_cast<std::int64_t>(bytes);
            done += batch;
        }

        const double count = ch.header.sampleCount;
        // NaN fails the >= test; negative, infinite and fractional counts are refused with the
        // channel attached.
        if (!(count >= 0.0) || !std::isfinite(count) || count != std::floor(count))
            return refuse(NativeParseStatus::BadCount, i, std::move(ch));
        // Below 2^53, every whole double converts to int64 exactly.
        if (count >= 9.0e15)  // more than any file holds
            return fail();
        ch.sampleCount = static_cast<std::int64_t>(count);
        const double rate = ch.header.rate;
        if (!std::isfinite(rate) || !(rate > 0.0))
            return refuse(NativeParseStatus::BadRate, i, std::move(ch));
        // Interleaved channels get no sampleOffset, and pos stays at the end of the last label
        // until the frames are placed.
        if (!info.interleaved) {
            if (!fits(pos, ch.sampleCount, sampleSize))
                return fail();
            ch.sampleOffset = pos;
            pos += ch.sampleCount * sampleSize;
        }
        d.channels.push_back(std::move(ch));
    }

    if (info.interleaved) {
        // Channel 0 exists because n was checked to be at least 1.
        d.frameCount = d.channels[0].sampleCount;
        // A frame holds one sample of every channel at one time: a channel
        // of another count has no consistent place in the frames, and one
        // of another rate would be shown and measured on the wrong times.
        for (int i = 1; i < n; ++i) {
            const NativeChannelDescription& ch = d.channels[static_cast<std::size_t>(i)];
            // Rates are compared exactly, so 44100 and 44100.0001 disagree.
            if (ch.sampleCount != d.frameCount || ch.header.rate != d.channels[0].header.rate) {
                result.status = NativeParseStatus::FramesDisagree;
                result.badChannel = i;
                return result;
            }
        }
        // The first test keeps frameCount * n * 4 within int64 before fits checks frameCount * n
        // floats.
        if (d.frameCount > std::numeric_limits<std::int64_t>::max() / (4 * n) || !fits(pos, d.frameCount * n, 4))
            return fail();
        d.frameOffset = pos;
        pos += d.frameCount * n * 4;
    }
    // Callers compare this with fileLength to detect bytes past the samples.
    d.declaredEnd = pos;
    result.status = NativeParseStatus::Ok;
    return result;
}

bool NativeDurationAgrees(double count, double rate, double duration) {
    if (count == 0.0)
        return duration >= 0.0 && duration < 1000.0 / rate;
    const double lasting = count * 1000.0 / rate;
    // For example, 1000 samples at 500 Hz last 2000 ms, so 1000 to 4000 ms agrees.
    return duration >= 0.5 * lasting && duration <= 2.0 * lasting;
}

double AgreeingNativeDuration(double count, double rate, double duration) {
    // With no usable rate or count there is nothing to correct against, so the stated value is
    // returned unchanged.
    if (NativeDurationAgrees(count, rate, duration) || !(rate > 0.0) || !(count >= 0.0))
        return duration;
    if (count == 0.0)
        return 0.0;
    const double lasting = count * 1000.0 / rate;
    // For example, 5000 ms against a lasting of 2000 ms becomes 4000 ms; NaN becomes 2000 ms.
    return std::isnan(duration) ? lasting : std::clamp(duration, 0.5 * lasting, 2.0 * lasting);
}

}  // namespace vocomet
