#include "core/DocumentEdits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "app/ChannelCommands.h"
#include "app/EditSession.h"
#include "core/NativeReaders.h"
#include "core/ScratchDataFile.h"
#include "core/WaveFile.h"
#include "platform/ScratchRun.h"
#include "support/DocumentFixture.h"
#include "support/FailingReads.h"
#include "support/NativeFixtureWriter.h"

namespace vocomet {
namespace {

namespace fs = std::filesystem;

LABEL Label(double time, const char* text) {
    LABEL l;
    std::strncpy(l.text.data(), text, LABEL::kMaxTextLength);
    l.time = time;
    return l;
}

// A recording of n channels of count samples at 1000 Hz (1 ms a sample),
// each channel its own ramp, with labels, in memory; or, with fileBacked,
// its frames in a scratch data file.
void Fill(COrielDoc& doc, int n, int count, bool fileBacked, int code = kFileTypeNativeFloat24) {
    auto rec = doc.NewStagingRecording();
    rec->channelCount = n;
    rec->fileTypeCode = code;
    for (int c = 0; c < n; ++c) {
        CChannels& ch = rec->channels[static_cast<std::size_t>(c)];
        ch.rate = 1000.0;
        ch.sampleCount = count;
        ch.duration = count;
        ch.name = "ch" + std::to_string(c);
        ch.unit = "mV";
        ch.calC = 2.0 + c;
        ch.samples = platform::FloatBlock::Allocate(static_cast<std::size_t>(count));
        for (int k = 0; k < count; ++k)
            ch.samples[static_cast<std::size_t>(k)] = static_cast<float>(c * 10000 + k);
        ch.shownEnd = count;
        ch.shownLength = count;
        ch.AppendLabel(Label(5.0, "a"));
        ch.AppendLabel(Label(20.0, "in"));
        ch.AppendLabel(Label(60.0, "late"));
    }
    if (fileBacked) {
        ScratchDataFile scratch(doc);
        std::vector<float> frames(static_cast<std::size_t>(n * count));
        for (int k = 0; k < count; ++k)
            for (int c = 0; c < n; ++c)
                frames[static_cast<std::size_t>(k * n + c)] = rec->channels[static_cast<std::size_t>(c)].samples[k];
        scratch.File().WriteAt(0, frames.data(), frames.size() * 4);
        scratch.AdoptInto(*rec, static_cast<std::size_t>(n));
    }
    doc.AdoptRecording(std::move(rec));
    doc.dataLoaded = 1;
}

void Select(COrielDoc& doc, double from, double to) {
    for (int c = 0; c < doc.GetChannelCount(); ++c) {
        CChannels& ch = doc.Channel(c);
        ch.selStartSample = from;
        ch.selEndSample = to;
        ch.selStartTime = from;  // 1 ms a sample
        ch.selEndTime = to;
        ch.selLengthSamples = to - from;
        ch.selLengthTime = to - from;
    }
}

std::vector<float> Samples(const CChannels& ch) {
    std::vector<float> v;
    float x = 0;
    for (std::int64_t k = 0; k < ch.ReadableCount(); ++k) {
        EXPECT_TRUE(ch.ReadSample(k, x));
        v.push_back(x);
    }
    return v;
}

std::vector<std::pair<double, std::string>> Labels(const CChannels& ch) {
    std::vector<std::pair<double, std::string>> v;
    for (const LABEL& l : ch.labels)
        v.emplace_back(l.time, l.text.data());
    return v;
}

void ExpectSame(const COrielDoc& a, const COrielDoc& b) {
    ASSERT_EQ(a.GetChannelCount(), b.GetChannelCount());
    EXPECT_EQ(a.dataLoaded, b.dataLoaded);
    for (int c = 0; c < a.GetChannelCount(); ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(a.Channel(c).sampleCount, b.Channel(c).sampleCount);
        EXPECT_DOUBLE_EQ(a.Channel(c).duration, b.Channel(c).duration);
        EXPECT_EQ(Samples(a.Channel(c)), Samples(b.Channel(c)));
        EXPECT_EQ(Labels(a.Channel(c)), Labels(b.Channel(c)));
    }
}

class DocumentEditsTest : public test::DocumentTest {
protected:
    void SetUp() override {
        test::DocumentTest::SetUp();
        other = std::make_unique<COrielDoc>(app, prompts);
    }
    std::unique_ptr<COrielDoc> other;
    EditClipboard clip;
};

// The same edits on an in-memory and a file-backed copy of one recording.
TEST_F(DocumentEditsTest, InMemoryAndFileBackedEditsAgree) {
    Fill(*doc, 3, 100, false);
    Fill(*other, 3, 100, true);
    ASSERT_TRUE(IsDocumentInMemory(*doc));
    ASSERT_FALSE(IsDocumentInMemory(*other));
    const std::string oldData = other->GetDataFilePath();

    // Cut [10.7, 30.2): frames 10..29.
    Select(*doc, 10.7, 30.2);
    Select(*other, 10.7, 30.2);
    EditClipboard fileClip;
    CopySelection(*doc, clip);
    CopySelection(*other, fileClip);
    EXPECT_FALSE(clip.InFile());
    ASSERT_TRUE(fileClip.InFile());
    EXPECT_EQ(fs::file_size(fileClip.filePath), 20u * 3 * 4);
    EXPECT_TRUE(fileClip.channels[0].samples.IsNull());
    EXPECT_EQ(Labels(clip.channels[1]), (std::vector<std::pair<double, std::string>>{{20.0 - 10.7, "in"}}));
    CutSelectionData(*doc);
    CutSelectionData(*other);
    EXPECT_EQ(doc->Channel(0).sampleCount, 80);
    EXPECT_EQ(Samples(doc->Channel(2))[10], 20030.0f);
    ExpectSame(*doc, *other);
    EXPECT_NE(other->GetDataFilePath(), oldData);
    EXPECT_FALSE(fs::exists(oldData)) << "the old scratch data file goes once nothing reads it";

    // Paste at the marker (frame 50), each clipboard into each kind.
    Select(*doc, 50, 50);
    Select(*other, 50, 50);
    PasteClipboard(*doc, fileClip, false);
    PasteClipboard(*other, clip, false);
    EXPECT_EQ(doc->Channel(0).sampleCount, 100);
    ExpectSame(*doc, *other);
    EXPECT_EQ(Labels(doc->Channel(0)),
              (std::vector<std::pair<double, std::string>>{{5, "a"}, {60.0 - 20, "late"}, {50 + 9.3, "in"}}));

    // Paste replacing a selection.
    Select(*doc, 0, 40);
    Select(*other, 0, 40);
    PasteClipboard(*doc, clip, true);
    PasteClipboard(*other, fileClip, true);
    EXPECT_EQ(doc->Channel(0).sampleCount, 80);
    ExpectSame(*doc, *other);
}

// Channels of other lengths at 1 kHz on one time axis, each with a label
// at 25 ms, selected as the mouse selects (each channel's marker and cursor
// kept to its own samples). Copy, Cut and Paste take from each channel the
// part of the selected time it holds; a channel that holds none of it
// loses nothing, one that has ended before a paste's time takes nothing,
// and the undo copy gives every channel back as it was.
TEST_F(DocumentEditsTest, ChannelsOfOtherLengthsEditThePartOfTheSelectionTheyHold) {
    struct Case {
        const char* what;
        std::vector<int> lengths;
        double from, to;  // the selection, ms
        double pasteAt;   // the marker of a paste, ms
    } cases[] = {
        {"the first channel shorter", {30, 100, 60}, 40, 80, 50},
        {"the first channel longer", {100, 30, 60}, 20, 50, 40},
        {"a short channel cut away whole", {100, 30}, 0, 40, 10},
        {"a cut ending at a channel's end", {60, 30}, 20, 30, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int n = static_cast<int>(c.lengths.size());
        auto d = std::make_unique<COrielDoc>(app, prompts);
        Fill(*d, n, 100, false);
        std::vector<std::vector<float>> opened;
        for (int k = 0; k < n; ++k) {
            CChannels& ch = d->Channel(k);
            const int length = c.lengths[static_cast<std::size_t>(k)];
            ch.sampleCount = length;
            ch.duration = length;
            ch.RemoveAllLabels();
            ch.AppendLabel(Label(25.0, "l"));
            opened.push_back(Samples(ch));
        }
        const auto select = [&](double from, double to) {
            for (int k = 0; k < n; ++k) {
                CChannels& ch = d->Channel(k);
                ch.SetAnchorTime(from);
                ch.SetCursorTime(to);
                ch.UpdateSelection();
            }
        };
        // The part of [from, to) that channel k holds, in samples.
        const auto held = [&](int k, double from, double to) {
            const double end = c.lengths[static_cast<std::size_t>(k)];
            return std::pair<int, int>(static_cast<int>(std::min(from, end)), static_cast<int>(std::min(to, end)));
        };
        const auto cutOf = [&](int k) {
            std::vector<float> v = opened[static_cast<std::size_t>(k)];
            const auto [a, b] = held(k, c.from, c.to);
            v.erase(v.begin() + a, v.begin() + b);
            return v;
        };

        select(c.from, c.to);
        CopySelection(*d, clip);
        EditSession session;
        ASSERT_TRUE(session.CutSelection(*d, prompts));
        for (int k = 0; k < n; ++k) {
            SCOPED_TRACE(k);
            const auto [a, b] = held(k, c.from, c.to);
            EXPECT_EQ(clip.channels[static_cast<std::size_t>(k)].sampleCount, b - a);
            EXPECT_EQ(Samples(d->Channel(k)), cutOf(k));
            EXPECT_DOUBLE_EQ(d->Channel(k).duration, c.lengths[static_cast<std::size_t>(k)] - (b - a));
            // The label at 25 ms goes with a cut that holds it, else moves
            // back by what its channel lost before it.
            const bool inCut = a < b && a <= 25 && 25 <= b;
            using Rows = std::vector<std::pair<double, std::string>>;
            const Rows kept = inCut ? Rows{} : Rows{{b <= 25 ? 25.0 - (b - a) : 25.0, "l"}};
            EXPECT_EQ(Labels(d->Channel(k)), kept);
        }
        EXPECT_TRUE(IsDocumentInMemory(*d));
        ASSERT_TRUE(session.RestoreUndoFile(*d, prompts));
        for (int k = 0; k < n; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(Samples(d->Channel(k)), opened[static_cast<std::size_t>(k)]);
            EXPECT_EQ(d->Channel(k).sampleCount, c.lengths[static_cast<std::size_t>(k)]);
            EXPECT_EQ(Labels(d->Channel(k)), (std::vector<std::pair<double, std::string>>{{25.0, "l"}}));
        }

        // The copy pasted at the marker: where a channel has ended before
        // it, that channel takes nothing.
        select(c.pasteAt, c.pasteAt);
        PasteClipboard(*d, clip, false);
        for (int k = 0; k < n; ++k) {
            SCOPED_TRACE(k);
            std::vector<float> expected = opened[static_cast<std::size_t>(k)];
            const auto at = static_cast<std::ptrdiff_t>(c.pasteAt);
            if (c.pasteAt <= c.lengths[static_cast<std::size_t>(k)]) {
                const auto [a, b] = held(k, c.from, c.to);
                expected.insert(expected.begin() + at, opened[static_cast<std::size_t>(k)].begin() + a,
                                opened[static_cast<std::size_t>(k)].begin() + b);
            }
            EXPECT_EQ(Samples(d->Channel(k)), expected);
        }
    }
    EXPECT_TRUE(prompts.messages.empty());

    // Channels of one length at other rates end a part of a sample apart
    // (2205 samples at 22050 Hz, 1102 at 11025 Hz): a paste at the end goes
    // into both.
    {
        auto d = std::make_unique<COrielDoc>(app, prompts);
        Fill(*d, 2, 2205, false);
        d->Channel(0).rate = 22050.0;
        d->Channel(0).duration = 100.0;
        d->Channel(1).rate = 11025.0;
        d->Channel(1).sampleCount = 1102;
        d->Channel(1).duration = 1102 / 11.025;
        SelectAllSamples(*d);
        CopySelection(*d, clip);
        for (int k = 0; k < 2; ++k)
            d->Channel(k).SetAnchorTime(100.0);
        PasteClipboard(*d, clip, false);
        EXPECT_EQ(d->Channel(0).sampleCount, 4410);
        EXPECT_EQ(d->Channel(1).sampleCount, 2204);
    }

    // A selection that no channel holds is no selection.
    Fill(*doc, 2, 100, false);
    for (int k = 0; k < 2; ++k) {
        CChannels& ch = doc->Channel(k);
        ch.sampleCount = ch.duration = 30.0 * (k + 1);
        ch.SetAnchorTime(70.0);
        ch.SetCursorTime(80.0);
        ch.UpdateSelection();
    }
    try {
        CopySelection(*doc, clip);
        ADD_FAILURE() << "copied";
    } catch (const EditError& e) {
        EXPECT_EQ(std::string(e.what()), "Nothing is selected.");
    }
    EXPECT_FALSE(clip.full);
}

TEST_F(DocumentEditsTest, LabelsSplicedFromTheSelectionStart) {
    struct Case {
        const char* what;
        bool remove;
        double from, to, at, shift;
        std::vector<std::pair<double, std::string>> expected;
    } cases[] = {
        {"insert moves later labels", false, 0, 0, 10, 7, {{5, "a"}, {27, "in"}, {67, "late"}, {11, "clip"}}},
        {"label at the insertion point stays", false, 0, 0, 5, 7, {{5, "a"}, {27, "in"}, {67, "late"}, {6, "clip"}}},
        {"replace removes inside, both ends", true, 5, 20, 5, -10, {{50, "late"}, {6, "clip"}}},
        {"cut before every label", true, 0, 1, 0, -1, {{4, "a"}, {19, "in"}, {59, "late"}, {1, "clip"}}},
        {"cut after every label", true, 70, 90, 70, -20, {{5, "a"}, {20, "in"}, {60, "late"}, {71, "clip"}}},
    };
    RecordList<LABEL> inserted;
    inserted.Add(Label(1.0, "clip"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CChannels ch;
        ch.AppendLabel(Label(5.0, "a"));
        ch.AppendLabel(Label(20.0, "in"));
        ch.AppendLabel(Label(60.0, "late"));
        SpliceLabels(ch, c.remove, c.from, c.to, c.at, c.shift, inserted);
        EXPECT_EQ(Labels(ch), c.expected);
        EXPECT_EQ(ch.labelCount, ch.labels.GetSize());
    }
}

TEST_F(DocumentEditsTest, SelectAllCutEmptiesAndPasteRefills) {
    Fill(*doc, 2, 50, true);
    SelectAllSamples(*doc);
    CopySelection(*doc, clip);
    CutSelectionData(*doc);
    EXPECT_EQ(doc->dataLoaded, 0);
    EXPECT_EQ(doc->Channel(0).sampleCount, 0);
    EXPECT_EQ(doc->Channel(1).sampleCount, 0) << "every channel is cut, not only the first";
    ASSERT_TRUE(PasteFillsEmptyDocument(*doc));
    PasteClipboard(*doc, clip, false);
    EXPECT_EQ(doc->dataLoaded, 1);
    EXPECT_EQ(doc->Channel(1).sampleCount, 50);
    EXPECT_TRUE(doc->Channel(1).samples.IsNull()) << "a file clipboard fills an empty document without blocks";
    EXPECT_EQ(Samples(doc->Channel(1))[49], 10049.0f);

    // Into a new document too, with the copied document's type.
    other->dataLoaded = 0;
    PasteClipboard(*other, clip, false);
    EXPECT_EQ(other->GetFileTypeCode(), kFileTypeNativeFloat24);
    ExpectSame(*doc, *other);
}

TEST_F(DocumentEditsTest, ClipboardFileRemovedWithTheClipboard) {
    Fill(*doc, 2, 50, true);
    Select(*doc, 1, 9);
    std::string path;
    {
        EditClipboard own;
        CopySelection(*doc, own);
        path = own.filePath;
        ASSERT_TRUE(fs::exists(path));
    }
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(DocumentEditsTest, AClipboardFileNameThatWasTakenStaysWithItsOwner) {
    Fill(*doc, 2, 50, true);
    Select(*doc, 1, 9);
    // Another program's file under the name the copy would take.
    const std::string taken = doc->GetDataFilePath() + kClipboardFileSuffix;
    test::WriteAll(taken, "not ours");
    ASSERT_TRUE(platform::BeginScratchRun(dir));
    EXPECT_FALSE(EditSession::Copy(*doc, clip, prompts));
    ASSERT_FALSE(prompts.messages.empty());
    EXPECT_EQ(prompts.messages.back().text, std::string(kCopyError) + "\n\nCannot create the clipboard file " + taken);
    EXPECT_EQ(clip.full, 0);
    clip.Clear();
    platform::EndScratchRun();
    EXPECT_EQ(test::ReadAll(taken), "not ours");

    // Once the name is free, the copy made there is this run's: the run's
    // end takes it even while the clipboard still holds it.
    fs::remove(taken);
    ASSERT_TRUE(platform::BeginScratchRun(dir));
    ASSERT_TRUE(EditSession::Copy(*doc, clip, prompts));
    EXPECT_EQ(clip.filePath, taken);
    EXPECT_TRUE(fs::exists(taken));
    platform::EndScratchRun();
    EXPECT_FALSE(fs::exists(taken));
}

TEST_F(DocumentEditsTest, CopyWithoutDataFileFails) {
    Fill(*doc, 2, 50, true);
    Select(*doc, 1, 9);
    doc->GetRecording().dataFile->Close();
    EditSession session;
    EXPECT_FALSE(EditSession::Copy(*doc, clip, prompts));
    ASSERT_FALSE(prompts.messages.empty());
    EXPECT_EQ(prompts.messages.back().text, std::string(kCopyError) + "\n\nThe recording's data file is not open.");
    EXPECT_EQ(clip.full, 0);
    // Cut stops when Copy failed.
    EXPECT_FALSE(session.Cut(*doc, clip, prompts));
    EXPECT_EQ(doc->Channel(0).sampleCount, 50);
}

TEST_F(DocumentEditsTest, RefusedPasteMovesNothingAndKeepsTheUndoCopy) {
    Fill(*other, 2, 50, false);
    Select(*other, 0, 10);
    CopySelection(*other, clip);
    struct Case {
        const char* what;
        int channels;
        double rate;
        const char* message;
    } cases[] = {
        {"channel count", 3, 1000.0, kPasteChannelCountMessage},
        {"sample rate", 2, 1000.5, kPasteRateMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto target = std::make_unique<COrielDoc>(app, prompts);
        Fill(*target, c.channels, 40, false);
        target->Channel(1).rate = c.rate;
        EditSession session;
        ASSERT_TRUE(session.SaveUndoFile(*target, prompts));
        const std::string before = test::ReadAll(session.UndoPath());
        Select(*target, 5, 5);
        prompts.messages.clear();
        EXPECT_FALSE(session.Paste(*target, clip, false, prompts));
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_EQ(prompts.messages[0].text, c.message);
        EXPECT_EQ(target->Channel(0).sampleCount, 40);
        EXPECT_TRUE(session.UndoAvailable());
        EXPECT_EQ(test::ReadAll(session.UndoPath()), before);
    }
}

// A clip whose channels differ in length, pasted into a recording kept on
// disk, whose frames hold every channel alike. The user is asked before
// anything changes; OK keeps every clip sample of every channel at its
// place, the shorter channel's part padded with silence to the longest, and
// every sample of the recording after it, labels as a paste in memory puts
// them; Cancel leaves the recording, its undo copy and the clipboard as they
// were.
TEST_F(DocumentEditsTest, AClipOfUnevenChannelsIntoADataFileIsPaddedOnceTheUserAgrees) {
    using Rows = std::vector<std::pair<double, std::string>>;
    const auto sorted = [](Rows r) {
        std::sort(r.begin(), r.end());
        return r;
    };
    for (const std::vector<int>& lengths : {std::vector<int>{300, 500}, std::vector<int>{500, 300}}) {
        for (const bool replace : {false, true}) {
            for (const double at : {0.0, 100.0}) {
                for (const bool agree : {false, true}) {
                    SCOPED_TRACE(std::to_string(lengths[0]) + "/" + std::to_string(lengths[1]) +
                                 (replace ? " over 40 ms from " : " at ") + std::to_string(at) +
                                 (agree ? ", OK" : ", Cancel"));
                    auto source = std::make_unique<COrielDoc>(app, prompts);
                    Fill(*source, 2, 500, false);
                    for (int k = 0; k < 2; ++k) {
                        CChannels& ch = source->Channel(k);
                        ch.sampleCount = ch.duration = lengths[static_cast<std::size_t>(k)];
                        ch.AppendLabel(Label(lengths[static_cast<std::size_t>(k)] - 1.0, "end"));
                    }
                    // The question names the clip's channels, not the
                    // recording's ("ch0", "ch1").
                    source->Channel(0).name = "Ch1";
                    source->Channel(1).name = "D\351bit";
                    SelectAllSamples(*source);
                    EditClipboard clipboard;
                    CopySelection(*source, clipboard);
                    auto target = std::make_unique<COrielDoc>(app, prompts);
                    Fill(*target, 2, 1000, true);
                    ASSERT_FALSE(IsDocumentInMemory(*target));
                    EditSession session;
                    ASSERT_TRUE(session.SaveUndoFile(*target, prompts));
                    const std::string undoBefore = test::ReadAll(session.UndoPath());
                    const std::string dataBefore = target->GetDataFilePath();
                    const double to = replace ? at + 40 : at;
                    Select(*target, at, to);
                    std::vector<std::vector<float>> own, clip;
                    std::vector<Rows> ownLabels;
                    for (int k = 0; k < 2; ++k) {
                        own.push_back(Samples(target->Channel(k)));
                        ownLabels.push_back(Labels(target->Channel(k)));
                        clip.push_back(Samples(source->Channel(k)));
                    }

                    prompts.messages.clear();
                    prompts.answers = {agree ? platform::Answer::Ok : platform::Answer::Cancel};
                    EXPECT_EQ(session.Paste(*target, clipboard, replace, prompts), agree);
                    EXPECT_EQ(prompts.messages.size(), 1u) << "the question";
                    prompts.messages.resize(1, {"", platform::Buttons::Ok, platform::Icon::None, 0});
                    EXPECT_EQ(prompts.messages[0].buttons, platform::Buttons::OkCancel);
                    EXPECT_EQ(prompts.messages[0].text,
                              "The channels on the clipboard differ in length:\nChannel 1 (Ch1): " +
                                  std::to_string(lengths[0]) + " samples\nChannel 2 (D\u00e9bit): " +
                                  std::to_string(lengths[1]) +
                                  " samples\n\nThis recording is kept on disk, where all channels hold the same "
                                  "number of samples. The paste will pad the shorter channels' part with silence "
                                  "to the longest, 500 samples.");
                    EXPECT_EQ(clipboard.full, 1);
                    EXPECT_EQ(clipboard.channels[0].ReadableCount(), lengths[0]);
                    EXPECT_EQ(clipboard.channels[1].ReadableCount(), lengths[1]);
                    if (!agree) {
                        EXPECT_EQ(target->GetDataFilePath(), dataBefore);
                        for (int k = 0; k < 2; ++k) {
                            EXPECT_EQ(Samples(target->Channel(k)), own[static_cast<std::size_t>(k)]);
                            EXPECT_EQ(Labels(target->Channel(k)), ownLabels[static_cast<std::size_t>(k)]);
                        }
                        EXPECT_TRUE(session.UndoAvailable());
                        EXPECT_EQ(test::ReadAll(session.UndoPath()), undoBefore);
                        continue;
                    }
                    for (int k = 0; k < 2; ++k) {
                        SCOPED_TRACE(k);
                        const auto& was = own[static_cast<std::size_t>(k)];
                        std::vector<float> expected(was.begin(), was.begin() + static_cast<std::ptrdiff_t>(at));
                        expected.insert(expected.end(), clip[static_cast<std::size_t>(k)].begin(),
                                        clip[static_cast<std::size_t>(k)].end());
                        expected.resize(expected.size() + 500 - clip[static_cast<std::size_t>(k)].size(), 0.0f);
                        expected.insert(expected.end(), was.begin() + static_cast<std::ptrdiff_t>(to), was.end());
                        EXPECT_EQ(Samples(target->Channel(k)), expected);
                        EXPECT_EQ(target->Channel(k).sampleCount, static_cast<double>(expected.size()));
                        EXPECT_DOUBLE_EQ(target->Channel(k).duration, static_cast<double>(expected.size()));
                        // The recording's labels after the place move with their
                        // samples; the clip's come in at their time from it.
                        Rows labels;
                        for (const auto& [time, text] : ownLabels[static_cast<std::size_t>(k)])
                            if (!(replace && time >= at && time <= to))
                                labels.emplace_back(time > at ? time + 500 - (to - at) : time, text);
                        for (const LABEL& l : clipboard.channels[static_cast<std::size_t>(k)].labels)
                            labels.emplace_back(l.time + at, l.text.data());
                        EXPECT_EQ(sorted(Labels(target->Channel(k))), sorted(labels));
                    }
                    // The undo copy was written after the question: it gives the
                    // recording back.
                    ASSERT_TRUE(session.RestoreUndoFile(*target, prompts));
                    for (int k = 0; k < 2; ++k)
                        EXPECT_EQ(Samples(target->Channel(k)), own[static_cast<std::size_t>(k)]);
                }
            }
        }
    }

    // A clip of channels of one length, and a clip copied from a recording
    // on disk (its frames one length), go in without a word; so does the
    // uneven clip into a recording held in memory, each channel taking its
    // own count.
    Fill(*other, 2, 1000, true);
    Select(*other, 10, 30);
    EditClipboard fromDisk;
    CopySelection(*other, fromDisk);
    ASSERT_TRUE(fromDisk.InFile());
    Fill(*doc, 2, 500, false);
    doc->Channel(0).sampleCount = doc->Channel(0).duration = 300;
    SelectAllSamples(*doc);
    EditClipboard uneven;
    CopySelection(*doc, uneven);
    Select(*doc, 0, 40);
    CopySelection(*doc, clip);
    prompts.messages.clear();
    EditSession session;
    Select(*other, 50, 50);
    EXPECT_TRUE(session.Paste(*other, fromDisk, false, prompts));
    EXPECT_TRUE(session.Paste(*other, clip, false, prompts));
    EXPECT_EQ(other->Channel(1).sampleCount, 1060);
    Select(*doc, 50, 50);
    EXPECT_TRUE(session.Paste(*doc, uneven, false, prompts));
    EXPECT_EQ(doc->Channel(0).sampleCount, 600);
    EXPECT_EQ(doc->Channel(1).sampleCount, 1000);
    EXPECT_TRUE(prompts.messages.empty()) << prompts.LastMessage();
}

// The same paste on files: a 301 s recording at 1000 Hz, kept on disk, and
// a clip from a short file whose channels hold 300 and 500 samples. Saved
// in place and opened again, every sample of every channel is where the
// paste put it.
TEST_F(DocumentEditsTest, AnUnevenClipPastedIntoARecordingOnDiskSavesAndReopensWhole) {
    const struct {
        int first, second;  // the clip's counts
        double from, to;    // ms; a paste at the marker when they are equal
    } cases[] = {{300, 500, 1000, 1000}, {500, 300, 0, 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + "/" + std::to_string(c.second));
        test::FixtureFile clipFile;
        clipFile.layout = test::FixtureLayout::KovMac;
        for (const int count : {c.first, c.second})
            clipFile.channels.push_back(test::ShortsChannel("clip", 1000.0, count, [count](int k) {
                return static_cast<std::int16_t>(count + 3 * k);
            }));
        const std::string clipPath = PathIn("clip.vcm");
        test::WriteNativeFixture(clipPath, clipFile);
        ASSERT_TRUE(other->OnOpenDocument(clipPath));
        SelectAllSamples(*other);
        CopySelection(*other, clip);
        const std::vector<std::vector<float>> pasted = {Samples(other->Channel(0)), Samples(other->Channel(1))};

        const test::FixtureFile longFile = test::LongAudioAndEgg(0.5f, -0.25f);
        const std::string path = PathIn("long.vcm");
        test::WriteNativeFixture(path, longFile);
        ASSERT_TRUE(doc->OnOpenDocument(path));
        ASSERT_FALSE(IsDocumentInMemory(*doc));
        Select(*doc, c.from, c.to);
        EditSession session;
        prompts.messages.clear();
        prompts.answers = {platform::Answer::Ok};
        ASSERT_TRUE(session.Paste(*doc, clip, c.to > c.from, prompts));
        EXPECT_EQ(prompts.messages.size(), 1u) << "the question";
        prompts.messages.clear();
        doc->OnFileSave();
        EXPECT_TRUE(prompts.messages.empty()) << prompts.LastMessage();
        EXPECT_FALSE(doc->IsModified());

        auto back = std::make_unique<COrielDoc>(app, prompts);
        ASSERT_TRUE(back->OnOpenDocument(path));
        ASSERT_EQ(back->GetChannelCount(), 2);
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(k);
            const std::vector<float>& own = longFile.channels[static_cast<std::size_t>(k)].floats;
            const std::vector<float>& part = pasted[static_cast<std::size_t>(k)];
            std::vector<float> expected(own.begin(), own.begin() + static_cast<std::ptrdiff_t>(c.from));
            expected.insert(expected.end(), part.begin(), part.end());
            expected.resize(expected.size() + 500 - part.size(), 0.0f);
            expected.insert(expected.end(), own.begin() + static_cast<std::ptrdiff_t>(c.to), own.end());
            const std::vector<float> is = Samples(back->Channel(k));
            EXPECT_EQ(is.size(), expected.size());
            const auto differ = std::mismatch(is.begin(), is.end(), expected.begin(), expected.end()).first;
            EXPECT_TRUE(differ == is.end()) << "from sample " << (differ - is.begin());
        }
    }
}

TEST_F(DocumentEditsTest, UndoRestoresWhateverTheFileType) {
    struct Case {
        const char* what;
        int code;
        bool fileBacked;
        double secondRate = 1000.0;  // of channel 1
    } cases[] = {
        {"native", kFileTypeNativeFloat24, false},
        {"wav", 2, false},
        {"nist sphere", 10, false},
        {"file-backed native", kFileTypeNativeFloat24, true},
        // Samples of two rates cannot share frames.
        {"channel by channel, two rates", kFileTypeNativeByChannel, false, 2000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto d = std::make_unique<COrielDoc>(app, prompts);
        auto original = std::make_unique<COrielDoc>(app, prompts);
        Fill(*d, 3, 100, c.fileBacked, c.code);
        Fill(*original, 3, 100, false, c.code);
        for (COrielDoc* doc : {d.get(), original.get()}) {
            doc->Channel(1).rate = c.secondRate;
            doc->Channel(1).duration = 100 * 1000.0 / c.secondRate;
        }
        d->SetSaveAsRequired(c.code == 10);
        d->Channel(2).show = 0;
        EditSession session;
        ASSERT_TRUE(session.SaveUndoFile(*d, prompts));
        Select(*d, 10, 30);
        d->Channel(1).velocityValid = 1;
        CutSelectionData(*d);
        d->SetModifiedFlag(true);
        const std::string cutData = d->GetDataFilePath();
        ASSERT_TRUE(session.RestoreUndoFile(*d, prompts));
        EXPECT_FALSE(session.UndoAvailable());
        EXPECT_TRUE(d->IsModified()) << "an undo is not what the document's file holds";
        ExpectSame(*d, *original);
        EXPECT_EQ(d->GetFileTypeCode(), c.code);
        EXPECT_EQ(d->GetSaveAsRequired(), c.code == 10);
        EXPECT_EQ(d->Channel(1).name, "ch1");
        EXPECT_EQ(d->Channel(1).unit, "mV");
        EXPECT_EQ(d->Channel(1).calC, 3.0);
        EXPECT_EQ(d->Channel(2).show, 0);
        EXPECT_EQ(d->Channel(1).velocityValid, 0);
        EXPECT_EQ(d->Channel(1).rate, c.secondRate);
        if (c.fileBacked) {
            EXPECT_FALSE(fs::exists(cutData)) << "the edited scratch file goes with the recording";
        }
    }
}

// A disk that fills while the undo copy is written (the file-size limit
// stands in for it: it fails the write the same way, and also for root):
// the user hears the system's reason, and nothing is left under the undo
// name or beside it; the copy works again once there is room.
TEST_F(DocumentEditsTest, AFailedUndoCopySaysWhyAndLeavesNoPartialFile) {
    Fill(*doc, 2, 5000, false);  // 40 KB of samples
    EditSession session;
    ASSERT_TRUE(session.SaveUndoFile(*doc, prompts));
    const std::string undoPath = session.UndoPath();

    struct rlimit was {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = was;
    small.rlim_cur = 16 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    prompts.messages.clear();
    prompts.answers = {platform::Answer::Ok, platform::Answer::No};
    const bool saved = session.SaveUndoOrAsk(*doc, prompts);
    ::setrlimit(RLIMIT_FSIZE, &was);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved) << "No: the edit does not go on";
    EXPECT_FALSE(session.UndoAvailable());
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(prompts.messages[0].text.rfind(kUndoSaveError, 0), 0u);
    EXPECT_NE(prompts.messages[0].text.find(std::strerror(EFBIG)), std::string::npos) << prompts.messages[0].text;
    EXPECT_EQ(prompts.messages[1].text, kUndoQuestion);
    platform::WaitForBackgroundCloses();
    for (const auto& entry : fs::directory_iterator(fs::path(undoPath).parent_path()))
        EXPECT_EQ(entry.path().filename().string().find(fs::path(undoPath).filename().string()), std::string::npos)
            << entry.path();
    EXPECT_FALSE(fs::exists(undoPath));

    ASSERT_TRUE(session.SaveUndoFile(*doc, prompts));
    EXPECT_TRUE(session.UndoAvailable());
}

// Holds one limit of this process lower while it lives: the file-size limit
// stands in for a full disk (a longer write fails with EFBIG, for root too;
// the signal that comes with it is ignored meanwhile), the address-space
// limit for memory that runs out.
class LowerLimit {
public:
    LowerLimit(decltype(RLIMIT_FSIZE) resource, rlim_t value) : m_resource(resource) {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(resource, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = m_old.rlim_max == RLIM_INFINITY ? value : std::min(value, m_old.rlim_max);
        m_set = ::setrlimit(resource, &limit) == 0;
    }
    ~LowerLimit() {
        ::setrlimit(m_resource, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    LowerLimit(const LowerLimit&) = delete;
    LowerLimit& operator=(const LowerLimit&) = delete;
    bool IsSet() const { return m_set; }

private:
    decltype(RLIMIT_FSIZE) m_resource;
    rlimit m_old{};
    void (*m_oldHandler)(int) = SIG_DFL;
    bool m_set = false;
};

// A sanitizer maps its shadow memory as it goes: an address-space limit
// would stop the sanitizer, not the edit.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kAddressSpaceLimitWorks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kAddressSpaceLimitWorks = false;
#else
constexpr bool kAddressSpaceLimitWorks = true;
#endif
#else
constexpr bool kAddressSpaceLimitWorks = true;
#endif

// The address space this process has mapped now.
rlim_t MappedBytes() {
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    return pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

// Copy, Cut, Paste and Intensity keep their own sentence and follow it with
// why they failed, as the saves do; Cut's sentence says that memory ran out,
// so it is shown only then, and any other failure is told by its reason. A
// paste into a recording on disk fails so after the user agreed to pad the
// clip's shorter channel.
TEST_F(DocumentEditsTest, FailedEditsAndIntensityTellWhy) {
    enum class Cause { CutShort, DiskFull, NoMemory };
    enum class Command { Copy, Cut, Paste, Intensity };
    constexpr int kFrames = 20000;
    // 64 MB of samples: the block a command wants is then far larger than
    // the room left to it, whatever another thread maps or gives back while
    // the limit holds.
    constexpr int kMemoryFrames = 16 << 20;
    for (const Cause cause : {Cause::CutShort, Cause::DiskFull, Cause::NoMemory}) {
        if (cause == Cause::NoMemory && !kAddressSpaceLimitWorks)
            continue;
        for (const Command command : {Command::Copy, Command::Cut, Command::Paste, Command::Intensity}) {
            SCOPED_TRACE(testing::Message() << "cause " << static_cast<int>(cause) << ", command "
                                            << static_cast<int>(command));
            doc.reset();
            doc = std::make_unique<COrielDoc>(app, prompts);
            prompts = test::ScriptedPrompts();
            const bool inMemory = cause == Cause::NoMemory;
            Fill(*doc, inMemory ? 1 : 2, inMemory ? kMemoryFrames : kFrames, !inMemory);
            Select(*doc, 100, inMemory ? kMemoryFrames / 2 : kFrames / 2 + 100);
            const std::string data = doc->GetDataFilePath();
            if (cause == Cause::CutShort)
                fs::resize_file(data, 5000 * 2 * 4 + 3);  // by another program
            // A clip in memory whose first channel is the shorter.
            COrielDoc source(app, prompts);
            Fill(source, doc->GetChannelCount(), 500, false);
            source.Channel(0).sampleCount = source.Channel(0).duration = 300;
            SelectAllSamples(source);
            EditClipboard pasted;
            CopySelection(source, pasted);
            const bool padded = command == Command::Paste && !inMemory;

            EditSession session;
            bool done = false;
            {
                // Room for what the command needs before its large block or
                // file, not for that.
                std::optional<LowerLimit> limit;
                if (cause == Cause::DiskFull)
                    limit.emplace(RLIMIT_FSIZE, 16 * 1024);
                if (cause == Cause::NoMemory)
                    limit.emplace(RLIMIT_AS, MappedBytes() + (8 << 20));
                ASSERT_TRUE(!limit || limit->IsSet());
                switch (command) {
                case Command::Copy: done = EditSession::Copy(*doc, clip, prompts); break;
                case Command::Cut: done = session.CutSelection(*doc, prompts); break;
                case Command::Paste:
                    prompts.answers = {platform::Answer::Ok};  // the padding, when asked
                    done = session.Paste(*doc, pasted, true, prompts);
                    break;
                case Command::Intensity: done = ComputeIntensities(*doc); break;
                }
            }
            EXPECT_FALSE(done);
            ASSERT_FALSE(prompts.messages.empty());
            const std::string& told = prompts.messages.back().text;

            if (padded) {
                ASSERT_GE(prompts.messages.size(), 2u);
                EXPECT_EQ(prompts.messages[0].text.rfind("The channels on the clipboard differ in length:", 0), 0u)
                    << prompts.messages[0].text;
            }

            const char* sentence = command == Command::Copy        ? kCopyError
                                   : command == Command::Paste     ? kPasteError
                                   : command == Command::Intensity ? kIntensityFailed
                                                                   : nullptr;
            std::string reason;
            switch (cause) {
            case Cause::CutShort:
                reason = data + " was cut short by another program: 5000 of " + std::to_string(kFrames) +
                         " frames remain";
                break;
            case Cause::DiskFull: reason = std::strerror(EFBIG); break;
            case Cause::NoMemory:
                reason = command == Command::Copy || command == Command::Paste ? kNoMemoryMessage
                                                                               : "Not enough memory.";
                break;
            }
            if (cause == Cause::NoMemory && command == Command::Cut) {
                EXPECT_EQ(told, kCutError);
            } else if (sentence != nullptr) {
                EXPECT_EQ(told.rfind(std::string(sentence) + "\n\n", 0), 0u) << told;
                EXPECT_NE(told.find(reason), std::string::npos) << told;
            } else {
                EXPECT_EQ(told.find(kCutError), std::string::npos) << told;
                EXPECT_NE(told.find(reason), std::string::npos) << told;
            }
            if (cause == Cause::CutShort) {
                EXPECT_TRUE(told.ends_with(reason)) << told;
            }
            EXPECT_EQ(doc->Channel(0).sampleCount, inMemory ? kMemoryFrames : kFrames) << "nothing was cut";
            if (!inMemory) {
                EXPECT_EQ(doc->GetDataFilePath(), data) << "nor rebuilt";
            }
            EXPECT_EQ(clip.full, 0);
            EXPECT_EQ(doc->Channel(0).intensityValid, 0);
        }
    }
}

// A long recording is read from disk: from a float copy made when it was
// opened, or, for float samples, from the user's file itself. A read error
// names the user's file first, so they know which of their files is at
// stake, and the scratch copy after it.
TEST_F(DocumentEditsTest, AReadErrorNamesTheOpenedRecordingBeforeItsScratchCopy) {
    constexpr std::uint32_t kFrames = 301000;  // 301 s at 1000 Hz
    auto le = [](std::uint32_t v, int bytes) {
        std::string s;
        for (int i = 0; i < bytes; ++i)
            s += static_cast<char>((v >> (8 * i)) & 0xFF);
        return s;
    };
    for (const std::uint16_t bits : {16, 32}) {
        SCOPED_TRACE(bits);
        const std::uint16_t tag = bits == 16 ? 1 : 3;
        const std::uint32_t dataBytes = kFrames * bits / 8;
        const std::string wav = PathIn("long" + std::to_string(bits) + ".wav");
        test::WriteAll(wav, "RIFF" + le(dataBytes + 36, 4) + "WAVEfmt " + le(16, 4) + le(tag, 2) + le(1, 2) +
                                le(1000, 4) + le(1000 * bits / 8, 4) + le(bits / 8, 2) + le(bits, 2) + "data" +
                                le(dataBytes, 4) + std::string(dataBytes, '\0'));
        doc = std::make_unique<COrielDoc>(app, prompts);
        RegisterWaveFormats(doc->Formats());
        ASSERT_TRUE(doc->OnOpenDocument(wav));
        ASSERT_FALSE(IsDocumentInMemory(*doc));
        ASSERT_TRUE(doc->GetDataFile()->WaitForBackgroundFill());
        const std::string data = doc->GetDataFilePath();
        const bool converted = bits == 16;
        if (!test::FailReadsOf(converted ? data : wav))
            GTEST_SKIP() << "no file here whose reads fail with EIO";
        prompts = test::ScriptedPrompts();
        EXPECT_FALSE(ComputeIntensities(*doc));
        ASSERT_FALSE(prompts.messages.empty());
        const std::string reason = converted ? "Cannot read \"" + wav + "\" from its scratch copy \"" + data +
                                                   "\": " + std::strerror(EIO)
                                             : "Cannot read \"" + wav + "\": " + std::strerror(EIO);
        EXPECT_EQ(prompts.messages.back().text, std::string(kIntensityFailed) + "\n\n" + reason);
    }
}

// A recording long enough to be read back into a scratch data file (400 s at
// 1000 Hz): the undo gives back its frames and the min/max summaries they had
// (the same ones, when there were any, so the reader need not pass over the
// frames again), even when the next edit writes the undo copy anew while
// the restored data file is still being filled from it.
TEST_F(DocumentEditsTest, UndoOfALongFileBackedRecordingKeepsItsSummaries) {
    constexpr int kChannels = 3;
    constexpr int kCount = 400000;
    auto sameSummary = [](const SampleSummary& a, const SampleSummary& b) {
        bool same = a.SampleCount() == b.SampleCount();
        for (int level = 0; same && level < SampleSummary::LevelCount(); ++level)
            same = a.GetLevel(level).min == b.GetLevel(level).min && a.GetLevel(level).max == b.GetLevel(level).max;
        return same;
    };
    std::vector<std::vector<float>> samples(kChannels);
    std::string frames(static_cast<std::size_t>(kChannels) * kCount * 4, '\0');
    for (int c = 0; c < kChannels; ++c) {
        for (int k = 0; k < kCount; ++k)
            samples[static_cast<std::size_t>(c)].push_back(static_cast<float>(c * 10000 + k));
        for (int k = 0; k < kCount; ++k)
            std::memcpy(&frames[(static_cast<std::size_t>(k) * kChannels + c) * 4],
                        &samples[static_cast<std::size_t>(c)][static_cast<std::size_t>(k)], 4);
    }
    for (const bool summarised : {true, false}) {
        SCOPED_TRACE(summarised ? "with summaries" : "without summaries");
        auto d = std::make_unique<COrielDoc>(app, prompts);
        Fill(*d, kChannels, kCount, true);
        std::vector<std::shared_ptr<const SampleSummary>> made;
        for (int c = 0; c < kChannels; ++c) {
            CChannels& ch = d->Channel(c);
            made.push_back(summarised ? std::make_shared<const SampleSummary>(
                                            SampleSummary::FromSamples(samples[static_cast<std::size_t>(c)]))
                                      : nullptr);
            ch.samplesSummary = made.back();
        }
        EditSession session;
        ASSERT_TRUE(session.SaveUndoFile(*d, prompts));
        Select(*d, 100, 200000);
        CutSelectionData(*d);
        ASSERT_TRUE(session.RestoreUndoFile(*d, prompts));
        ASSERT_TRUE(session.SaveUndoFile(*d, prompts));
        ASSERT_FALSE(IsDocumentInMemory(*d));
        ASSERT_TRUE(d->GetDataFile()->WaitForBackgroundFill());
        EXPECT_TRUE(test::ReadAll(d->GetDataFilePath()) == frames);
        for (int c = 0; c < kChannels; ++c) {
            SCOPED_TRACE(c);
            const CChannels& ch = d->Channel(c);
            EXPECT_EQ(ch.sampleCount, kCount);
            ASSERT_NE(ch.samplesSummary, nullptr);
            if (summarised) {
                EXPECT_EQ(ch.samplesSummary, made[static_cast<std::size_t>(c)]);
            }
            EXPECT_TRUE(sameSummary(*ch.samplesSummary,
                                    SampleSummary::FromSamples(samples[static_cast<std::size_t>(c)])));
        }
    }
}

TEST_F(DocumentEditsTest, UndoFilesOfSameTitledDocumentsDiffer) {
    Fill(*doc, 1, 10, false);
    Fill(*other, 1, 10, false);
    doc->SetTitle("take");
    other->SetTitle("take");
    std::string first;
    {
        EditSession a, b;
        ASSERT_TRUE(a.SaveUndoFile(*doc, prompts));
        ASSERT_TRUE(b.SaveUndoFile(*other, prompts));
        EXPECT_NE(a.UndoPath(), b.UndoPath());
        EXPECT_EQ(fs::path(a.UndoPath()).filename().string(), "take@@tmp");
        first = a.UndoPath();
    }
    EXPECT_FALSE(fs::exists(first)) << "the session removes its undo file";
}

TEST_F(DocumentEditsTest, AnUndoFileNameThatWasTakenStaysWithItsOwner) {
    // Another program's file under the name the undo copy would take.
    const std::string foreign = PathIn("take@@tmp");
    test::WriteAll(foreign, "not ours");
    Fill(*doc, 1, 10, false);
    doc->SetTitle("take");
    ASSERT_TRUE(platform::BeginScratchRun(dir));
    {
        EditSession session;
        ASSERT_TRUE(session.SaveUndoFile(*doc, prompts));
        EXPECT_EQ(fs::path(session.UndoPath()).filename().string(), "take(2)@@tmp");
        platform::EndScratchRun();  // as if the program ended with the session open
    }
    EXPECT_EQ(test::ReadAll(foreign), "not ours");
}

// Against another program: sox's trim and concatenation of the same spans.
TEST_F(DocumentEditsTest, CutAndPasteMatchSox) {
    if (!test::HaveTool("sox"))
        GTEST_SKIP() << "sox not installed";
    const std::string wav = PathIn("stereo.wav"), clipWav = PathIn("clip.wav");
    ASSERT_EQ(test::RunCommand("sox -n -r 16000 -e floating-point -b 32 -c 2 '" + wav +
                               "' synth 2.0 sine 300 sine 440 gain -3"),
              0);
    ASSERT_EQ(test::RunCommand("sox -n -r 16000 -e floating-point -b 32 -c 2 '" + clipWav +
                               "' synth 0.25 square 200 sine 900 gain -6"),
              0);
    auto soxFloats = [&](const std::string& args) {
        const std::string out = PathIn("sox.f32");
        EXPECT_EQ(test::RunCommand("sox " + args + " -t f32 '" + out + "'"), 0);
        const std::string bytes = test::ReadAll(out);
        std::vector<float> v(bytes.size() / 4);
        std::memcpy(v.data(), bytes.data(), v.size() * 4);
        return v;
    };
    auto frames = [](const COrielDoc& d) {
        std::vector<float> v;
        const auto a = Samples(d.Channel(0)), b = Samples(d.Channel(1));
        for (std::size_t k = 0; k < a.size(); ++k) {
            v.push_back(a[k]);
            v.push_back(b[k]);
        }
        return v;
    };
    ASSERT_TRUE(doc->OnOpenDocument(wav));
    Select(*doc, 16000, 24000);
    CopySelection(*doc, clip);
    CutSelectionData(*doc);
    ASSERT_EQ(test::RunCommand("sox '" + wav + "' '" + PathIn("a.wav") + "' trim 0 1.0"), 0);
    ASSERT_EQ(test::RunCommand("sox '" + wav + "' '" + PathIn("b.wav") + "' trim 1.5"), 0);
    EXPECT_EQ(frames(*doc), soxFloats("'" + PathIn("a.wav") + "' '" + PathIn("b.wav") + "'"));

    ASSERT_TRUE(other->OnOpenDocument(clipWav));
    SelectAllSamples(*other);
    CopySelection(*other, clip);
    const double end = doc->Channel(0).sampleCount;
    Select(*doc, end, end);
    PasteClipboard(*doc, clip, false);
    EXPECT_EQ(frames(*doc), soxFloats("'" + PathIn("a.wav") + "' '" + PathIn("b.wav") + "' '" + clipWav + "'"));
}

}  // namespace
}  // namespace vocomet
