/*
 * Tests the writers that turn a document back into native and WAV files. Each test writes a
 * fixture file, opens it into the fixture's shared document and saves it through SaveDocumentAs or
 * one of the On-commands. It then opens the result in a fresh document and checks the bytes,
 * samples, labels, durations, rates and the messages recorded by the scripted prompts. Most tests
 * loop over the layouts in kWritten, and because the document, prompts and directory are shared,
 * each step clears or replaces the prompts before the save it checks. Reopen fails a test if
 * opening shows any message, so every file written must load without a word.
 */
#include "core/NativeWriters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/ApplicationState.h"
#include "core/COrielDoc.h"
#include "core/DocumentEdits.h"
#include "core/NativeFormat.h"
#include "platform/ByteCodec.h"
#include "platform/File.h"
#include "support/DocumentFixture.h"
#include "support/NativeFixtureWriter.h"
#include "support/ScriptedPrompts.h"
#include "support/TestPaths.h"

namespace vocomet {
namespace {

namespace fs = std::filesystem;
using test::FixtureChannel;
using test::FixtureFile;
using test::FixtureLabel;
using test::FixtureLayout;

// Builds a label whose geometry, colour and font fields all differ from a default label, so a
// round trip shows any field the writer drops; only the time and text vary between calls.
FixtureLabel Label(double time, const std::string& text) {
    FixtureLabel l;
    l.time = time;
    l.relativeHeight = 0.375;
    l.anchoring = 2;
    l.markerLine = 1;
    l.rect = {60, 12, 110, 30};
    l.red = 0x10;
    l.green = 0x20;
    l.blue = 0xF0;
    l.fontInts = {-15, 3, 0, 0, 700};
    l.fontBytes = {1, 0, 1, 0, 0, 0, 0, 0};
    l.faceName = "Courier New";
    l.text = text;
    return l;
}

// Three channels with everything a native file keeps set to values that
// survive a load unchanged, so a save gives the same bytes back.
FixtureFile ThreeChannels(FixtureLayout layout, int count = 300, double rate = 22050.0) {
    FixtureFile f;
    f.layout = layout;
    // EGG gets non-default calibration, reference, scale, strip and reserved values below, so the
    // byte-for-byte test fails if any of them is not written back as read.
    FixtureChannel egg = test::RampChannel("EGG", rate, count, -0.5f, 0.001f);
    egg.calA = 0.5;
    egg.calB = -1.25;
    egg.calC = 2.0;
    egg.calD = 3.5;
    egg.reference = 0.125;
    egg.unit = "mV";
    egg.gain = 7;
    egg.filterRate = 4000;
    egg.scaleMode = 2;
    egg.stripHeight = 140;
    egg.timeReference = 1;
    egg.drawReference = 0;
    egg.reserved = {7, 8, 9};
    egg.bits = 24;
    // The second label's text ends in the single byte 0xE9; the edit test reads it back unchanged,
    // so label text must pass through as bytes.
    egg.labels = {Label(3.0, "open"), Label(9.5, "closed \xE9")};
    FixtureChannel audio = test::RampChannel("Audio", rate, count, 0.25f, -0.0005f);
    audio.audioFlag = 1;
    audio.gain = 5;
    audio.unit = "Pa";
    audio.labels = {Label(1.0, "a")};
    // Flow keeps default calibration and has no labels, so each save also covers a channel with an
    // empty label list.
    FixtureChannel flow = test::RampChannel("Flow", rate, count, 0.0f, 0.002f);
    flow.unit = "l/s";
    f.channels = {egg, audio, flow};
    return f;
}

// Maps a fixture layout to the type code the document reports after loading it, which is also the
// code passed to SaveDocumentAs to write that layout again. The tests call it only with layouts
// from kWritten or the two named cases; any other layout falls to kFileTypeNativeByChannel.
int CodeOf(FixtureLayout l) {
    switch (l) {
    case FixtureLayout::Usb2Float: return kFileTypeUsb2Float;
    case FixtureLayout::KovPcFloat24: return kFileTypeNativeFloat24;
    default: return kFileTypeNativeByChannel;
    }
}

// The three layouts the writers produce: tests that loop over this array run once per layout. The
// Macintosh layout loads but is not written; DispatchWithoutAWriterWritesNothing checks that its
// code writes nothing.
constexpr FixtureLayout kWritten[] = {FixtureLayout::KovPcFloat24, FixtureLayout::Usb2Float, FixtureLayout::KovPcFloat};

class NativeWritersTest : public test::DocumentTest {
protected:
    // Writes the fixture under the test directory and opens it into the shared document, returning
    // the path. A failed open is recorded but the test goes on. Calls with the default name
    // overwrite the same file, so each Load starts from the fixture again.
    std::string Load(const FixtureFile& f, const std::string& name = "in.vcm") {
        const std::string path = PathIn(name);
        test::WriteNativeFixture(path, f);
        EXPECT_TRUE(doc->OnOpenDocument(path));
        return path;
    }

    // Every file written opens as written: without a word about it.
    std::unique_ptr<COrielDoc> Reopen(const std::string& path) {
        // The new document shares the app and the prompts recorder, so any message shown while
        // opening lands where the count below can see it.
        auto back = std::make_unique<COrielDoc>(app, prompts);
        // Counting instead of clearing leaves earlier messages in place for checks that run after
        // the reopen.
        const std::size_t shown = prompts.messages.size();
        EXPECT_TRUE(back->OnOpenDocument(path));
        EXPECT_EQ(prompts.messages.size(), shown) << prompts.LastMessage();
        return back;
    }

    // Selects as the mouse does, by times of each channel's own samples:
    // from sample `start` for `span` samples.
    static void SelectSpan(COrielDoc& d, double start, double span) {
        for (int c = 0; c < d.GetChannelCount(); ++c) {
            CChannels& ch = d.Channel(c);
            // Milliseconds per sample come from the channel's stated duration, not its rate. For
            // example, 300 samples stated as 300 ms give 1 ms, so start 100.25 and span 6.869 set
            // the anchor at 100.25 ms and the cursor at 107.119 ms. Turning these fractional times
            // into whole samples is left to the document.
            const double msPerSample = ch.duration / ch.sampleCount;
            ch.SetAnchorTime(start * msPerSample);
            ch.SetCursorTime((start + span) * msPerSample);
            // Runs after both times are set, so the selection is derived from the final anchor and
            // cursor.
            ch.UpdateSelection();
        }
    }

    // Save Selection As into a native file, then the file opened.
    std::unique_ptr<COrielDoc> SaveSelectionAndReopen(COrielDoc& from, const std::string& name) {
        // Scripts the file chooser's answers (path, then native filter) in the order the save asks
        // for them. Clearing the messages first means the check below sees only what this save
        // showed.
        const std::string out = PathIn(name);
        prompts.paths.push_back(out);
        prompts.saveFilters.push_back(kNativeFilter);
        prompts.messages.clear();
        from.OnFileSaveSelectionAs();
        EXPECT_TRUE(prompts.messages.empty()) << prompts.LastMessage();
        return Reopen(out);
    }

