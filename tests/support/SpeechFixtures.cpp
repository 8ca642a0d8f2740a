/*
 * Builds test signals. The praat helpers write a praat script into the test folder, run praat with
 * the script's form fields as command-line arguments, and read back the WAV it saved through
 * ReadPcm16. ReadPcm16 walks the RIFF chunks to the data chunk and turns little-endian 16-bit
 * samples into floats. InterleavedFile skips praat: it writes raw native floats and opens them as
 * a platform::File. Each praat helper returns empty when praat exits non-zero.
 */
#include "support/SpeechFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "support/TestPaths.h"

namespace vocomet::test {

std::vector<float> ReadPcm16(const std::string& path) {
    const std::string bytes = ReadAll(path);
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
    };
    std::vector<float> out;
    // Anything shorter than the 12-byte RIFF header, or lacking the RIFF and WAVE tags, gives no
    // samples.
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return out;
    // A header is read only when all 8 of its bytes are present, so u32(at + 4) stays in range.
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::uint32_t size = u32(at + 4);
        if (bytes.compare(at, 4, "data") == 0) {
            // A data size that runs past the end of the file is cut to what is there. The i + 1 <
            // end test below then drops a trailing odd byte.
            const std::size_t end = std::min(bytes.size(), at + 8 + size);
            for (std::size_t i = at + 8; i + 1 < end; i += 2) {
                // The low byte comes first and the pair is read as signed. Bytes 0x00 0x80 give
                // -32768, which scales to -1.0; 32767 scales to about 0.99997.
                const auto v = static_cast<std::int16_t>(static_cast<std::uint16_t>(
                    static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8));
                out.push_back(static_cast<float>(v) / 32768.0f);
            }
            // Only the first data chunk is read, and the format chunk is not looked at. Every byte
            // pair of the data is taken as one sample.
            break;
        }
        // Chunks are padded to an even length: after a chunk of size 5, the next header starts 8 +
        // 5 + 1 = 14 bytes on.
        at += 8 + size + (size & 1);
    }
    return out;
}

std::vector<float> PraatVowel(const std::string& folder, double rate, double f0, double f1, double f2, double f3,
                              double seconds) {
    const std::string script = folder + "/vowel.praat", wav = folder + "/vowel.wav";
    // One pitch point: the F0 is the same all through.
    WriteAll(script,
             "form vowel\n real rate 22050\n real f0 120\n real f1 700\n real f2 1220\n real f3 2600\n"
             " real dur 0.5\n sentence out vowel.wav\nendform\n"
             "Create PitchTier: \"f0\", 0, dur\nAdd point: dur / 2, f0\nTo PointProcess\n"
             "To Sound (phonation): rate, 1, 0.05, 0.7, 0.03, 3, 4\n"
             "Filter with one formant (in-place): f1, 60\n"
             "Filter with one formant (in-place): f2, 90\n"
             "Filter with one formant (in-place): f3, 120\n"
             "Scale peak: 0.9\nSave as WAV file: out$\n");
    char args[512];
    // The arguments fill the script's form fields in their order, and the output path is quoted
    // for the shell.
    std::snprintf(args, sizeof args, " %g %g %g %g %g %g '%s'", rate, f0, f1, f2, f3, seconds, wav.c_str());
    // Praat's output is discarded. Only its exit status decides success, and then the WAV it wrote
    // is read.
    if (RunCommand("praat --run '" + script + "'" + args + " >/dev/null 2>&1") != 0)
        return {};
    return ReadPcm16(wav);
}

