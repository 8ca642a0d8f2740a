#pragma once
// NIST SPHERE files: "NIST_1A", the header length, a text header of
// "key -type value" lines up to "end_head", then frames of one sample per
// channel. The document loads every channel of uncompressed files: 16-bit
// pcm in either byte order, 8-bit pcm (signed bytes) and 8-bit mu-law.
//
// Recordings of up to 300 s are read into memory; longer ones are converted
// into a scratch file of interleaved 32-bit float frames in the temp folder,
// which becomes the recording's data file.

#include "core/DocumentFormats.h"
#include "platform/File.h"

namespace vocomet {

class COrielDoc;

// The document's NIST SPHERE reader (see DocumentFormats.h for the
// results). kReaderNotMine, saying nothing, for a file that does not begin
// with the "NIST_1A" magic. A file that does is SPHERE: one the document
// cannot load (too short for a header and samples, a header length that is
// no number, under 16 or over 5120 bytes or beyond the file, no or too many
// channels, a rate outside the loadable rates, another coding
// or sample size, 16-bit samples without their byte order, not one whole
// frame after the header) is refused with its reason. A file whose samples
// end before the header's sample count gives the whole frames it holds.
// kReaderEndOpen when the user aborts a long load.
int ReadNistSphereFile(COrielDoc& document, platform::File& file, LoadTarget& target);

// Puts the reader into its slot of the reader order.
void RegisterNistSphereReader(DocumentFormats& formats);

}  // namespace vocomet