    // Sets each channel's selection directly, from sample first up to sample last, with times at
    // the given rate, without going through the anchor and cursor. For example, 441 and 451 at 100
    // Hz give 4410 ms to 4510 ms. The selection length fields that SelectMs fills are left
    // untouched.
    void SelectAll(int first, int last, double rate) {
        for (int c = 0; c < doc->GetChannelCount(); ++c) {
            CChannels& ch = doc->Channel(c);
            ch.selStartSample = first;
            ch.selEndSample = last;
            ch.selStartTime = first * 1000.0 / rate;
            ch.selEndTime = last * 1000.0 / rate;
        }
    }
};

// The fixture's fields are chosen to survive a load unchanged, so writing it back in its own type
// must rebuild exactly the bytes the fixture writer made.
TEST_F(NativeWritersTest, ALoadedFileIsWrittenBackByteForByte) {
    for (FixtureLayout layout : kWritten) {
        SCOPED_TRACE(test::FixtureTypeString(layout));
        const FixtureFile f = ThreeChannels(layout);
        Load(f);
        ASSERT_EQ(doc->GetFileTypeCode(), CodeOf(layout));
        const std::string out = PathIn("out.vcm");
        // The flag is set so the test can show that SaveDocumentAs alone leaves it set; clearing
        // it is the command's job, as the message on the last check says.
        doc->SetModifiedFlag(true);
        // The third argument is false for a whole-document save; SaveDocumentAs returns 1 when it
        // has written the file.
        ASSERT_EQ(doc->SaveDocumentAs(out, doc->GetFileTypeCode(), false), 1);
        EXPECT_EQ(test::ReadAll(out), test::BuildNativeFixture(f));
        EXPECT_TRUE(prompts.messages.empty());
        EXPECT_TRUE(doc->IsModified()) << "a write through the dispatch leaves the flag to the command";
    }
}

// Changes a field of each kind, a sample and the label list, then checks that every change and
// every untouched value survives a save and reopen in each layout.
TEST_F(NativeWritersTest, AnEditedDocumentReadsBackEqualWithLabelsCalibrationAndUnits) {
    for (FixtureLayout layout : kWritten) {
        SCOPED_TRACE(test::FixtureTypeString(layout));
        Load(ThreeChannels(layout));
        CChannels& egg = doc->Channel(0);
        egg.calA = -0.75;
        egg.unit = "kPa";
        egg.name = std::string(70, 'n');  // longer than its field: cut to 63 bytes
        egg.gain = 12.9;                  // stored as a whole number
        egg.samples[5] = 0.875f;
        // A label left at defaults except text, time, colour and a marker line of -1 is compared
        // whole with operator== after the reopen, so every default field must survive too.
        LABEL extra;
        extra.SetText("new");
        extra.time = 4.0;
        extra.colour = platform::Rgb(1, 2, 3);
        extra.markerLine = -1;
        egg.AppendLabel(extra);
        const std::string out = PathIn("edited.vcm");
        ASSERT_EQ(doc->SaveDocumentAs(out, CodeOf(layout), false), 1);
        auto back = Reopen(out);
        ASSERT_EQ(back->GetChannelCount(), 3);
        const CChannels& b = back->Channel(0);
        EXPECT_EQ(b.calA, -0.75);
        EXPECT_EQ(b.calD, 3.5);
        EXPECT_EQ(b.unit, "kPa");
        EXPECT_EQ(b.name, std::string(63, 'n'));
        EXPECT_EQ(b.gain, 12.0);
        EXPECT_EQ(b.reference, 0.125);
        EXPECT_EQ(back->Channel(1).unit, "Pa");
        // The two fixture labels plus the appended one. AppendLabel puts it last at index 2 even
        // though its time, 4.0, lies between the fixture labels at 3.0 and 9.5.
        ASSERT_EQ(b.labelCount, 3);
        LABEL l;
        b.GetLabel(2, l);
        EXPECT_EQ(l, extra);
        // Index 1 is the fixture's second label, whose non-ASCII byte must read back unchanged.
        b.GetLabel(1, l);
        EXPECT_EQ(l.Text(), "closed \xE9");
        // Every sample of every channel, including the edited samples[5] of EGG, must read back
        // equal.
        for (int c = 0; c < 3; ++c)
            for (std::size_t k = 0; k < 300; ++k)
                ASSERT_EQ(back->Channel(c).samples[k], doc->Channel(c).samples[k]) << c << " " << k;
    }
}

TEST_F(NativeWritersTest, HiddenChannelsAreLeftOutOfHeadersAndFrames) {
    for (FixtureLayout layout : kWritten) {
        SCOPED_TRACE(test::FixtureTypeString(layout));
        Load(ThreeChannels(layout));
        // Hides Audio. The reopened file must hold two channels, EGG and Flow, with Flow's name,
        // unit and samples taken from source channel 2.
        doc->Channel(1).show = 0;
        const std::string out = PathIn("hidden.vcm");
        ASSERT_EQ(doc->SaveDocumentAs(out, CodeOf(layout), false), 1);
        auto back = Reopen(out);
        ASSERT_EQ(back->GetChannelCount(), 2);
        EXPECT_EQ(back->Channel(0).name, "EGG");
        EXPECT_EQ(back->Channel(1).name, "Flow");
        EXPECT_EQ(back->Channel(1).unit, "l/s");
        for (std::size_t k = 0; k < 300; ++k) {
            ASSERT_EQ(back->Channel(0).samples[k], doc->Channel(0).samples[k]);
            ASSERT_EQ(back->Channel(1).samples[k], doc->Channel(2).samples[k]);
        }
    }
}

TEST_F(NativeWritersTest, ASelectionSaveWritesTheSpanAndTheLabelsInsideIt) {
    // At 1000 Hz, sample indices and milliseconds are the same numbers, so a selection of samples
    // 100 to 150 covers 100 ms to 150 ms.
    const double rate = 1000.0;  // one sample per ms
    for (FixtureLayout layout : kWritten) {
        SCOPED_TRACE(test::FixtureTypeString(layout));
        FixtureFile f = ThreeChannels(layout, 300, rate);
        // Labels at the start, at the end, just past the end and before.
        f.channels[0].labels = {Label(99.0, "before"), Label(100.0, "start"), Label(150.0, "end"),
                                Label(150.001, "after")};
        Load(f);
        // Labels at exactly 100 and 150 ms fall inside the selection, so both ends count. The
        // labels at 99 and 150.001 ms fall outside.
        SelectAll(100, 150, rate);
        doc->SetModifiedFlag(true);
        const std::string out = PathIn("sel.vcm");
        ASSERT_EQ(doc->SaveDocumentAs(out, CodeOf(layout), true), 1);
        // A selection save writes another file, so the document's modified flag must stay set.
        EXPECT_TRUE(doc->IsModified());
        auto back = Reopen(out);
        ASSERT_EQ(back->GetChannelCount(), 3);
        const CChannels& b = back->Channel(0);
        // 150 - 100 gives 50 samples, lasting 50 ms at 1 ms each.
        EXPECT_EQ(b.sampleCount, 50.0);
        EXPECT_EQ(b.duration, 50.0);
        ASSERT_EQ(b.labelCount, 2);
        LABEL l;
        b.GetLabel(0, l);
        // Kept labels are moved by the selection's start: 100 ms becomes 0 and 150 ms becomes 50.
        EXPECT_EQ(l.Text(), "start");
        EXPECT_EQ(l.time, 0.0);
        b.GetLabel(1, l);
        EXPECT_EQ(l.Text(), "end");
        EXPECT_EQ(l.time, 50.0);
        // The reopened sample k of each channel is source sample 100 + k.
        for (int c = 0; c < 3; ++c)
            for (std::size_t k = 0; k < 50; ++k)
                ASSERT_EQ(back->Channel(c).samples[k], doc->Channel(c).samples[100 + k]) << c << " " << k;
    }
}

// A saved selection states what its whole samples last at the time per
// sample of the file it is cut from, so the files of a chain of selections,
// each cut from the last one reopened, keep one time per sample however
// long the chain and however the first file stated its duration.
TEST_F(NativeWritersTest, ChainsOfSelectionSavesReopen) {
    const double rate = 1000.0;
    struct Chain {
        const char* name;
        std::vector<double> spans;  // samples of the file each is cut from
    };
    // Spans 40.999, 39.999 ... 0.999, 41 in all. The first cut takes 40 whole samples, each later
    // cut takes one fewer from the file before it, and the last takes none.
    std::vector<double> hairShort;  // all but a hair, forty times over
    for (int c = 40; c >= 0; --c)
        hairShort.push_back(c + 0.999);
    // Each span is in samples of the file it cuts. For example, {10.99, 0.995} keeps 10 samples
    // and then none, {10.99, 10.0, 10.0} keeps the same 10 twice more, and {10.99, 0.0} ends in an
    // empty file that must still reopen.
    const Chain chains[] = {
        {"under a sample of 10.99 ms", {10.99, 0.995}},
        {"under two samples of 10.99 ms", {10.99, 1.985}},
        {"down to no sample", {10.99, 1.985, 0.99}},
        {"each just under one more", {3.99, 2.99, 1.99, 0.99}},
        {"nothing of a selection", {10.99, 0.0}},
        {"all of a selection", {10.99, 10.0, 10.0}},
        {"all but a hair", hairShort},
    };
    // What the first file states its 1000 samples last, in sample periods.
    for (double stated : {1000.0, 2000.0, 500.0}) {
        for (FixtureLayout layout : kWritten) {
            for (const Chain& chain : chains) {
                SCOPED_TRACE(std::string(test::FixtureTypeString(layout)) + ", " + chain.name + ", stating " +
                             std::to_string(stated) + " periods");
                // 1000 samples at 1000 Hz, whose stated duration is then overwritten. With stated
                // 2000, each sample lasts 2 ms; with stated 500, each lasts 0.5 ms.
                FixtureFile f = ThreeChannels(layout, 1000, rate);
                for (FixtureChannel& c : f.channels)
                    c.duration = stated;
                Load(f);
                const double msPerSample = stated / 1000.0;
                // Each reopened document is kept alive in saved because from points into it for
                // the next cut.
                std::vector<std::unique_ptr<COrielDoc>> saved;
                COrielDoc* from = doc.get();
                for (std::size_t step = 0; step < chain.spans.size(); ++step) {
                    SCOPED_TRACE(step);
                    // The first cut starts inside the recording.
                    const double start = step == 0 ? 100.25 : 0.0;
                    // The first cut starts a quarter sample into sample 100; later cuts start at 0
                    // of the file just reopened.
                    SelectSpan(*from, start, chain.spans[step]);
                    const std::string out = PathIn("step " + std::to_string(step) + ".vcm");
                    ASSERT_EQ(from->SaveDocumentAs(out, CodeOf(layout), true), 1);
                    saved.push_back(Reopen(out));
                    const COrielDoc& back = *saved.back();
                    ASSERT_EQ(back.GetChannelCount(), 3) << prompts.LastMessage();
                    // Expected whole samples are floor(span). For example, 10.99 at stated 2000
                    // gives 10 samples lasting 10 * 2 = 20 ms, which is the one time per sample
                    // the chain must keep.
                    const double count = std::floor(chain.spans[step]);
                    EXPECT_EQ(back.Channel(0).sampleCount, count);
                    EXPECT_DOUBLE_EQ(back.Channel(0).duration, count * msPerSample);
                    // An empty file has no first sample to compare. Otherwise the file's first
                    // sample is the source sample at floor(start): 100 on the first step, 0 after.
                    if (count > 0) {
                        EXPECT_EQ(back.Channel(2).samples[0],
                                  from->Channel(2).samples[static_cast<std::size_t>(std::floor(start))]);
                    }
                    from = saved.back().get();
                }
            }
        }
    }
}

// A file that states a duration of its own, not what its samples last at
// their rate: a selection of a saved selection of it reopens, and so does
// the document saved whole.
TEST_F(NativeWritersTest, SelectionsOfSavedSelectionsReopenWhateverDurationTheFirstFileStates) {
    const double rate = 22050.0;
    // 2000 samples at 22050 Hz last 2000 * 1000 / 22050, about 90.7 ms. The stated values are
    // about twice that, exactly that, half and double, so the file's duration does not follow from
    // its rate.
    const double lasting = 2000 * 1000.0 / rate;  // 90.7 ms
    for (FixtureLayout layout : kWritten) {
        for (double stated : {181.4, lasting, 0.5 * lasting, 2.0 * lasting}) {
            SCOPED_TRACE(std::string(test::FixtureTypeString(layout)) + ", stating " + std::to_string(stated) +
                         " ms");
            FixtureFile f;
            f.layout = layout;
            f.channels = {test::RampChannel("a", rate, 2000, 0.0f, 0.001f),
                          test::RampChannel("b", rate, 2000, 1.0f, -0.001f)};
            for (FixtureChannel& c : f.channels)
                c.duration = stated;
            Load(f);
            // For example, stated 181.4 ms over 2000 samples gives 0.0907 ms per sample, which
            // each saved selection must keep.
            const double msPerSample = stated / 2000.0;
            COrielDoc* from = doc.get();
            std::vector<std::unique_ptr<COrielDoc>> saved;
            const struct {
                double start, span;
            } cuts[] = {{10.5, 1000.99}, {0.25, 999.99}, {3.0, 500.5}, {0.0, 1.99}};
            for (const auto& cut : cuts) {
                SCOPED_TRACE(cut.span);
                SelectSpan(*from, cut.start, cut.span);
                // Read after SelectSpan, so the index is the start the document settled on. The
                // saved file's first sample must equal it.
                const float firstSample =
                    from->Channel(1).samples[static_cast<std::size_t>(from->Channel(1).selStartSample)];
                saved.push_back(SaveSelectionAndReopen(*from, "sel " + std::to_string(saved.size()) + ".vcm"));
                const COrielDoc& back = *saved.back();
                ASSERT_EQ(back.GetChannelCount(), 2) << prompts.LastMessage();
                const double count = std::floor(cut.span);
                EXPECT_EQ(back.Channel(1).sampleCount, count);
                EXPECT_DOUBLE_EQ(back.Channel(1).duration, count * msPerSample);
                EXPECT_EQ(back.Channel(1).samples[0], firstSample);
                from = saved.back().get();
            }
            // Save As of the last one, reopened.
            const std::string whole = PathIn("whole.vcm");
            prompts.paths.push_back(whole);
            prompts.saveFilters.push_back(kNativeFilter);
            from->OnFileSaveAs();
            auto back = Reopen(whole);
            ASSERT_EQ(back->GetChannelCount(), 2) << prompts.LastMessage();
            // The whole save must keep the stated duration as it is, not recompute it from the
            // rate.
            EXPECT_EQ(back->Channel(0).duration, from->Channel(0).duration);
            EXPECT_EQ(back->Channel(0).samples[1], from->Channel(0).samples[1]);
        }
    }
}

// A saved selection of a recording whose duration is what its samples last
// at their rate keeps its samples at that rate: the view places each of
// them where its rate puts it.
TEST_F(NativeWritersTest, ASavedSelectionPlacesItsSamplesAtItsRate) {
    const double rate = 1000.0;
    for (FixtureLayout layout : kWritten) {
        SCOPED_TRACE(test::FixtureTypeString(layout));
        Load(ThreeChannels(layout, 300, rate));
        // At 1 ms per sample, start 100.25 and span 6.869 select 6 whole samples, indices 100 to
        // 105.
        SelectSpan(*doc, 100.25, 6.869);
        auto back = SaveSelectionAndReopen(*doc, "six.vcm");
        ASSERT_EQ(back->GetChannelCount(), 3) << prompts.LastMessage();
        for (int c = 0; c < 3; ++c) {
            SCOPED_TRACE(c);
            CChannels& ch = back->Channel(c);
            ASSERT_EQ(ch.sampleCount, 6.0);
            EXPECT_EQ(ch.rate, rate);
            // A strip a pixel per sample wide, showing the whole channel.
            ch.strip = {0, 0, 6, 100};
            ch.shownStart = 0.0;
            ch.shownEnd = 6.0;
            EXPECT_DOUBLE_EQ(ch.PixelToTime(5.0), 5.0) << "the last sample";
            EXPECT_DOUBLE_EQ(ch.duration, 6.0);
        }
    }
}

TEST_F(NativeWritersTest, FileBackedRecordingsAreCopiedFromTheirDataFile) {
    // Five minutes at 100 Hz: the reader keeps it in a scratch file.
    const double rate = 100.0;
    {
        const FixtureLayout layout = FixtureLayout::KovPcFloat24;
        const FixtureFile f = ThreeChannels(layout, 30000, rate);
        Load(f, "long.vcm");
        ASSERT_TRUE(doc->Channel(0).IsFileBacked());
        std::vector<std::string> texts;
        // The factory's recorder collects each progress text. Its second argument is false here;
        // the cancel step below passes true.
        doc->SetProgressFactory([&texts] { return std::make_unique<test::RecordingProgress>(texts, false); });

        const std::string whole = PathIn("whole.vcm");
        ASSERT_EQ(doc->SaveDocumentAs(whole, CodeOf(layout), false), 1);
        // A file-backed whole save must still give the fixture's exact bytes.
        EXPECT_EQ(test::ReadAll(whole), test::BuildNativeFixture(f));
        EXPECT_EQ(texts.back(), "Saving: whole.vcm");

        // A selection starting at sample 441 copies frames 441 onward.
        SelectAll(441, 451, rate);
        const std::string sel = PathIn("sel.vcm");
        ASSERT_EQ(doc->SaveDocumentAs(sel, CodeOf(layout), true), 1);
        auto back = Reopen(sel);
        ASSERT_EQ(back->Channel(0).sampleCount, 10.0);
        // The selection covers indices 441 to 450. The first sample is source 441 and the tenth,
        // samples[9], is source 450.
        EXPECT_EQ(back->Channel(0).samples[0], f.channels[0].floats[441]);
        EXPECT_EQ(back->Channel(2).samples[9], f.channels[2].floats[450]);

        // Hidden channels are picked out of the source frames.
        doc->Channel(0).show = 0;
        const std::string hidden = PathIn("hidden.vcm");
        ASSERT_EQ(doc->SaveDocumentAs(hidden, CodeOf(layout), false), 1);
        back = Reopen(hidden);
        ASSERT_EQ(back->GetChannelCount(), 2);
        float v = 0;
        ASSERT_TRUE(back->Channel(1).ReadSample(29999, v));
        EXPECT_EQ(v, f.channels[2].floats[29999]);
        // Restores the channel so the cancelled save below covers all three channels.
        doc->Channel(0).show = 1;

        // Cancelling the copy leaves the target as it was and no scratch file.
        doc->SetProgressFactory([&texts] { return std::make_unique<test::RecordingProgress>(texts, true); });
        // Counts directory entries so the check after the cancelled save can show no file was left
        // behind.
        const auto before = std::distance(fs::directory_iterator(dir), fs::directory_iterator());
        // A cancelled save returns 0; whole.vcm must still hold the bytes of the earlier
        // successful save.
        EXPECT_EQ(doc->SaveDocumentAs(whole, CodeOf(layout), false), 0);
        EXPECT_EQ(test::ReadAll(whole), test::BuildNativeFixture(f));
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), before);
        EXPECT_TRUE(prompts.messages.empty());
    }
}

