#pragma once
// Generic files: files no format reader recognises, read as one channel
// after the user has described them in the generic-file dialog (the
// document's settings.genericAnswers: header bytes to skip, sample rate,
// ASCII or integer binary, 8 or 16 bits, byte order).
//
// ASCII files hold one number per line. A UTF-8 byte-order mark at the
// start of the file (as Windows editors write one) is skipped. A file that
// starts with a UTF-16 byte-order mark (either byte order: Windows editors
// save "Unicode" text so) is read as its characters, each character outside
// ASCII one that no number holds; the rules below apply to them. A line ends
// at CR, at LF or at CR LF (each ending ends one line), and a last line
// without an ending is read too. Blank lines (nothing but spaces and tabs)
// carry no sample and are skipped, so a file with blank lines between its
// numbers or at its end reads as its numbers alone. Every other line reads
// as the number it starts with: blanks and a sign, then digits with a
// decimal point and an exponent if it has them, up to the first character
// that cannot go on with the number ("100 ms" is 100, "12abc" 12); a line
// without such digits reads 0. Numbers are read the same in every locale
// (a point before the fraction, never a comma).
//
// A file of integers holds samples of the answers' width: a 16-bit sample
// n is n / 32768, an 8-bit one n / 128 (integers beyond the 32-bit range
// saturate). A file in which any number is written with a decimal point or
// an exponent holds the sample values themselves, every line of it (its
// integers too: a sine written as text has its 1, 0 and -1): 0.5 is 0.5. A
// value too large for a sample is refused with its line number (counted
// from the file's first byte, blank lines and the skipped header
// included); one too small for a sample reads 0, and one that rounds to the
// largest sample ("3.4028235e38", as the largest float prints to 8 digits)
// is that sample.
//
// Integer binary files hold 8-bit unsigned (offset binary) or 16-bit signed
// samples in either byte order.
//
// Both readers answer loaded (kReaderLoaded) or failed (kReaderEndOpen),
// never kReaderNotMine: the user asked for this reading. The ASCII reader
// says why it failed (after a beep). The integer binary reader fails
// without a word: the document then tries the ASCII reader on the same
// file, and every cause the binary reader can meet (an empty file, a header
// that leaves nothing, a rate that is not positive, no memory) is one the
// ASCII reader meets and reports too.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/DocumentFormats.h"
#include "core/DocumentSettings.h"
#include "platform/File.h"

namespace vocomet {

class COrielDoc;

inline constexpr const char* kAsciiChannelName = "ascii file";
inline constexpr const char* kIntegerBinaryChannelName = "int_binary file";
inline constexpr const char* kNotPureAsciiMessage =
    "The file is not a pure ascii file. Make sure that this file does not contain and header and does not have "
    "any formatting.";
inline constexpr const char* kZeroLengthMessage = "The file has zero length.";
// Lines longer than this many characters mark a file that is not one
// number per line.
inline constexpr std::size_t kMaxAsciiLineLength = 256;

// Why the answers cannot describe any file: empty when they can (a header
// size of 0 or more, a sample rate within the loadable rates).
std::string CheckGenericAnswers(const GenericFileAnswers& answers);
// The same, and the header must leave something of a file of fileLength
// bytes: it must be smaller than the file.
std::string CheckGenericLayout(const GenericFileAnswers& answers, std::int64_t fileLength);

// The number one line of an ASCII file holds.
struct AsciiNumber {
    // A number beyond the range of a double is an infinity of its sign;
    // one too small for a double is 0.
    double value = 0;
    // Written with a decimal point or an exponent.
    bool decimal = false;
};

// The number a line starts with (see above): 0 when it starts with none.
AsciiNumber AsciiLineNumber(std::string_view line);

// What the user is told when line (1-based) holds, in a file of sample
// values, a number no sample can take.
std::string AsciiBeyondSampleMessage(std::int64_t line);

// Splits text, given in pieces, into the lines of an ASCII file (see above).
class AsciiLineScanner {
public:
    // Calls onLine(std::string_view text, std::int64_t lineNumber) for each
    // complete non-blank line in the piece; lines count from 1, blank ones
    // too. False when a line grew longer than kMaxAsciiLineLength (the
    // scanner is then done).
    template <typename OnLine>
    bool Feed(const char* text, std::size_t n, OnLine&& onLine) {
        for (std::size_t i = 0; i < n; ++i) {
            const char c = text[i];
            if (c == '\n' && m_afterCr) {  // the LF of a CR LF
                m_afterCr = false;
                continue;
            }
            m_afterCr = c == '\r';
            if (c == '\r' || c == '\n') {
                EndLine(onLine);
            } else {
                if (m_line.size() >= kMaxAsciiLineLength)
                    return false;
                m_line.push_back(c);
            }
        }
        return true;
    }
    // Text that is no part of any line (a header the user said to skip):
    // only its line endings count, so that the lines after it have the
    // numbers an editor shows them with.
    void Skip(const char* text, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            const char c = text[i];
            if (c == '\n' && m_afterCr) {
                m_afterCr = false;
                continue;
            }
            m_afterCr = c == '\r';
            if (c == '\r' || c == '\n')
                ++m_lineNumber;
        }
    }
    // Ends the text: a last line without an ending is a line too.
    template <typename OnLine>
    void Finish(OnLine&& onLine) {
        EndLine(onLine);
        m_afterCr = false;
    }

private:
    template <typename OnLine>
    void EndLine(OnLine& onLine) {
        if (m_line.find_first_not_of(" \t\v\f") != std::string::npos)
            onLine(std::string_view(m_line), m_lineNumber);
        m_line.clear();
        ++m_lineNumber;
    }

    std::string m_line;
    std::int64_t m_lineNumber = 1;
    bool m_afterCr = false;
};

// The document's generic readers (see above and DocumentFormats.h). They
// read with the document's settings.genericAnswers.
int ReadAsciiFile(COrielDoc& document, platform::File& file, LoadTarget& target);
int ReadIntegerBinaryFile(COrielDoc& document, platform::File& file, LoadTarget& target);

// Puts both readers into their slots.
void RegisterGenericReaders(DocumentFormats& formats);

}  // namespace vocomet
