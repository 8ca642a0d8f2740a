/*
 * Builds the bytes of a native recording file in memory: a 512-byte file header with the layout's
 * type string and channel count, then for each channel a fixed-size header and its labels.
 * Per-channel layouts put each channel's samples after its labels; interleaved layouts put all the
 * samples after the last channel, as frames. Out writes each field at an offset in the growing
 * string, into a region that Append has first filled with zeros, and swaps bytes when the file's
 * byte order differs from the host's; only KOV_Mac is big-endian. Build can also record where each
 * part starts, and NativeFixtureOffsets returns those offsets.
 */
#include "NativeFixtureWriter.h"

#include <bit>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace vocomet::test {

namespace {

// Byte puts of its own, so the fixtures share nothing with the code they test.
class Out {
public:
    // Holds a reference to the caller's string, so an Out must not outlive that string.
    Out(std::string& bytes, bool bigEndian) : m_bytes(bytes), m_be(bigEndian) {}

    // Returns the offset of a new zero-filled region; those zeros are what unwritten fields and
    // text padding end up as.
    std::size_t Append(std::size_t size) {
        std::size_t at = m_bytes.size();
        m_bytes.append(size, '\0');
        return at;
    }
    void Raw(std::size_t at, const void* p, std::size_t n) {
        // Eight bytes is enough for the widest field, a double.
        unsigned char tmp[8];
        std::memcpy(tmp, p, n);
        // Example: writing int32 1 big-endian on a little-endian host stores 00 00 00 01.
        const bool swap = (m_be != (std::endian::native == std::endian::big));
        for (std::size_t i = 0; i < n; ++i)
            m_bytes[at + i] = static_cast<char>(swap ? tmp[n - 1 - i] : tmp[i]);
    }
    void I16(std::size_t at, std::int16_t v) { Raw(at, &v, 2); }
    void I32(std::size_t at, std::int32_t v) { Raw(at, &v, 4); }
    void U32(std::size_t at, std::uint32_t v) { Raw(at, &v, 4); }
    void F32(std::size_t at, float v) { Raw(at, &v, 4); }
    void F64(std::size_t at, double v) { Raw(at, &v, 8); }
    void Text(std::size_t at, std::size_t field, const std::string& s) {
        // At most field - 1 bytes are copied, so the field's last byte keeps the zero from Append;
        // a 70-character unit in the 68-byte field keeps 67 characters.
        std::size_t n = std::min(s.size(), field - 1);
        std::memcpy(&m_bytes[at], s.data(), n);
    }
    void Byte(std::size_t at, std::uint8_t b) { m_bytes[at] = static_cast<char>(b); }

private:
    std::string& m_bytes;
    bool m_be;
};

// USB2_FLOAT and KOV_PC_FLOAT_24 write frames; every other layout writes per-channel samples.
bool IsInterleaved(FixtureLayout l) { return l == FixtureLayout::Usb2Float || l == FixtureLayout::KovPcFloat24; }
// These layouts take their samples from shorts; all the others take them from floats.
bool IsInt16(FixtureLayout l) {
    return l == FixtureLayout::KovPc || l == FixtureLayout::KovePc || l == FixtureLayout::KovMac;
}

std::size_t SamplesOf(const FixtureFile& f, const FixtureChannel& c) {
    return IsInt16(f.layout) ? c.shorts.size() : c.floats.size();
}

void PutChannelHeader(Out& out, const FixtureFile& f, const FixtureChannel& c, int index) {
    const bool kove = f.layout == FixtureLayout::KovePc;
    // KOVE_PC headers are 16 bytes longer: auxFactor1 sits at 32, and every field after it moves
    // by s = 16.
    const std::size_t at = out.Append(kove ? 264 : 248);
    const double count = c.sampleCount >= 0 ? c.sampleCount : static_cast<double>(SamplesOf(f, c));
    // Example: 22050 samples at 22050 Hz with duration 0 give 1000 ms; a rate of 0 gives 0.
    const double duration = c.duration != 0.0 ? c.duration : (c.rate > 0 ? count / c.rate * 1000.0 : 0.0);
    out.F64(at + 0, duration);
    out.F64(at + 8, c.rate);
    out.F64(at + 16, count);
    out.F64(at + 24, c.reference);
    const std::size_t s = kove ? 16 : 0;
    if (kove)
        out.F64(at + 32, c.auxFactor1);  // 40..47 stay zero
    out.F64(at + s + 32, c.calA);
    out.F64(at + s + 40, c.calB);
    out.F64(at + s + 48, c.calC);
    out.F64(at + s + 56, c.calD);
    out.I32(at + s + 64, c.audioFlag);
    out.I32(at + s + 68, c.bits);
    out.I32(at + s + 72, c.scaleMode);
    out.I32(at + s + 76, c.stripHeight);
    // A channel number of 0 is written as the channel's position plus one.
    out.I32(at + s + 80, c.channelNumber ? c.channelNumber : index + 1);
    // KOV_Mac writes gain and filter rate as unsigned; the other layouts write them as signed
    // 32-bit values.
    if (f.layout == FixtureLayout::KovMac) {
        out.U32(at + s + 84, static_cast<std::uint32_t>(c.gain));
        out.U32(at + s + 88, static_cast<std::uint32_t>(c.filterRate));
    } else {
        out.I32(at + s + 84, static_cast<std::int32_t>(c.gain));
        out.I32(at + s + 88, static_cast<std::int32_t>(c.filterRate));
    }
    // The count comes from the labels vector, so it always matches the label records Build writes
    // next.
    out.I32(at + s + 92, static_cast<std::int32_t>(c.labels.size()));
    out.I32(at + s + 96, c.drawReference);
    out.I32(at + s + 100, c.timeReference);
    for (int i = 0; i < 3; ++i)
        out.I32(at + s + 104 + 4 * i, c.reserved[i]);
    out.Text(at + s + 116, 64, c.name);
    out.Text(at + s + 180, 68, c.unit);
}

void PutLabel(Out& out, const FixtureLabel& l) {
    // Each label record is 368 bytes, ending with a 256-byte text field at 112.
    const std::size_t at = out.Append(368);
    out.F64(at + 0, l.time);
    out.F64(at + 8, l.relativeHeight);
    out.I32(at + 16, l.anchoring);
    out.I32(at + 20, l.markerLine);
    for (int i = 0; i < 4; ++i)
        out.I32(at + 24 + 4 * i, l.rect[i]);
    out.I32(at + 40, l.red);
    out.I32(at + 44, l.green);
    out.I32(at + 48, l.blue);
    for (int i = 0; i < 5; ++i)
        out.I32(at + 52 + 4 * i, l.fontInts[i]);
    for (int i = 0; i < 8; ++i)
        out.Byte(at + 72 + i, l.fontBytes[i]);
    out.Text(at + 80, 32, l.faceName);
    out.Text(at + 112, 256, l.text);
}

void PutSamples(Out& out, const FixtureFile& f, const FixtureChannel& c) {
    if (IsInt16(f.layout)) {
        std::size_t at = out.Append(c.shorts.size() * 2);
        for (std::size_t k = 0; k < c.shorts.size(); ++k)
            out.I16(at + 2 * k, c.shorts[k]);
    } else {
        std::size_t at = out.Append(c.floats.size() * 4);
        for (std::size_t k = 0; k < c.floats.size(); ++k)
            out.F32(at + 4 * k, c.floats[k]);
    }
}

std::string Build(const FixtureFile& f, FixtureOffsets* offsets) {
    std::string bytes;
    Out out(bytes, f.layout == FixtureLayout::KovMac);
    // Only the type string (32 bytes) and the channel count at 32 are written; the rest of the
    // 512-byte header stays zero.
    out.Append(512);
    out.Text(0, 32, FixtureTypeString(f.layout));
    // The override lets a test write a count that disagrees with the channels actually stored.
    out.I32(32, f.overrideChannelCount ? f.channelCount : static_cast<std::int32_t>(f.channels.size()));
    for (std::size_t i = 0; i < f.channels.size(); ++i) {
        const FixtureChannel& c = f.channels[i];
        // Offsets are taken before each part is appended, so they point at that part's first byte.
        if (offsets)
            offsets->channelHeader.push_back(static_cast<std::int64_t>(bytes.size()));
        PutChannelHeader(out, f, c, static_cast<int>(i));
        for (const FixtureLabel& l : c.labels)
            PutLabel(out, l);
        if (!IsInterleaved(f.layout)) {
            if (offsets)
                offsets->samples.push_back(static_cast<std::int64_t>(bytes.size()));
            PutSamples(out, f, c);
        }
    }
    if (IsInterleaved(f.layout) && !f.channels.empty()) {
        if (offsets)
            offsets->frames = static_cast<std::int64_t>(bytes.size());
        const std::size_t n = f.channels.size();
        // The frame count comes from channel 0: a longer channel is cut short, and a shorter one
        // is padded with 0. With 3 and 2 samples, frame 2 holds channel 0's sample 2 and then 0.
        const std::size_t frames = f.channels[0].floats.size();
        std::size_t at = out.Append(frames * n * 4);
        for (std::size_t k = 0; k < frames; ++k)
            for (std::size_t l = 0; l < n; ++l) {
                const auto& v = f.channels[l].floats;
                // Sample k of channel l sits at (k * n + l) * 4; with n = 2, channel 1's sample 3
                // is at byte 28 of the frames.
                out.F32(at + (k * n + l) * 4, k < v.size() ? v[k] : 0.0f);
            }
    }
    return bytes;
}

}  // namespace