TEST_F(NativeWritersTest, FramesCopiedAsTheyAreGiveTheBytesOfTheSameRecordingInMemory) {
    // Frames the system copies from the data file, then what it cannot:
    // frames past a channel's end are 0; a data file cut short under its
    // channels fails the save.
    struct Case {
        const char* name;
        double channel1Count;   // 0: as loaded
        std::int64_t cutFrame;  // -1: the data file stays whole; else cut inside this frame
        bool selection;
    };
    const Case cases[] = {
        {"whole", 0, -1, false},
        {"selection", 0, -1, true},
        {"a channel ends early", 29000.5, -1, false},
        {"the data file is cut inside a frame", 0, 29500, false},
    };
    const double rate = 100.0;
    // Built once. Load rewrites long.vcm and reopens it for each case, so a case's edits to the
    // document do not carry into the next one.
    const FixtureFile f = ThreeChannels(FixtureLayout::KovPcFloat24, 30000, rate);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string loaded = Load(f, "long.vcm");
        ASSERT_TRUE(doc->Channel(0).IsFileBacked());
        // Shortens channel 1 in the document only, so frames from 29000 on must give 0 for it in
        // both the file-copied and the in-memory save.
        if (c.channel1Count > 0)
            doc->Channel(1).sampleCount = c.channel1Count;
        if (c.cutFrame >= 0)
            doc->GetDataFile()->SetLength(c.cutFrame * 3 * 4 + 6);
        if (c.selection)
            SelectAll(441, 29990, rate);
        const std::string fromFile = PathIn("from_file.vcm");
        if (c.cutFrame >= 0) {
            // The cut case is last in the array, so this reads the file the preceding case wrote.
            // A failed save must leave it byte for byte as it was.
            const std::string before = test::ReadAll(fromFile);  // the last case's
            prompts.messages.clear();
            // The save fails with 0 and shows exactly one message. That message names the scratch
            // file, the loaded file and the frames left.
            EXPECT_EQ(doc->SaveDocumentAs(fromFile, kFileTypeNativeFloat24, c.selection), 0);
            ASSERT_EQ(prompts.messages.size(), 1u);
            EXPECT_NE(prompts.LastMessage().find("The scratch copy \"" + doc->GetDataFilePath() + "\" of \"" + loaded +
                                                 "\" was cut short by another program: " +
                                                 std::to_string(c.cutFrame) + " of 30000 frames remain"),
                      std::string::npos)
                << prompts.LastMessage();
            EXPECT_TRUE(test::ReadAll(fromFile) == before);
            prompts.messages.clear();
            continue;
        }
        ASSERT_EQ(doc->SaveDocumentAs(fromFile, kFileTypeNativeFloat24, c.selection), 1);

        // The same samples held in memory.
        for (int ch = 0; ch < 3; ++ch) {
            CChannels& channel = doc->Channel(ch);
            const auto n = static_cast<std::size_t>(channel.ReadableCount());
            platform::FloatBlock block = platform::FloatBlock::Allocate(n);
            for (std::size_t k = 0; k < n; ++k)
                channel.ReadSample(static_cast<std::int64_t>(k), block[k]);  // 0 where the file ends
            channel.samples = std::move(block);
        }
        const std::string fromMemory = PathIn("from_memory.vcm");
        ASSERT_EQ(doc->SaveDocumentAs(fromMemory, kFileTypeNativeFloat24, c.selection), 1);
        const std::string written = test::ReadAll(fromFile);
        EXPECT_TRUE(written == test::ReadAll(fromMemory));
        // Only the untouched whole case must also equal the fixture's bytes; the other cases
        // change what is written.
        if (c.channel1Count == 0 && c.cutFrame < 0 && !c.selection) {
            EXPECT_TRUE(written == test::BuildNativeFixture(f));
        }
    }
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(NativeWritersTest, FilesThatCouldNotBeReadBackAreNotWritten) {
    struct Case {
        const char* name;
        int channels;
        int shown;
        const char* message;
    };
    // Zero shown channels, and twenty shown, are both refused. Each gives its own message once and
    // no file, in every layout.
    for (const Case& c : {Case{"nothing shown", 2, 0, kNothingShownMessage},
                          Case{"twenty shown", 20, 20, kTooManyShownMessage}}) {
        for (FixtureLayout layout : kWritten) {
            SCOPED_TRACE(std::string(c.name) + " " + test::FixtureTypeString(layout));
            prompts.messages.clear();
            // The shared document here is not loaded from a fixture; SetChannelCount gives it the
            // channels whose show flags are set below.
            doc->SetChannelCount(c.channels);
            for (int i = 0; i < c.channels; ++i)
                doc->Channel(i).show = i < c.shown ? 1 : 0;
            const std::string out = PathIn("refused.vcm");
            EXPECT_EQ(doc->SaveDocumentAs(out, CodeOf(layout), false), 0);
            // A refused save must not create the target, not even an empty one.
            EXPECT_FALSE(platform::PathExists(out));
            ASSERT_EQ(prompts.messages.size(), 1u);
            EXPECT_EQ(prompts.messages[0].text, c.message);
        }
    }
}

