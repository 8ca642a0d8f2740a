#pragma once
// Signals for the analysis tests: vowels synthesised by praat, the samples
// of a 16-bit WAV file, and channel data written interleaved in a file as
// the file-backed channels keep it.

#include <memory>
#include <string>
#include <vector>

#include "platform/File.h"

namespace vocomet::test {

// The 16-bit PCM samples of a WAV file, scaled to -1 .. 1; empty when the
// file cannot be read.
std::vector<float> ReadPcm16(const std::string& path);

// A vowel `seconds` long: a phonation source at a constant f0 through
// one-formant filters at f1, f2 and f3 (bandwidths 60, 90 and 120 Hz),
// peak 0.9, made by praat in the folder. Empty when praat fails.
std::vector<float> PraatVowel(const std::string& folder, double rate, double f0, double f1, double f2, double f3,
                              double seconds);

// The vowel and the pulses of a jittered voice. Alternation lengthens every
// other period by that share of 1 / f0 and shortens the ones between by as
// much; secondPulse scales the amplitude of every other pulse (a voice that
// alternates either way repeats at f0 / 2).
struct JitteredVoice {
    double f1 = 700, f2 = 1220, f3 = 2600;
    double alternation = 0.0;
    double secondPulse = 1.0;
};

// A vowel (an /a/ unless voice says otherwise) as a voice near the bottom of
// its range speaks it: `seconds` of glottal pulses at f0 whose periods vary
// by 1 % and whose amplitudes by 5 % (normal random steps from praat's
// generator, started at `seed` so that the same voice comes out every time),
// a phonation source through formants at f1, f2 and f3 (bandwidths 60, 90
// and 120 Hz), peak 0.9, made by praat in the folder. Empty when praat
// fails.
std::vector<float> PraatJitteredVowel(const std::string& folder, double rate, double f0, int seed, double seconds,
                                      const JitteredVoice& voice = {});

// One steady vowel, `seconds` long at a constant f0, from praat's Klatt
// synthesiser (formants f1, f2 and f3 with bandwidths 50, 50 and 100 Hz) at
// its own rate, resampled to each of `rates` and scaled to peak 0.9: as
// recordings converted from another rate are, each is empty near or above
// the band of the source. One vector per rate, in order; none when praat
// fails.
std::vector<std::vector<float>> PraatKlattVowel(const std::string& folder, const std::vector<double>& rates, double f0,
                                                double f1, double f2, double f3, double seconds);

// Writes frames of `stride` native floats with the channel in `column` and
// `filler * (c + 1)` in every other column c, and opens the file for
// reading.
std::shared_ptr<platform::File> InterleavedFile(const std::string& path, const std::vector<float>& x, int stride,
                                                int column, float filler = 0.25f);

}  // namespace vocomet::test
