/*
 * Turns the sixteen-channel form's settings into front-end control bytes and splits blocks of
 * sixteen interleaved little-endian 16-bit words into per-channel arrays. Cutoffs and gains become
 * their index in fixed lists, where an unlisted value keeps the code before it, and each pair word
 * packs two grid rows.
 */
#include "acquisition/RendalControls.h"

#include <algorithm>
#include <cstdio>

#include "platform/ByteCodec.h"

namespace vocomet {

namespace {

// Linear search that returns the first matching index.
int CodeIn(const std::array<int, 8>& list, int value, int previous) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == value)
            return static_cast<int>(i);
    return previous;
}

}  // namespace

int RendalFilterCode(int cutoff, int previous) { return CodeIn(kRendalFilterCutoffs, cutoff, previous); }
int RendalGainCode(int gain, int previous) { return CodeIn(kRendalChannelGains, gain, previous); }

std::uint8_t RendalAudioByte(int dcBit, int micBit, int frontPanelBit, int gainIndex) {
    // Six bits in all; gainIndex & 7 wraps, so 9 becomes 1. With DC on, microphone off, front
    // panel on and gain 3, the byte is 32|8|3 = 43.
    return static_cast<std::uint8_t>(((dcBit ? 32 : 0) | (micBit ? 16 : 0) | (frontPanelBit ? 8 : 0) |
                                      (gainIndex & 7)) & 0x3F);
}

std::vector<RendalControlWord> RendalChannelPairWords(const std::vector<RendalChannelRow>& rows,
                                                      bool twoChannelLayout) {
    std::vector<RendalControlWord> words;
    // Codes start at 0 and carry from row to row, so a row with an unlisted cutoff or gain takes
    // the previous row's code.
    int filterCode = 0;
    int gainCode = 0;
    const auto byteOf = [&](const RendalChannelRow& row) {
        filterCode = RendalFilterCode(row.filter, filterCode);
        gainCode = RendalGainCode(row.gain, gainCode);
        const bool sourceBit = row.source == (twoChannelLayout ? "BNC" : "Mask");
        // Gain code in bits 3-5, filter code in bits 0-2; gain 4 (code 2), cutoff 1000 (code 5)
        // and source "Mask" give 16|5|64 = 85.
        return static_cast<std::uint8_t>(gainCode << 3 | filterCode | (sourceBit ? 64 : 0));
    };
    for (std::size_t i = 0; i < rows.size(); i += 2) {
        RendalControlWord w;
        w.value = static_cast<std::uint16_t>(i / 2 + 1);
        w.data[0] = byteOf(rows[i]);
        // With an odd row count, the last word repeats its byte.
        w.data[1] = i + 1 < rows.size() ? byteOf(rows[i + 1]) : w.data[0];
        words.push_back(w);
    }
    return words;
}

std::string RendalRecordTime(std::int64_t frames, int rate) {
    if (rate <= 0 || frames < 0)
        return "0:0";
    // Partial seconds are dropped: 8000000 frames at 22050 give 362 s, shown as "6:2" with no zero
    // padding.
    const auto seconds = static_cast<long long>(frames / rate);
    char text[48];
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, " %lld:%lld:%lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    else
        std::snprintf(text, sizeof text, " %lld:%lld", seconds / 60 % 60, seconds % 60);
    std::string s = text;
    // Removes the format's leading space.
    s.erase(0, s.find_first_not_of(' '));
    return s;
}

std::array<std::vector<float>, 16> SplitRendalBlockForDisplay(const std::uint8_t* data, std::size_t bytes) {
    const std::size_t frames = bytes / 32;
    std::array<std::vector<float>, 16> out;
    for (auto& c : out)
        c.resize(frames);
    for (std::size_t k = 0; k < frames; ++k)
        for (int w = 0; w < 16; ++w)
            out[static_cast<std::size_t>(w)][k] =
                static_cast<float>(platform::GetI16LE(data + 32 * k + 2 * static_cast<std::size_t>(w))) / 32768.0f;
    for (std::size_t k = 0; k < frames; ++k)
        out[0][k] = (((out[1][k] + out[0][k]) + out[2][k]) + out[3][k]) * 0.25f;
    return out;
}

void SplitScopeBlock(const std::uint8_t* data, std::size_t bytes, std::array<std::vector<std::int16_t>, 16>& out) {
    const std::size_t frames = bytes / 32;
    for (int c = 0; c < 16; ++c) {
        auto& v = out[static_cast<std::size_t>(c)];
        // The vectors are not resized; a short vector takes only its first samples.
        const std::size_t n = std::min(frames, v.size());
        for (std::size_t k = 0; k < n; ++k)
            v[k] = platform::GetI16LE(data + 2 * (16 * k + static_cast<std::size_t>(c)));
    }
}

}  // namespace vocomet