TEST_F(NativeWritersTest, InterleavedFramesPadAShortChannelSoTheFileReadsBack) {
    // A per-channel file whose channels differ in length, saved as frames.
    FixtureFile f = ThreeChannels(FixtureLayout::KovPcFloat);
    // Channel 1 keeps 120 of 300 samples. Frames must still run 300 long, with channel 1 padded
    // from index 120 on.
    f.channels[1].floats.resize(120);
    Load(f);
    const std::string out = PathIn("frames.vcm");
    // The file loads per channel and is saved as kFileTypeNativeFloat24, which is written as
    // frames.
    ASSERT_EQ(doc->SaveDocumentAs(out, kFileTypeNativeFloat24, false), 1);
    auto back = Reopen(out);
    ASSERT_EQ(back->Channel(1).sampleCount, 300.0);
    EXPECT_EQ(back->Channel(1).samples[119], f.channels[1].floats[119]);
    EXPECT_EQ(back->Channel(1).samples[120], 0.0f);
    EXPECT_EQ(back->Channel(2).samples[299], f.channels[2].floats[299]);
}

TEST_F(NativeWritersTest, ARecordingOfSeveralRatesIsSavedChannelByChannel) {
    // Frames hold one sample of every channel at one time: a recording
    // whose channels differ in rate (as a Macintosh file's may) goes to a
    // native file channel by channel, and reads back with its rates.
    FixtureFile f = ThreeChannels(FixtureLayout::KovMac);
    for (FixtureChannel& c : f.channels) {
        // This layout holds 16-bit samples. The floats are cleared so the shorts, k * 10, are the
        // channel's data.
        c.shorts.assign(c.floats.size(), 0);
        for (std::size_t k = 0; k < c.shorts.size(); ++k)
            c.shorts[k] = static_cast<std::int16_t>(k * 10);
        c.floats.clear();
    }
    // Channel 1 runs at 11025 Hz while the others keep ThreeChannels' 22050 Hz, so no single frame
    // rate fits all three.
    f.channels[1].rate = 11025.0;
    Load(f);
    ASSERT_EQ(doc->GetFileTypeCode(), kFileTypeNativeMac);
    const std::string out = PathIn("two rates.vcm");
    prompts.paths.push_back(out);
    prompts.saveFilters.push_back(kNativeFilter);
    doc->OnFileSaveAs();
    EXPECT_TRUE(prompts.messages.empty()) << prompts.LastMessage();
    // After Save As, the document takes the type of the file it wrote, which is the per-channel
    // native type.
    EXPECT_EQ(doc->GetFileTypeCode(), kFileTypeNativeByChannel);
    auto back = Reopen(out);
    ASSERT_EQ(back->GetChannelCount(), 3);
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(back->Channel(c).rate, doc->Channel(c).rate);
        EXPECT_EQ(back->Channel(c).sampleCount, 300.0);
        EXPECT_EQ(back->Channel(c).samples[299], doc->Channel(c).samples[299]);
    }
    EXPECT_EQ(back->Channel(1).rate, 11025.0);
}

