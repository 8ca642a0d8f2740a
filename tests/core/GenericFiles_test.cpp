#include "core/GenericFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ForeignFileTest.h"
#include "core/COrielDoc.h"

namespace vocomet {
namespace {

GenericFileAnswers Answers(bool binary, bool sixteen = true, bool highFirst = false, int rate = 8000, int header = 0) {
    GenericFileAnswers a;
    a.integerBinary = binary ? 1 : 0;
    a.sixteenBit = sixteen ? 1 : 0;
    a.highByteFirst = highFirst ? 1 : 0;
    a.sampleRate = rate;
    a.headerBytes = header;
    return a;
}

// text as UTF-16 after its byte-order mark, as Windows editors save
// "Unicode" text.
std::string Utf16(std::u16string_view text, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

// text in UTF-16 or UTF-32 (unitBytes 2 or 4) in either byte order, with
// or without its byte-order mark.
std::string Encoded(std::u32string_view text, int unitBytes, bool bigEndian, bool mark) {
    std::vector<std::uint32_t> units;
    if (mark)
        units.push_back(0xFEFF);
    for (const char32_t c : text) {
        if (unitBytes == 2 && c > 0xFFFF) {
            units.push_back(0xD800 + ((c - 0x10000) >> 10));
            units.push_back(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            units.push_back(c);
        }
    }
    std::string bytes;
    for (const std::uint32_t unit : units) {
        for (int k = 0; k < unitBytes; ++k) {
            const int shift = 8 * (bigEndian ? unitBytes - 1 - k : k);
            bytes.push_back(static_cast<char>((unit >> shift) & 0xFF));
        }
    }
    return bytes;
}

class GenericFilesTest : public test::ForeignFileTest {
protected:
    // Opens path as a document would, the user answering the generic-file
    // dialog with answers.
    bool Open(const std::string& path, const GenericFileAnswers& answers) {
        doc->Hooks().askGenericFile = [answers](const GenericFileAnswers&) {
            return std::optional<GenericFileAnswers>(answers);
        };
        return doc->OnOpenDocument(path);
    }

    // The samples of channel 0.
    std::vector<float> Samples() const {
        const CChannels& ch = doc->Channel(0);
        return std::vector<float>(ch.samples.data(), ch.samples.data() + static_cast<std::size_t>(ch.sampleCount));
    }

    // Writes bytes to a file and opens it with answers; the channel's
    // samples (empty when the open failed).
    std::vector<float> OpenBytes(const std::string& bytes, const GenericFileAnswers& answers) {
        const std::string path = PathIn("input.dat");
        test::WriteAll(path, bytes);
        if (!Open(path, answers))
            return {};
        return Samples();
    }
};

// ---- real files: sox's samples, raw and as text ------------------------------------------

TEST_F(GenericFilesTest, RawAndTextFilesOfSoxSamplesLoadAsSoxReadsThem) {
    if (!test::HaveSox())
        GTEST_SKIP() << "sox is not installed";
    const std::string source = PathIn("source.wav");
    Run("sox -V1 -n -r 11025 -c 1 -b 16 '" + source + "' synth 0.05 sine 300 noise sawtooth 120 vol 0.9");
    // The samples in the file's encoding are written once ($R); the file
    // ($F) is made from them, and sox reads them back for the comparison.
    const std::string od16 = "od -An -v -t d2 -w2 \"$R\"";
    const std::string od8 = "od -An -v -t d1 -w1 \"$R\"";
    struct Case {
        const char* name;
        std::string encoding;  // sox options of the raw samples
        std::string make;      // shell command writing the file to $F
        GenericFileAnswers answers;
        int header;
    };
    const std::string s16le = "-t raw -r 11025 -c 1 -e signed-integer -b 16 -L";
    const std::string s16be = "-t raw -r 11025 -c 1 -e signed-integer -b 16 -B";
    const std::string s8 = "-t raw -r 11025 -c 1 -e signed-integer -b 8";
    const std::string u8 = "-t raw -r 11025 -c 1 -e unsigned-integer -b 8";
    const std::string f32 = "-t raw -r 11025 -c 1 -e floating-point -b 32";
    const Case cases[] = {
        {"16-bit low byte first", s16le, "cp \"$R\" \"$F\"", Answers(true, true, false), 0},
        {"16-bit high byte first", s16be, "cp \"$R\" \"$F\"", Answers(true, true, true), 0},
        {"16-bit behind a 44-byte header", s16be,
         "(printf 'A generic header of 44 bytes%016d' 0; cat \"$R\") > \"$F\"", Answers(true, true, true, 11025, 44),
         44},
        {"8-bit unsigned", u8, "cp \"$R\" \"$F\"", Answers(true, false), 0},
        {"ASCII 16-bit, LF", s16le, od16 + " > \"$F\"", Answers(false, true), 0},
        {"ASCII 16-bit, CR LF", s16le, od16 + " | sed 's/$/\\r/' > \"$F\"", Answers(false, true), 0},
        {"ASCII 16-bit, no final line end", s16le, od16 + " | head -c -1 > \"$F\"", Answers(false, true), 0},
        {"ASCII 8-bit, CR LF, no final line end", s8, od8 + " | sed 's/$/\\r/' | head -c -2 > \"$F\"",
         Answers(false, false), 0},
        // Sample values written as decimals and exponents, whatever width
        // the dialog says.
        {"ASCII decimals", f32, "od -An -v -t f4 -w4 \"$R\" > \"$F\"", Answers(false, true), 0},
        {"ASCII decimals, CR LF, 8-bit answer", f32, "od -An -v -t f4 -w4 \"$R\" | sed 's/$/\\r/' > \"$F\"",
         Answers(false, false), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = PathIn("generic.dat");
        const std::string raw = PathIn("samples.raw");
        Run("sox -V1 '" + source + "' " + c.encoding + " '" + raw + "'");
        Run("R='" + raw + "'; F='" + path + "'; " + c.make);
        const std::string expectedPath = PathIn("expected.f32");
        Run("sox -V1 " + c.encoding + " '" + raw + "' -t f32 '" + expectedPath + "'");
        const std::vector<float> expected = FloatsOf(test::ReadAll(expectedPath));
        ASSERT_EQ(expected.size(), 551u);

        prompts.messages.clear();
        doc->SetModifiedFlag(true);
        GenericFileAnswers answers = c.answers;
        answers.sampleRate = 11025;
        ASSERT_TRUE(Open(path, answers));
        EXPECT_TRUE(prompts.messages.empty()) << prompts.LastMessage();
        ExpectChannelEquals(0, expected, 1, 0);
        const CChannels& ch = doc->Channel(0);
        const bool ascii = c.answers.integerBinary == 0;
        EXPECT_EQ(doc->GetFileTypeCode(), ascii ? kFileTypeAscii : kFileTypeIntegerBinary);
        EXPECT_EQ(ch.name, ascii ? kAsciiChannelName : kIntegerBinaryChannelName);
        EXPECT_EQ(doc->GetChannelCount(), 1);
        EXPECT_EQ(doc->GetSaveAsRequired(), 1);
        EXPECT_FALSE(doc->IsModified());
        EXPECT_EQ(doc->GetPathName(), path);
        EXPECT_EQ(doc->settings.genericAnswers.headerBytes, c.header);
        EXPECT_EQ(doc->settings.sampleRate, 11025.0);
        EXPECT_EQ(ch.rate, 11025.0);
        EXPECT_EQ(ch.duration, 551 * 1000.0 / 11025);
        EXPECT_EQ(ch.shownEnd, 551.0);
        EXPECT_EQ(ch.shownEndTime, ch.duration);
        // A 1-based channel number for both readers; half the rate in whole
        // hertz as the filter of text numbers, none for raw integers.
        EXPECT_EQ(ch.channelNumber, 1);
        EXPECT_EQ(ch.filterRate, ascii ? 5512.0 : 0.0);
        EXPECT_EQ(ch.unit, "normalized");
        EXPECT_EQ(ch.calC, 1.0);
        EXPECT_EQ(ch.bits, 16);
        EXPECT_EQ(ch.scaleMode, 3);
    }
}

// ---- the ASCII reader --------------------------------------------------------------------

TEST_F(GenericFilesTest, AsciiLinesEndsAndValues) {
    const struct {
        const char* name;
        std::string text;
        bool sixteen;
        std::vector<double> values;  // before scaling
    } cases[] = {
        {"LF", "100\n-200\n300\n", true, {100, -200, 300}},
        {"8-bit scale", "100\n-200\n300\n", false, {100, -200, 300}},
        {"CR", "100\r-200\r300\r", true, {100, -200, 300}},
        {"CR LF", "100\r\n-200\r\n300\r\n", true, {100, -200, 300}},
        {"mixed endings", "1\r\n2\n3\r4", true, {1, 2, 3, 4}},
        {"last line without an ending", "100\n-200\n300", true, {100, -200, 300}},
        {"single line without an ending", "7", true, {7}},
        {"blank lines are skipped", "\n1\n\n \t\n2\r\n\r\n\r\n3\n\n", true, {1, 2, 3}},
        {"LF CR is two endings around nothing", "1\n\r2", true, {1, 2}},
        {"blanks and signs", "  +5\n\t-6 \t\n-0\n", true, {5, -6, 0}},
        {"beyond 32 bits saturates", "99999999999\n-99999999999\n", true, {2147483647.0, -2147483648.0}},
        {"a line of 256 characters", std::string(253, ' ') + "123\n", true, {123}},
        // The mark a Windows editor puts before UTF-8 text is no part of the
        // first line.
        {"UTF-8 byte-order mark, CR LF", "\xEF\xBB\xBF" "100\r\n-200\r\n300\r\n", true, {100, -200, 300}},
        {"byte-order mark before a blank line", "\xEF\xBB\xBF\n1\n", true, {1}},
        {"byte-order mark, 8-bit, no final line end", "\xEF\xBB\xBF" "100\n-200\n300", false, {100, -200, 300}},
        {"a byte-order mark further on is text", "1\n\xEF\xBB\xBF" "2\n", true, {1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.messages.clear();
        const std::vector<float> got = OpenBytes(c.text, Answers(false, c.sixteen));
        EXPECT_TRUE(prompts.messages.empty()) << prompts.LastMessage();
        std::vector<float> expected;
        for (double v : c.values)
            expected.push_back(static_cast<float>(v / (c.sixteen ? 32768.0 : 128.0)));
        EXPECT_EQ(got, expected);
        EXPECT_EQ(doc->GetFileTypeCode(), kFileTypeAscii);
    }
}

TEST_F(GenericFilesTest, EachLineReadsItsLeadingNumber) {
    // A line's number is what it starts with: blanks, a sign, digits with a
    // point and an exponent if it has them, up to the first character that
    // cannot go on with it; a line without digits reads 0. Each line is read
    // after an integer (a file of integers, unless the line's own number
    // has a point or an exponent) and after a decimal (a file of values).
    const struct {
        const char* line;
        double number;
        bool decimal;  // the number has a point or an exponent
    } cases[] = {
        {"100 ms", 100, false},
        {"12abc", 12, false},
        {"100\xC2\xA0", 100, false},  // a trailing no-break space
        {"  +5", 5, false},
        {"\t-6 \t", -6, false},
        {"-0", 0, false},
        {"7 8", 7, false},
        {"1e", 1, false},
        {"2e+x", 2, false},
        {"0x10", 0, false},
        {"0,25", 0, false},
        {"abc", 0, false},
        {"-", 0, false},
        {"+-1", 0, false},
        {"- 5", 0, false},
        {".", 0, false},
        {"nan", 0, false},
        {"-inf", 0, false},
        {"\x01\xff", 0, false},
        {"0.5 ms", 0.5, true},
        {"-.25x", -0.25, true},
        {"5.", 5, true},
        {"1.5e", 1.5, true},
        {"3e2abc", 300, true},
        {"2.5E-1;", 0.25, true},
        {"0.5\xC2\xA0", 0.5, true},
        {"1e-400", 0, true},
        {"-1e-400", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        for (const bool afterDecimal : {false, true}) {
            prompts.messages.clear();
            const std::vector<float> got =
                OpenBytes(std::string(afterDecimal ? "0.5" : "1") + "\n" + c.line + "\n", Answers(false, true));
            EXPECT_TRUE(prompts.messages.empty()) << prompts.LastMessage();
            const bool values = afterDecimal || c.decimal;
            ASSERT_EQ(got.size(), 2u);
            EXPECT_EQ(got[1], static_cast<float>(values ? c.number : c.number / 32768.0))
                << (afterDecimal ? "after a decimal" : "after an integer");
        }
    }
}

TEST_F(GenericFilesTest, AsciiDecimalsAreSampleValues) {
    // A number written with a point or an exponent makes the file one of
    // sample values: every line is its value, its integers too, whatever
    // width the dialog says.
    const struct {
        const char* name;
        std::string text;
        std::vector<float> samples;
    } cases[] = {
        {"decimals", "0.5\n-0.25\n0.0\n", {0.5f, -0.25f, 0.0f}},
        {"exponents", "5e-1\n-2.5E-1\n1e+0\n", {0.5f, -0.25f, 1.0f}},
        {"a sine written as text", "0\n0.5\n1\n0.5\n0\n-0.5\n-1\n", {0, 0.5f, 1, 0.5f, 0, -0.5f, -1}},
        {"points at either end, signs, blanks, CR LF", " .5 \r\n\t-5.\t\r\n+0.125\r\n", {0.5f, -5.0f, 0.125f}},
        {"exponent of an integer", "2\n3e2\n", {2.0f, 300.0f}},
        {"beyond a sample's precision", "0.1\n1e-30\n", {0.1f, 1e-30f}},
        {"after a UTF-8 byte-order mark", "\xEF\xBB\xBF" "0.5\r\n-0.25\r\n", {0.5f, -0.25f}},
        // The largest float printed to 8 digits is a little beyond it, and
        // is that float.
        {"the largest sample", "3.4028235e38\n-3.4028235e38\n",
         {std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()}},
    };
    for (const auto& c : cases) {
        for (const bool sixteen : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (sixteen ? ", 16 bit" : ", 8 bit"));
            prompts.messages.clear();
            EXPECT_EQ(OpenBytes(c.text, Answers(false, sixteen)), c.samples);
            EXPECT_TRUE(prompts.messages.empty()) << prompts.LastMessage();
            EXPECT_EQ(doc->GetFileTypeCode(), kFileTypeAscii);
        }
    }
}

TEST_F(GenericFilesTest, Utf16TextReadsAsItsCharacters) {
    // Characters beyond ASCII end a number as any other non-digit does, and
    // a line's length counts characters, not bytes.
    const std::u16string longest = std::u16string(251, u' ') + u"1\u00B5\u00B5\U0001F600\u00B5";  // 256 characters
    const struct {
        const char* name;
        std::u16string text;
        bool sixteen;
        std::vector<float> samples;
    } cases[] = {
        {"integers, CR LF", u"100\r\n-200\r\n300\r\n", true, {100 / 32768.0f, -200 / 32768.0f, 300 / 32768.0f}},
        {"8-bit integers, LF, no final ending", u"100\n-200", false, {100 / 128.0f, -200 / 128.0f}},
        {"sample values, blank lines", u"0.5\r\n\r\n-0.25\r\n", true, {0.5f, -0.25f}},
        {"a unit after each number", u"0.5 \u00B5V\n2\U0001F600\n", true, {0.5f, 2.0f}},
        {"a line of 256 characters", longest + u"\n", true, {1 / 32768.0f}},
    };
    for (const auto& c : cases) {
        for (const bool bigEndian : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (bigEndian ? ", big-endian" : ", little-endian"));
            prompts.messages.clear();
            EXPECT_EQ(OpenBytes(Utf16(c.text, bigEndian), Answers(false, c.sixteen)), c.samples);
            EXPECT_TRUE(prompts.messages.empty()) << prompts.LastMessage();
        }
    }
    // A header the user gives counts bytes from the file's start, mark
    // included; the lines it holds are counted.
    const std::string headed = Utf16(u"h\r\n1\n1e39\n", false);
    EXPECT_TRUE(OpenBytes(headed, Answers(false, true, false, 8000, 8)).empty());
    EXPECT_EQ(prompts.LastMessage(), AsciiBeyondSampleMessage(3));
    EXPECT_TRUE(OpenBytes(Utf16(longest + u"2\n", true), Answers(false)).empty());
    EXPECT_EQ(prompts.LastMessage(), kNotPureAsciiMessage);
}

TEST_F(GenericFilesTest, Utf16WithoutItsMarkAndUtf32ReadAsTheirCharacters) {
    // As editors and converters save them: UTF-16 without a byte-order
    // mark, UTF-32 with or without one, in either byte order.
    const struct {
        const char* name;
        std::u32string text;
        bool sixteen;
        std::vector<float> samples;
    } cases[] = {
        {"integers, CR LF", U"100\r\n-200\r\n300\r\n", true, {100 / 32768.0f, -200 / 32768.0f, 300 / 32768.0f}},
        {"8-bit integers, LF, no final ending", U"100\n-200", false, {100 / 128.0f, -200 / 128.0f}},
        {"sample values, blank lines", U"0.5\r\n\r\n-0.25\r\n", true, {0.5f, -0.25f}},
        {"a unit after each number", U"0.5 \u00B5V\n2\U0001F600\n", true, {0.5f, 2.0f}},
        {"one number", U"7", true, {7 / 32768.0f}},
    };
    const struct {
        const char* name;
        int unitBytes;
        bool mark;
    } forms[] = {{"UTF-16 without its mark", 2, false}, {"UTF-32 with its mark", 4, true},
                 {"UTF-32 without its mark", 4, false}};
    for (const auto& form : forms) {
        for (const auto& c : cases) {
            for (const bool bigEndian : {false, true}) {
                SCOPED_TRACE(std::string(form.name) + ", " + c.name + (bigEndian ? ", big-endian" : ", little-endian"));
                prompts.messages.clear();
                EXPECT_EQ(OpenBytes(Encoded(c.text, form.unitBytes, bigEndian, form.mark), Answers(false, c.sixteen)),
                          c.samples);
                EXPECT_TRUE(prompts.messages.empty()) << prompts.LastMessage();
                EXPECT_EQ(doc->GetFileTypeCode(), kFileTypeAscii);
            }
        }
    }
    // A header counts bytes from the file's start, mark included, and the
    // lines it holds are counted; a line's length counts characters.
    EXPECT_TRUE(OpenBytes(Encoded(U"h\r\n1\n1e39\n", 4, false, true), Answers(false, true, false, 8000, 16)).empty());
    EXPECT_EQ(prompts.LastMessage(), AsciiBeyondSampleMessage(3));
    EXPECT_TRUE(OpenBytes(Encoded(U"h\r\n1\n1e39\n", 2, true, false), Answers(false, true, false, 8000, 6)).empty());
    EXPECT_EQ(prompts.LastMessage(), AsciiBeyondSampleMessage(3));
    const std::u32string longest = std::u32string(254, U' ') + U"12";  // 256 characters
    prompts.messages.clear();
    EXPECT_EQ(OpenBytes(Encoded(longest + U"\n", 4, true, false), Answers(false)), std::vector<float>{12 / 32768.0f});
    EXPECT_TRUE(prompts.messages.empty()) << prompts.LastMessage();
    EXPECT_TRUE(OpenBytes(Encoded(longest + U"3\n", 4, false, false), Answers(false)).empty());
    EXPECT_EQ(prompts.LastMessage(), kNotPureAsciiMessage);
}

TEST_F(GenericFilesTest, BinaryFilesThroughTheAsciiRoadReadAsBytesAsBefore) {
    // Samples of 16 or 32 bits read as text: a zero sample is no character,
    // and high bytes that are not NUL make no text of wide characters. They
    // are bytes, one a character, as any other file is.
    const struct {
        const char* name;
        std::string bytes;
        std::vector<float> samples;
    } cases[] = {
        {"16-bit, a zero sample", std::string("1\0\0\0\n\0" "2\0", 8), {1 / 32768.0f, 0.0f}},
        {"16-bit, high bytes set", "1 \n\x7F" "20", {1 / 32768.0f, 0.0f}},
        {"32-bit, a zero sample", std::string("1\0\0\0\0\0\0\0\n\0\0\0" "2\0\0\0", 16), {1 / 32768.0f, 0.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.messages.clear();
        EXPECT_EQ(OpenBytes(c.bytes, Answers(false)), c.samples);
        EXPECT_TRUE(prompts.messages.empty()) << prompts.LastMessage();
    }
}

TEST_F(GenericFilesTest, AsciiScannerJoinsLinesAcrossPieces) {
    // A CR LF split between two pieces is one ending; a line split between
    // pieces is one line.
    const std::string text = "12\r\n-34\r\n\r\n56\r7\n";
    // Lines keep their numbers, blank ones counted.
    std::vector<std::string> whole;
    AsciiLineScanner all;
    const auto keepWhole = [&whole](std::string_view l, std::int64_t n) {
        whole.push_back(std::to_string(n) + ":" + std::string(l));
    };
    ASSERT_TRUE(all.Feed(text.data(), text.size(), keepWhole));
    all.Finish(keepWhole);
    EXPECT_EQ(whole, (std::vector<std::string>{"1:12", "2:-34", "4:56", "5:7"}));
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        std::vector<std::string> lines;
        const auto keep = [&lines](std::string_view l, std::int64_t n) {
            lines.push_back(std::to_string(n) + ":" + std::string(l));
        };
        AsciiLineScanner s;
        ASSERT_TRUE(s.Feed(text.data(), cut, keep));
        ASSERT_TRUE(s.Feed(text.data() + cut, text.size() - cut, keep));
        s.Finish(keep);
        EXPECT_EQ(lines, whole) << "cut at " << cut;
    }
}

TEST_F(GenericFilesTest, BinaryChosenButTooShortIsReadAsAscii) {
    // One byte cannot hold a 16-bit sample: the integer reader fails and the
    // document reads the byte as ASCII.
    const std::vector<float> got = OpenBytes("7", Answers(true, true));
    EXPECT_EQ(got, std::vector<float>{7.0f / 32768.0f});
    EXPECT_EQ(doc->GetFileTypeCode(), kFileTypeAscii);
    EXPECT_TRUE(prompts.messages.empty());
}

// ---- the integer binary reader -------------------------------------------------------------

TEST_F(GenericFilesTest, IntegerBinarySamples) {
    const std::string bytes8{'\x80', '\x00', '\xFF', '\x01'};
    EXPECT_EQ(OpenBytes(bytes8, Answers(true, false)),
              (std::vector<float>{0.0f, -1.0f, 127.0f / 128.0f, -127.0f / 128.0f}));
    // The byte-order buttons do not matter for 8-bit samples.
    EXPECT_EQ(OpenBytes(bytes8, Answers(true, false, true)).size(), 4u);

    const std::string words{'\x01', '\x80', '\xFF', '\x7F', '\x00'};  // the odd last byte is no sample
    EXPECT_EQ(OpenBytes(words, Answers(true, true, false)), (std::vector<float>{-32767.0f / 32768.0f, 0.99996948f}));
    EXPECT_EQ(OpenBytes(words, Answers(true, true, true)),
              (std::vector<float>{384.0f / 32768.0f, -129.0f / 32768.0f}));

    // 1000 bytes behind a 200-byte header: 400 samples.
    EXPECT_EQ(OpenBytes(std::string(1000, '\x11'), Answers(true, true, false, 8000, 200)).size(), 400u);
    EXPECT_EQ(OpenBytes(std::string(1000, '\x11'), Answers(true, false, false, 8000, 999)).size(), 1u);
}

TEST_F(GenericFilesTest, DurationAndTextFilesFilterRateFollowTheRate) {
    // A rate below 1000 Hz, and one that is no multiple of 1000.
    for (const int rate : {500, 11025, 1}) {
        SCOPED_TRACE(rate);
        for (const bool binary : {true, false}) {
            ASSERT_EQ(OpenBytes(binary ? std::string(2000, '\0') : std::string(1000, '\n') + "1\n2\n3\n4\n5",
                                Answers(binary, binary ? false : true, false, rate))
                          .size(),
                      binary ? 2000u : 5u);
            const CChannels& ch = doc->Channel(0);
            EXPECT_DOUBLE_EQ(ch.duration, ch.sampleCount * 1000.0 / rate);
            EXPECT_EQ(ch.filterRate, binary ? 0 : rate / 2);
            EXPECT_EQ(ch.rate, rate);
        }
    }
}

// ---- what cannot be read ------------------------------------------------------------------

TEST_F(GenericFilesTest, CorruptInputsFailWithTheirReasonAndLeaveTheDocumentAsItWas) {
    // A loaded document to keep.
    ASSERT_EQ(OpenBytes("1\n2\n3\n", Answers(false)).size(), 3u);
    const std::string heldPath = doc->GetPathName();
    const std::string tooLong = std::string(254, ' ') + "123\n";
    const struct {
        const char* name;
        std::string bytes;
        GenericFileAnswers answers;
        std::string message;  // empty: no message
    } cases[] = {
        {"empty file, ASCII", "", Answers(false), kZeroLengthMessage},
        {"empty file, binary then ASCII", "", Answers(true), kZeroLengthMessage},
        {"only blank lines", "\r\n  \n\t\r", Answers(false), kZeroLengthMessage},
        {"a line of 257 characters", "1\n" + tooLong + "2\n", Answers(false), kNotPureAsciiMessage},
        {"a binary file as ASCII", std::string(300, '\x41'), Answers(false), kNotPureAsciiMessage},
        {"header as long as the file", "1234", Answers(true, true, false, 8000, 4),
         "The header size (4 bytes) must be smaller than the file (4 bytes)."},
        {"header longer than the file", "1\n2\n", Answers(false, true, false, 8000, 1000),
         "The header size (1000 bytes) must be smaller than the file (4 bytes)."},
        {"negative header", "1\n2\n", Answers(true, true, false, 8000, -1), "The header size must be 0 bytes or more."},
        {"rate 0", "1\n2\n", Answers(true, true, false, 0), "The sample rate must be more than 0 Hz."},
        {"negative rate", "1\n2\n", Answers(false, true, false, -8000), "The sample rate must be more than 0 Hz."},
        // Sample values no sample can take, named by their line in the file.
        {"a decimal beyond a double", "0.5\n1e400\n", Answers(false),
         "Line 2 of the file holds a number beyond the range of a sample."},
        {"beyond a double, text after it", "-1e400 V\n", Answers(false),
         "Line 1 of the file holds a number beyond the range of a sample."},
        {"a sample value beyond a float", "0.5\n-1e39\n", Answers(false),
         "Line 2 of the file holds a number beyond the range of a sample."},
        {"the next number after the largest sample at 8 digits", "0.5\n3.4028236e38\n", Answers(false),
         "Line 2 of the file holds a number beyond the range of a sample."},
        {"an integer beyond a float in a file of sample values", "0.5\n1" + std::string(40, '0') + "\n",
         Answers(false), "Line 2 of the file holds a number beyond the range of a sample."},
        {"blank lines count, CR LF", "1\r\n\r\n  \r\n2\r\n1e39\r\n", Answers(false),
         "Line 5 of the file holds a number beyond the range of a sample."},
        {"the last line without an ending", "1\n2\n1e39", Answers(false),
         "Line 3 of the file holds a number beyond the range of a sample."},
        {"after a header of two lines", "h1\r\nh2\n1\n1e39\n", Answers(false, true, false, 8000, 7),
         "Line 4 of the file holds a number beyond the range of a sample."},
        {"after a byte-order mark", "\xEF\xBB\xBF" "1e39\n", Answers(false),
         "Line 1 of the file holds a number beyond the range of a sample."},
        {"only a byte-order mark", "\xEF\xBB\xBF", Answers(false), kZeroLengthMessage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.messages.clear();
        const int beeps = prompts.beeps;
        const std::string path = PathIn("bad.dat");
        test::WriteAll(path, c.bytes);
        EXPECT_FALSE(Open(path, c.answers));
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_EQ(prompts.LastMessage(), c.message);
        EXPECT_EQ(prompts.beeps, beeps + 1);
        EXPECT_EQ(doc->GetPathName(), heldPath);
        EXPECT_EQ(doc->GetChannelCount(), 1);
        EXPECT_EQ(doc->Channel(0).sampleCount, 3.0);
        EXPECT_EQ(doc->GetFileTypeCode(), kFileTypeAscii);
    }
}

TEST_F(GenericFilesTest, IntegerReaderAloneFailsSilently) {
    const struct {
        const char* name;
        std::string bytes;
        GenericFileAnswers answers;
    } cases[] = {
        {"empty", "", Answers(true)},
        {"one byte of 16-bit data", "x", Answers(true, true)},
        {"header leaves nothing", "abcd", Answers(true, false, false, 8000, 4)},
        {"rate 0", "abcd", Answers(true, false, false, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = PathIn("bad.raw");
        test::WriteAll(path, c.bytes);
        doc->settings.genericAnswers = c.answers;
        std::unique_ptr<LoadTarget> target;
        EXPECT_EQ(ReadDirect(ReadIntegerBinaryFile, path, target), kReaderEndOpen);
        EXPECT_TRUE(prompts.messages.empty());
    }
}

TEST(GenericFileAnswersCheck, RefusesWhatNoFileCanHave) {
    EXPECT_EQ(CheckGenericAnswers(GenericFileAnswers{}), "");
    EXPECT_EQ(CheckGenericAnswers(Answers(true, true, false, 1, 0)), "");
    EXPECT_NE(CheckGenericAnswers(Answers(true, true, false, 8000, -5)), "");
    EXPECT_NE(CheckGenericAnswers(Answers(true, true, false, 0, 0)), "");
    // Rates beyond what the analyses and a WAV copy can carry.
    EXPECT_EQ(CheckGenericAnswers(Answers(true, true, false, 50000000, 0)), "");
    EXPECT_EQ(CheckGenericAnswers(Answers(true, true, false, 50000001, 0)),
              "The sample rate must be at most 50 MHz (50000000 Hz).");
    EXPECT_EQ(CheckGenericLayout(Answers(true, true, false, 8000, 9), 10), "");
    EXPECT_NE(CheckGenericLayout(Answers(true, true, false, 8000, 10), 10), "");
}

}  // namespace
}  // namespace vocomet