std::vector<float> PraatJitteredVowel(const std::string& folder, double rate, double f0, int seed, double seconds,
                                      const JitteredVoice& voice) {
    const std::string script = folder + "/jittered.praat", wav = folder + "/jittered.wav";
    // Pulse i lies (1 + alternation) / f0 after the one before it when i is
    // even and (1 - alternation) / f0 when it is odd; odd pulses are scaled
    // by the second pulse's amplitude.
    WriteAll(script,
             "form jittered\n real rate 22050\n real f0 70\n integer seed 1\n real dur 1.5\n"
             " real f1 700\n real f2 1220\n real f3 2600\n real alternation 0\n real second 1\n"
             " sentence out jittered.wav\nendform\n"
             "random_initializeWithSeedUnsafelyButPredictably: seed\n"
             "pulses = Create empty PointProcess: \"pulses\", 0, dur\n"
             "amplitudes = Create AmplitudeTier: \"amplitudes\", 0, dur\n"
             "t = 0.5 / f0\ni = 0\nwhile t < dur\n"
             "  selectObject: pulses\n  Add point: t\n"
             "  a = 1 + randomGauss (0, 0.05)\n  s = 1 + alternation\n"
             "  if i mod 2 = 1\n    a = a * second\n    s = 1 - alternation\n  endif\n"
             "  selectObject: amplitudes\n  Add point: t, a\n"
             "  t += (s / f0) * (1 + randomGauss (0, 0.01))\n  i += 1\nendwhile\n"
             "selectObject: pulses\nTo Sound (phonation): rate, 1, 0.05, 0.7, 0.03, 3, 4\n"
             "plusObject: amplitudes\nMultiply\n"
             "Filter with one formant (in-place): f1, 60\n"
             "Filter with one formant (in-place): f2, 90\n"
             "Filter with one formant (in-place): f3, 120\n"
             "Scale peak: 0.9\nSave as WAV file: out$\n");
    char args[512];
    // The order follows the form: rate, f0, seed, dur, then the voice's three formants,
    // alternation and second-pulse scale, then the output path.
    std::snprintf(args, sizeof args, " %g %g %d %g %g %g %g %g %g '%s'", rate, f0, seed, seconds, voice.f1, voice.f2,
                  voice.f3, voice.alternation, voice.secondPulse, wav.c_str());
    if (RunCommand("praat --run '" + script + "'" + args + " >/dev/null 2>&1") != 0)
        return {};
    return ReadPcm16(wav);
}

std::vector<std::vector<float>> PraatKlattVowel(const std::string& folder, const std::vector<double>& rates, double f0,
                                                double f1, double f2, double f3, double seconds) {
    const std::string script = folder + "/klatt.praat", prefix = folder + "/klatt";
    // Made once, resampled to each rate in turn: klatt1.wav, klatt2.wav, ...
    WriteAll(script,
             "form klatt\n real f0 120\n real f1 700\n real f2 1220\n real f3 2600\n real dur 0.5\n"
             " sentence out klatt\n sentence rates 22050\nendform\n"
             "Create KlattGrid from vowel: \"v\", dur, f0, f1, 50, f2, 50, f3, 100, 3500, 0.1, 1000\n"
             "vowel = To Sound\ni = 0\nrest$ = rates$ + \" \"\n"
             "while index (rest$, \" \") > 1\n"
             "  i += 1\n  rate = number (left$ (rest$, index (rest$, \" \") - 1))\n"
             "  rest$ = mid$ (rest$, index (rest$, \" \") + 1, length (rest$))\n"
             "  selectObject: vowel\n  Resample: rate, 50\n  Scale peak: 0.9\n"
             "  Save as WAV file: out$ + string$ (i) + \".wav\"\n  Remove\nendwhile\n");
    // The rates become one space-separated list: {16000, 44100} gives "16000 44100". The script
    // splits this list and numbers its files klatt1.wav, klatt2.wav in the same order.
    std::string list;
    for (double rate : rates) {
        char text[32];
        std::snprintf(text, sizeof text, "%s%g", list.empty() ? "" : " ", rate);
        list += text;
    }
    char args[512];
    std::snprintf(args, sizeof args, " %g %g %g %g %g '%s' '%s'", f0, f1, f2, f3, seconds, prefix.c_str(),
                  list.c_str());
    if (RunCommand("praat --run '" + script + "'" + args + " >/dev/null 2>&1") != 0)
        return {};
    std::vector<std::vector<float>> out;
    // Files are read by position, so out[i - 1] belongs to rates[i - 1]. A file that praat did not
    // write reads back as empty.
    for (std::size_t i = 1; i <= rates.size(); ++i)
        out.push_back(ReadPcm16(prefix + std::to_string(i) + ".wav"));
    return out;
}

std::shared_ptr<platform::File> InterleavedFile(const std::string& path, const std::vector<float>& x, int stride,
                                                int column, float filler) {
    // Each frame is stride four-byte floats, copied in host byte order.
    std::string bytes(x.size() * static_cast<std::size_t>(stride) * 4, '\0');
    for (std::size_t k = 0; k < x.size(); ++k) {
        for (int c = 0; c < stride; ++c) {
            // With stride 3, column 1 and the default filler 0.25, a frame reads 0.25, x[k], 0.75.
            const float v = c == column ? x[k] : filler * static_cast<float>(c + 1);
            std::memcpy(&bytes[(k * static_cast<std::size_t>(stride) + static_cast<std::size_t>(c)) * 4], &v, 4);
        }
    }
    WriteAll(path, bytes);
    auto f = std::make_shared<platform::File>();
    // A failed open counts as a test failure, but the File is still returned.
    EXPECT_TRUE(f->Open(path, platform::File::Mode::Read));
    return f;
}

}  // namespace vocomet::test