TEST_F(NativeWritersTest, SaveAsKeepsEverySampleOfChannelsThatDifferInLength) {
    // One rate, three lengths: a native file holds each channel whole; a
    // WAV holds frames of the longest channel, the shorter ones padded with
    // silence.
    const std::size_t counts[] = {300, 500, 100};
    FixtureFile f = ThreeChannels(FixtureLayout::KovMac);
    for (std::size_t c = 0; c < 3; ++c) {
        // Sample k of channel c is 1 + 7k + 3000c, so a sample read from the wrong channel or
        // place cannot match.
        std::vector<std::int16_t>& s = f.channels[c].shorts;
        s.resize(counts[c]);
        for (std::size_t k = 0; k < s.size(); ++k)
            s[k] = static_cast<std::int16_t>(1 + k * 7 + c * 3000);
        f.channels[c].floats.clear();
    }
    // The native file keeps the three lengths. The WAV writes 500 frames, the longest channel, and
    // pads channels 0 and 2.
    const struct {
        const char* name;
        int code;
        std::size_t written[3];
    } saves[] = {
        {"lengths.vcm", kFileTypeNativeByChannel, {300, 500, 100}},
        {"lengths.wav", kFileTypeWave, {500, 500, 500}},
    };
    for (const auto& save : saves) {
        SCOPED_TRACE(save.name);
        Load(f);
        ASSERT_EQ(doc->GetFileTypeCode(), kFileTypeNativeMac);
        const std::string out = PathIn(save.name);
        // Only a path is scripted, no filter; the test expects the written type to follow the
        // name's extension.
        prompts.paths.push_back(out);
        doc->OnFileSaveAs();
        EXPECT_TRUE(prompts.messages.empty()) << prompts.LastMessage();
        EXPECT_EQ(doc->GetFileTypeCode(), save.code);
        auto back = Reopen(out);
        ASSERT_EQ(back->GetChannelCount(), 3);
        for (std::size_t c = 0; c < 3; ++c) {
            SCOPED_TRACE(c);
            const CChannels& was = doc->Channel(static_cast<int>(c));
            const CChannels& is = back->Channel(static_cast<int>(c));
            ASSERT_EQ(is.sampleCount, static_cast<double>(save.written[c]));
            // Duration is the written count at the source rate. For example, 500 frames at 22050
            // Hz is about 22.68 ms.
            EXPECT_DOUBLE_EQ(is.duration, save.written[c] * 1000.0 / was.rate);
            for (std::size_t k = 0; k < save.written[c]; ++k)
                ASSERT_EQ(is.samples[k], k < counts[c] ? was.samples[k] : 0.0f) << k;
        }
    }
}