const char* FixtureTypeString(FixtureLayout layout) {
    switch (layout) {
    case FixtureLayout::Usb2Float: return "USB2_FLOAT";
    case FixtureLayout::KovPcFloat24: return "KOV_PC_FLOAT_24";
    case FixtureLayout::KovPcFloat: return "KOV_PC_FLOAT";
    case FixtureLayout::KovPc: return "KOV_PC";
    case FixtureLayout::KovePc: return "KOVE_PC";
    case FixtureLayout::KovMac: return "KOV_Mac";
    }
    // Reached only for a value outside the enum's listed cases.
    return "";
}

std::string BuildNativeFixture(const FixtureFile& file) { return Build(file, nullptr); }

FixtureOffsets NativeFixtureOffsets(const FixtureFile& file) {
    FixtureOffsets o;
    // Builds the whole file only to collect the offsets; the bytes are discarded.
    Build(file, &o);
    return o;
}

void WriteNativeFixture(const std::string& path, const FixtureFile& file) {
    std::string bytes = BuildNativeFixture(file);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Throws when either the open or the write failed.
    if (!out)
        throw std::runtime_error("cannot write fixture " + path);
}

// Example: start 1, step 0.5, count 3 gives 1, 1.5, 2.
FixtureChannel RampChannel(const std::string& name, double rate, int count, float start, float step) {
    FixtureChannel c;
    c.name = name;
    c.rate = rate;
    c.floats.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        c.floats[static_cast<std::size_t>(i)] = start + step * static_cast<float>(i);
    return c;
}

FixtureChannel ShortsChannel(const std::string& name, double rate, int count,
                             const std::function<std::int16_t(int)>& value) {
    FixtureChannel c;
    c.name = name;
    c.rate = rate;
    c.shorts.resize(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k)
        c.shorts[static_cast<std::size_t>(k)] = value(k);
    return c;
}

// 301000 samples at 1000 Hz make 301 s in each channel.
FixtureFile LongAudioAndEgg(float audioStart, float eggStart) {
    FixtureFile file;
    file.layout = FixtureLayout::KovPcFloat24;
    file.channels.push_back(RampChannel("Audio", 1000.0, 301000, audioStart, 1e-6f));
    file.channels.push_back(RampChannel("EGG", 1000.0, 301000, eggStart, 1e-6f));
    return file;
}

}  // namespace vocomet::test