// ---- channels that differ in length or rate ------------------------------------------------

// A Macintosh file, the layout that keeps each channel's own count and rate:
// sample k of channel c holds 1 + 7k + 3000c.
FixtureFile MacChannels(const std::vector<std::size_t>& counts, const std::vector<double>& rates) {
    // Windows-1252 bytes, as the files hold them.
    static const char* const names[] = {"EGG", "D\351bit", "Flow"};
    FixtureFile f;
    f.layout = FixtureLayout::KovMac;
    for (std::size_t c = 0; c < counts.size(); ++c) {
        // Built empty; the 16-bit samples are filled in below. The names array has three entries,
        // so at most three counts may be given.
        FixtureChannel ch = test::RampChannel(names[c], rates[c], 0, 0.0f, 0.0f);
        ch.shorts.resize(counts[c]);
        for (std::size_t k = 0; k < counts[c]; ++k)
            ch.shorts[k] = static_cast<std::int16_t>(1 + k * 7 + c * 3000);
        f.channels.push_back(ch);
    }
    return f;
}

// Sets each channel's selection to [fromMs, toMs) kept to its own samples,
// as the view sets it.
void SelectMs(COrielDoc& d, double fromMs, double toMs) {
    for (int c = 0; c < d.GetChannelCount(); ++c) {
        CChannels& ch = d.Channel(c);
        // Milliseconds are floored to whole samples at the channel's rate and clamped to its
        // count. For example, 300 samples at 1000 Hz with 250 to 500 ms give 250 to 300; with 400
        // to 500 ms they give 300 to 300, an empty selection.
        const double from = std::min(std::floor(fromMs * ch.rate / 1000.0), ch.sampleCount);
        const double to = std::min(std::floor(toMs * ch.rate / 1000.0), ch.sampleCount);
        ch.selStartSample = from;
        ch.selEndSample = to;
        ch.selStartTime = from * 1000.0 / ch.rate;
        ch.selEndTime = to * 1000.0 / ch.rate;
        ch.selLengthSamples = to - from;
        ch.selLengthTime = ch.selEndTime - ch.selStartTime;
    }
    // Marks the document as holding a selection, as the view does once these fields are set.
    d.selectionPresent = 1;
}

TEST_F(NativeWritersTest, SaveInPlaceOfChannelsThatNoLongerFitTheFileFramesKeepsEverySample) {
    // A clip of channels of different lengths pasted into an interleaved
    // file: its frames can no longer hold them. Save tells the user and
    // writes the file channel by channel; the user may keep the file as it
    // is instead, and the document stays modified.
    const struct {
        const char* what;
        std::vector<std::size_t> clip;
        FixtureLayout layout;
        int frames;
        double rate;
        double pasted[3];
    } cases[] = {
        {"first channel shorter", {300, 500, 100}, FixtureLayout::Usb2Float, 1000, 22050.0, {1300, 1500, 1100}},
        {"first channel longer", {80, 80, 20}, FixtureLayout::KovPcFloat24, 500, 8000.0, {580, 580, 520}},
    };
    for (const auto& c : cases) {
        for (const bool accept : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (accept ? ", accepted" : ", cancelled"));
            // Fresh prompts per run, so answers and messages left from the other case cannot leak
            // in.
            prompts = test::ScriptedPrompts();
            Load(MacChannels(c.clip, {c.rate, c.rate, c.rate}), "clip.vcm");
            SelectAllSamples(*doc);
            EditClipboard clipboard;
            CopySelection(*doc, clipboard);
            // Loading own.vcm replaces the clip document's contents; the clipboard keeps the
            // copied channels.
            const std::string own = Load(ThreeChannels(c.layout, c.frames, c.rate), "own.vcm");
            const std::string before = test::ReadAll(own);
            PasteClipboard(*doc, clipboard, false);
            doc->SetModifiedFlag(true);
            for (int ch = 0; ch < 3; ++ch)
                ASSERT_EQ(doc->Channel(ch).sampleCount, c.pasted[ch]) << ch;
            prompts.messages.clear();
            // The single scripted answer to the one OK/Cancel question Save shows.
            prompts.answers.push_back(accept ? platform::Answer::Ok : platform::Answer::Cancel);
            doc->OnFileSave();
            ASSERT_EQ(prompts.messages.size(), 1u) << prompts.LastMessage();
            EXPECT_EQ(prompts.messages[0].text, kFramesNoLongerFitMessage);
            EXPECT_EQ(prompts.messages[0].buttons, platform::Buttons::OkCancel);
            // Either way the document keeps its own path; only the file's layout changes on OK.
            EXPECT_EQ(doc->GetPathName(), own);
            // On Cancel, the file keeps its bytes and the document stays modified with its old
            // type code.
            if (!accept) {
                EXPECT_EQ(test::ReadAll(own), before);
                EXPECT_TRUE(doc->IsModified());
                EXPECT_EQ(doc->GetFileTypeCode(), CodeOf(c.layout));
                continue;
            }
            EXPECT_FALSE(doc->IsModified());
            // On OK, the document takes the per-channel type it wrote, so the next Save writes
            // that type too.
            EXPECT_EQ(doc->GetFileTypeCode(), kFileTypeNativeByChannel);
            auto back = Reopen(own);
            EXPECT_EQ(back->GetFileTypeCode(), kFileTypeNativeByChannel);
            ASSERT_EQ(back->GetChannelCount(), 3);
            for (int ch = 0; ch < 3; ++ch) {
                SCOPED_TRACE(ch);
                const CChannels& was = doc->Channel(ch);
                const CChannels& is = back->Channel(ch);
                ASSERT_EQ(is.sampleCount, c.pasted[ch]);
                for (std::size_t k = 0; k < static_cast<std::size_t>(c.pasted[ch]); ++k)
                    ASSERT_EQ(is.samples[k], was.samples[k]) << k;
            }
            // The file now holds the channels as they are: the next save
            // has nothing to ask.
            doc->SetModifiedFlag(true);
            prompts.messages.clear();
            doc->OnFileSave();
            EXPECT_TRUE(prompts.messages.empty()) << prompts.LastMessage();
            EXPECT_FALSE(doc->IsModified());
        }
    }
}

TEST_F(NativeWritersTest, SaveSelectionAsKeepsEverySelectedSampleWhicheverChannelEndsFirst) {
    // One rate, two lengths, the selection reaching past the shorter
    // channel's end or lying wholly beyond it. A WAV's frames run as long
    // as the longest selected part, the other padded with silence; a
    // native file keeps each channel's selected part.
    const struct {
        std::vector<std::size_t> counts;
        double fromMs, toMs;
    } cases[] = {
        {{300, 600}, 250, 500},
        {{300, 600}, 400, 500},
        {{600, 300}, 250, 500},
        {{600, 300}, 400, 500},
    };
    for (const auto& c : cases) {
        for (const char* name : {"sel.wav", "sel.vcm"}) {
            SCOPED_TRACE(std::to_string(c.counts[0]) + "/" + std::to_string(c.counts[1]) + " samples, " +
                         std::to_string(c.fromMs) + "-" + std::to_string(c.toMs) + " ms, " + name);
            prompts = test::ScriptedPrompts();
            Load(MacChannels(c.counts, {1000.0, 1000.0}));
            SelectMs(*doc, c.fromMs, c.toMs);
            const std::string out = PathIn(name);
            prompts.paths.push_back(out);
            doc->OnFileSaveSelectionAs();
            EXPECT_TRUE(prompts.messages.empty()) << prompts.LastMessage();
            const bool wave = std::string(name) == "sel.wav";
            double frames = 0.0;
            for (int ch = 0; ch < 2; ++ch)
                frames = std::max(frames, doc->Channel(ch).selEndSample - doc->Channel(ch).selStartSample);
            auto back = Reopen(out);
            ASSERT_EQ(back->GetChannelCount(), 2);
            for (int ch = 0; ch < 2; ++ch) {
                SCOPED_TRACE(ch);
                const CChannels& was = doc->Channel(ch);
                const CChannels& is = back->Channel(ch);
                const auto first = static_cast<std::size_t>(was.selStartSample);
                const auto selected = static_cast<std::size_t>(was.selEndSample - was.selStartSample);
                ASSERT_EQ(is.sampleCount, wave ? frames : static_cast<double>(selected));
                for (std::size_t k = 0; k < static_cast<std::size_t>(is.sampleCount); ++k)
                    ASSERT_EQ(is.samples[k], k < selected ? was.samples[first + k] : 0.0f) << k;
            }
        }
    }
}

TEST_F(NativeWritersTest, AWaveOfChannelsThatDifferInRateKeepsEverySampleAfterTheUserAgrees) {
    // A WAV holds one rate, the first channel's in whole hertz: before
    // writing, the user hears it and which channels will play at another
    // speed, those whose rate is not the one written, and may decline, which
    // writes nothing. Every save road that writes a WAV asks.
    enum class Road { SaveAs, SaveCopyAs, SaveSelectionAs, SaveInPlace };
    const struct {
        const char* what;
        std::vector<std::size_t> counts;
        std::vector<double> rates;
        const char* rate;                   // the file's, as told
        std::vector<std::string> other;     // the channels told of, as told
    } cases[] = {
        {"first channel slower", {300, 600, 200}, {1000.0, 2000.0, 1000.0},
         "written at 1000 Hz, the rate of channel 1, so", {"Channel 2 (D\u00e9bit), recorded at 2000 Hz"}},
        {"first channel faster", {600, 100, 300}, {2000.0, 1000.0, 1000.0},
         "written at 2000 Hz, the rate of channel 1, so",
         {"Channel 2 (D\u00e9bit), recorded at 1000 Hz", "Channel 3 (Flow), recorded at 1000 Hz"}},
        {"first channel's rate has a fraction", {300, 300, 600}, {1000.5, 1000.0, 2000.0},
         "written at 1000 Hz, the rate of channel 1 in whole hertz, so",
         {"Channel 1 (EGG), recorded at 1000.5 Hz", "Channel 3 (Flow), recorded at 2000 Hz"}},
        {"two channels' rates have a fraction", {300, 300, 300}, {1000.5, 1000.5, 1000.0},
         "written at 1000 Hz, the rate of channel 1 in whole hertz, so",
         {"Channel 1 (EGG), recorded at 1000.5 Hz", "Channel 2 (D\u00e9bit), recorded at 1000.5 Hz"}},
        {"a later channel's rate has a fraction", {300, 300, 300}, {1000.0, 1000.0, 1000.5},
         "written at 1000 Hz, the rate of channel 1, so", {"Channel 3 (Flow), recorded at 1000.5 Hz"}},
    };
    for (const auto& c : cases) {
        for (Road road : {Road::SaveAs, Road::SaveCopyAs, Road::SaveSelectionAs, Road::SaveInPlace}) {
            for (const bool accept : {false, true}) {
                SCOPED_TRACE(std::string(c.what) + ", road " + std::to_string(static_cast<int>(road)) +
                             (accept ? ", accepted" : ", cancelled"));
                prompts = test::ScriptedPrompts();
                Load(MacChannels(c.counts, c.rates));
                const std::string out = PathIn("rates.wav");
                // For the in-place road, a first Save As makes the document a WAV at out, then the
                // modified flag is set so Save writes it again.
                if (road == Road::SaveInPlace) {
                    // The document became a WAV by Save As; an edit later,
                    // Save writes it again.
                    prompts.paths.push_back(out);
                    doc->OnFileSaveAs();
                    ASSERT_EQ(doc->GetFileTypeCode(), kFileTypeWave);
                    ASSERT_EQ(doc->GetPathName(), out);
                    doc->SetModifiedFlag(true);
                }
                // Overwrites the target so a declined save can be seen to have left it alone.
                test::WriteAll(out, "kept");
                const bool selection = road == Road::SaveSelectionAs;
                if (selection)
                    SelectMs(*doc, 100, 200);
                else
                    SelectAllSamples(*doc);
                prompts = test::ScriptedPrompts();
                prompts.paths.push_back(out);
                // The single answer to the Yes/No question about rates.
                prompts.answers.push_back(accept ? platform::Answer::Yes : platform::Answer::No);
                // Remembered so a declined save can be checked to leave the flag as it was.
                const bool modified = doc->IsModified();
                switch (road) {
                case Road::SaveAs: doc->OnFileSaveAs(); break;
                case Road::SaveCopyAs: doc->OnFileSaveCopyAs(); break;
                case Road::SaveSelectionAs: doc->OnFileSaveSelectionAs(); break;
                case Road::SaveInPlace: doc->OnFileSave(); break;
                }
                ASSERT_EQ(prompts.messages.size(), 1u) << prompts.LastMessage();
                const std::string& told = prompts.messages[0].text;
                EXPECT_EQ(prompts.messages[0].buttons, platform::Buttons::YesNo);
                EXPECT_NE(told.find(c.rate), std::string::npos) << told;
                // Each channel by its name in the message's own characters.
                for (const char* name : {"EGG", "D\u00e9bit", "Flow"}) {
                    const auto line = std::find_if(c.other.begin(), c.other.end(), [&](const std::string& o) {
                        return o.find(name) != std::string::npos;
                    });
                    if (line == c.other.end())
                        EXPECT_EQ(told.find(name), std::string::npos) << name << ": " << told;
                    else
                        EXPECT_NE(told.find("\n" + *line + "\n"), std::string::npos) << *line << ": " << told;
                }
                EXPECT_EQ(prompts.beeps, 0);
                if (!accept) {
                    EXPECT_EQ(test::ReadAll(out), "kept");
                    EXPECT_EQ(doc->IsModified(), modified);
                    continue;
                }
                auto back = Reopen(out);
                ASSERT_EQ(back->GetChannelCount(), 3);
                double frames = 0.0;
                for (int ch = 0; ch < 3; ++ch)
                    frames = std::max(frames, doc->Channel(ch).selEndSample - doc->Channel(ch).selStartSample);
                for (int ch = 0; ch < 3; ++ch) {
                    SCOPED_TRACE(ch);
                    const CChannels& was = doc->Channel(ch);
                    const CChannels& is = back->Channel(ch);
                    // Every channel reads back at the first channel's rate in whole hertz. For
                    // example, 1000.5 gives 1000.
                    EXPECT_EQ(is.rate, std::trunc(c.rates[0]));
                    const auto first = static_cast<std::size_t>(was.selStartSample);
                    const auto selected = static_cast<std::size_t>(was.selEndSample - was.selStartSample);
                    // Frames run as long as the longest selected part, with shorter channels
                    // padded with 0 as in the selection test.
                    ASSERT_EQ(is.sampleCount, frames);
                    for (std::size_t k = 0; k < static_cast<std::size_t>(frames); ++k)
                        ASSERT_EQ(is.samples[k], k < selected ? was.samples[first + k] : 0.0f) << k;
                }
            }
        }
    }
}

// ---- the save dispatch and closing ------------------------------------------------------------------

TEST_F(NativeWritersTest, DispatchWithoutAWriterWritesNothing) {
    Load(ThreeChannels(FixtureLayout::KovPcFloat24));
    // Codes with no writer, including the Macintosh code the loader reads. Each must return 0 and
    // create no file.
    for (int code : {kFileTypeAiff, kFileTypeNsp, kFileTypeNativeMac, kFileTypeNistSphere, kFileTypeNone}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(doc->SaveDocumentAs(PathIn("none.vcm"), code, false), 0);
        EXPECT_FALSE(platform::PathExists(PathIn("none.vcm")));
    }
}

TEST_F(NativeWritersTest, SaveModifiedLetsTheDocumentCloseOnlyAfterASuccessfulSave) {
    struct Case {
        const char* name;
        const char* chosen;  // nothing: the chooser is cancelled
        bool mayClose;
    };
    // A fresh recording (never saved) goes through Save As; saving it as WAV
    // writes it without making the WAV its own file.
    for (const Case& c : {Case{"saved as native", "take.vcm", true}, Case{"saved as WAV", "take.wav", true},
                          Case{"chooser cancelled", nullptr, false}}) {
        SCOPED_TRACE(c.name);
        prompts = test::ScriptedPrompts();
        Load(ThreeChannels(FixtureLayout::KovPcFloat24));
        // With no path and neverSaved set, saving the modified document goes through Save As.
        doc->SetPathName("");
        doc->neverSaved = 1;
        doc->SetModifiedFlag(true);
        // Answers Yes to saving the changes. Without a scripted path, the chooser is cancelled.
        prompts.answers.push_back(platform::Answer::Yes);
        if (c.chosen)
            prompts.paths.push_back(PathIn(c.chosen));
        // True only when a file was written, whether native or WAV; a cancelled chooser keeps the
        // document open.
        EXPECT_EQ(doc->SaveModified(), c.mayClose);
        if (c.chosen) {
            EXPECT_TRUE(platform::PathExists(PathIn(c.chosen)));
        }
    }
}

}  // namespace
}  // namespace vocomet
