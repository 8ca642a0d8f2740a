/*
 * Checks UpdateViewCommand, which maps a ViewCommand and a ViewCommandState snapshot to whether
 * the command is enabled and, for some commands, a menu text. EnabledIn walks every command index
 * below kViewCommandCount to collect the enabled set, and Loaded builds a two-channel document
 * state that each test then adjusts flag by flag. Table-driven cases cover paste, zoom, log and
 * EGG entries, recording, undo, the texts that name channels, and hidden channels. Most cases
 * compare the whole set of enabled commands in a group, so a command that is enabled when it
 * should not be fails the test just as a missing one does.
 */
#include "app/CommandEnabling.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <tuple>

namespace vocomet {
namespace {

using C = ViewCommand;

// Takes ViewCommand values to run from 0 to kViewCommandCount - 1 and casts each index back to a
// command.
std::set<C> EnabledIn(const ViewCommandState& s) {
    std::set<C> on;
    for (int i = 0; i < kViewCommandCount; ++i)
        if (UpdateViewCommand(static_cast<C>(i), s).enabled)
            on.insert(static_cast<C>(i));
    return on;
}

std::string TextOf(C c, const ViewCommandState& s) { return UpdateViewCommand(c, s).text.value_or("<none>"); }

// A document with two channels loaded from a file.
ViewCommandState Loaded() {
    // neverSaved is false, as for a document opened from a file; the other flags keep their
    // constructed values.
    ViewCommandState s;
    s.dataLoaded = true;
    s.neverSaved = false;
    s.channelCount = 2;
    return s;
}

TEST(CommandEnabling, ANewEmptyDocumentOffersOnlyRecordPlayAndTheTwoOptions) {
    ViewCommandState s;  // as constructed
    // The enabled set of a default state: no data, no clipboard, nothing recording.
    const std::set<C> base{C::RecordPlayRecord, C::RecordPlayPlayAll, C::OptionsRecordPlay, C::OptionsCalibration};
    EXPECT_EQ(EnabledIn(s), base);
    EXPECT_EQ(TextOf(C::ChannelsSetReferenceForClickedChannel, s), "No channel is clicked");
    EXPECT_EQ(TextOf(C::AnalysisAverageSelectedChannel, s), "No channel is clicked");
    EXPECT_EQ(TextOf(C::EggSetChannel, s), "Assigned Channel for EGG: None...");
    EXPECT_EQ(TextOf(C::LabelsMode, s), "Enable Label Entry Mode");
    EXPECT_EQ(TextOf(C::OptionsRecordPlay, s), "Record/Play...");

    // A full clipboard alone adds Paste, because a paste can fill an empty document.
    s.clipboardFull = true;
    std::set<C> withPaste = base;
    withPaste.insert(C::EditPaste);
    EXPECT_EQ(EnabledIn(s), withPaste);

    // Five commands carry a text of their own; the others none.
    int texts = 0;
    for (int i = 0; i < kViewCommandCount; ++i)
        texts += UpdateViewCommand(static_cast<C>(i), s).text ? 1 : 0;
    EXPECT_EQ(texts, 5);
}

TEST(CommandEnabling, PasteNeedsTheClipboardAndOnALoadedDocumentAPlace) {
    // The columns are clipboard, data loaded, marker, selection and the expected Paste state.
    // Without data only the clipboard counts; with data Paste also needs a marker or a selection,
    // so the row {true, true, false, false} is off.
    const struct {
        bool clipboard, data, marker, selection, enabled;
    } cases[] = {
        {false, false, false, false, false}, {true, false, false, false, true},
        {false, true, true, true, false},    {true, true, false, false, false},
        {true, true, true, false, true},     {true, true, false, true, true},
    };
    for (const auto& c : cases) {
        // Loaded sets data and two channels; the constructed state has neither.
        ViewCommandState s = c.data ? Loaded() : ViewCommandState{};
        s.clipboardFull = c.clipboard;
        s.markerShown = c.marker;
        s.selectionShown = c.selection;
        EXPECT_EQ(UpdateViewCommand(C::EditPaste, s).enabled, c.enabled)
            << c.clipboard << c.data << c.marker << c.selection;
    }
}

TEST(CommandEnabling, ZoomRules) {
    // Each row lists the zoom commands expected to be on: unzoom, in and home whenever data is
    // loaded; out only with canScroll; zoom from the cursor only with a marker; zoom to the
    // selection only with a selection.
    const struct {
        const char* name;
        bool scroll, marker, selection;
        std::set<C> zoom;
    } cases[] = {
        {"data only", false, false, false, {C::ZoomUnzoom, C::ZoomIn, C::ZoomHome}},
        {"can scroll", true, false, false, {C::ZoomUnzoom, C::ZoomIn, C::ZoomHome, C::ZoomOut}},
        {"marker", false, true, false, {C::ZoomUnzoom, C::ZoomIn, C::ZoomHome, C::ZoomFromCursorForDuration}},
        {"selection", false, false, true, {C::ZoomUnzoom, C::ZoomIn, C::ZoomHome, C::ZoomSelection}},
    };
    const std::set<C> allZoom{C::ZoomUnzoom, C::ZoomIn, C::ZoomOut, C::ZoomSelection, C::ZoomFromCursorForDuration,
                              C::ZoomHome};
    for (const auto& c : cases) {
        ViewCommandState s = Loaded();
        s.canScroll = c.scroll;
        s.markerShown = c.marker;
        s.selectionShown = c.selection;
        std::set<C> on;
        for (C z : allZoom)
            if (UpdateViewCommand(z, s).enabled)
                on.insert(z);
        EXPECT_EQ(on, c.zoom) << c.name;
    }
    // Without data nothing zooms, whatever the flags say.
    ViewCommandState empty;
    empty.canScroll = empty.markerShown = empty.selectionShown = true;
    for (C z : allZoom)
        EXPECT_FALSE(UpdateViewCommand(z, empty).enabled);
}

TEST(CommandEnabling, LogEntriesNeedTheLogWindowAndEggEntriesTheCycles) {
    const std::set<C> logEntries{C::LogEnterAtMarker,    C::LogEnterDuration,     C::LogEnterDataSelection,
                                 C::LogEnterEggAtMarker, C::LogEnterEggSelection, C::LogEnterEggAll};
    // Nothing is enabled while the log window is closed. The marker entry needs a marker, the
    // duration and data-selection entries need a selection, and the EGG entries also need
    // eggChannel within the channels and valid cycles, with LogEnterEggAll following either of
    // them.
    const struct {
        const char* name;
        bool log, marker, selection;
        int egg;
        bool cycles;
        std::set<C> on;
    } cases[] = {
        {"log closed", false, true, true, 1, true, {}},
        {"marker", true, true, false, -1, false, {C::LogEnterAtMarker}},
        {"selection", true, false, true, -1, false, {C::LogEnterDuration, C::LogEnterDataSelection}},
        {"egg without cycles", true, true, false, 1, false, {C::LogEnterAtMarker}},
        {"egg at marker", true, true, false, 1, true, {C::LogEnterAtMarker, C::LogEnterEggAtMarker, C::LogEnterEggAll}},
        {"egg selection",
         true,
         false,
         true,
         1,
         true,
         {C::LogEnterDuration, C::LogEnterDataSelection, C::LogEnterEggSelection, C::LogEnterEggAll}},
        {"egg index past the channels", true, true, false, 2, true, {C::LogEnterAtMarker}},
    };
    for (const auto& c : cases) {
        ViewCommandState s = Loaded();
        s.logOpen = c.log;
        s.markerShown = c.marker;
        s.selectionShown = c.selection;
        s.eggChannel = c.egg;
        s.eggCyclesValid = c.cycles;
        std::set<C> on;
        for (C e : logEntries)
            if (UpdateViewCommand(e, s).enabled)
                on.insert(e);
        EXPECT_EQ(on, c.on) << c.name;
    }
}

TEST(CommandEnabling, AnEggChannelCountsOnlyInsideTheChannels) {
    // -1 and -2 lie below the first channel, and 2 and 19 are at or past the count of two, so all
    // four mean no EGG channel and the stored name is ignored.
    for (int egg : {-1, -2, 2, 19}) {
        ViewCommandState s = Loaded();
        s.selectionShown = true;
        s.eggChannel = egg;
        s.eggChannelName = "Stale";
        EXPECT_FALSE(UpdateViewCommand(C::EggAnalysisAll, s).enabled) << egg;
        EXPECT_FALSE(UpdateViewCommand(C::EggAnalysisSelection, s).enabled) << egg;
        EXPECT_EQ(TextOf(C::EggSetChannel, s), "Assigned Channel for EGG: None...") << egg;
        // The commands that choose the EGG channel and set its options stay on even without a
        // valid channel.
        EXPECT_TRUE(UpdateViewCommand(C::EggSetChannel, s).enabled);
        EXPECT_TRUE(UpdateViewCommand(C::EggOption, s).enabled);
    }
    ViewCommandState s = Loaded();
    s.eggChannel = 1;
    s.eggChannelName = "EGG";
    EXPECT_TRUE(UpdateViewCommand(C::EggAnalysisAll, s).enabled);
    // Channel 1 is valid but no selection is shown, so only the analysis of the whole recording is
    // on.
    EXPECT_FALSE(UpdateViewCommand(C::EggAnalysisSelection, s).enabled);
    EXPECT_EQ(TextOf(C::EggSetChannel, s), "Assigned Channel for EGG: EGG...");
}

TEST(CommandEnabling, RecordFollowsNeverSavedAndWaitsWhileRecordingIsBusy) {
    // New document, after a file was opened or saved, after a finished
    // recording became the document; a new document while a record form is
    // open or a recording runs.
    for (const auto& [neverSaved, data, busy, on] :
         {std::tuple{true, false, false, true}, std::tuple{false, true, false, false},
          std::tuple{true, true, false, true}, std::tuple{true, false, true, false}}) {
        // Record is on only for a never-saved document with no recording busy, whether or not data
        // is loaded; PlayAll stays on in all four rows.
        ViewCommandState s;
        s.neverSaved = neverSaved;
        s.dataLoaded = data;
        s.channelCount = data ? 1 : 0;
        s.recordingBusy = busy;
        EXPECT_EQ(UpdateViewCommand(C::RecordPlayRecord, s).enabled, on) << neverSaved << data << busy;
        EXPECT_TRUE(UpdateViewCommand(C::RecordPlayPlayAll, s).enabled);
    }
}

TEST(CommandEnabling, ClickedChannelNamesGoInVerbatim) {
    ViewCommandState s = Loaded();
    s.clickedChannel = 1;
    // The leading and trailing spaces and the quotes must reach every text unchanged, with no
    // trimming or escaping.
    s.clickedChannelName = "  EGG \"2\" ";
    s.eggChannel = 1;
    s.eggChannelName = s.clickedChannelName;
    EXPECT_TRUE(UpdateViewCommand(C::ChannelsSetReferenceForClickedChannel, s).enabled);
    EXPECT_EQ(TextOf(C::ChannelsSetReferenceForClickedChannel, s), "Set Reference only for:   EGG \"2\" ");
    EXPECT_EQ(TextOf(C::EggSetChannel, s), "Assigned Channel for EGG:   EGG \"2\" ...");
    // Averaging one channel also needs the document's selection.
    EXPECT_FALSE(UpdateViewCommand(C::AnalysisAverageSelectedChannel, s).enabled);
    EXPECT_EQ(TextOf(C::AnalysisAverageSelectedChannel, s), "No channel is clicked");
    s.documentSelection = true;
    EXPECT_TRUE(UpdateViewCommand(C::AnalysisAverageSelectedChannel, s).enabled);
    EXPECT_EQ(TextOf(C::AnalysisAverageSelectedChannel, s), "Average Channel:   EGG \"2\" ");
    EXPECT_TRUE(UpdateViewCommand(C::AnalysisAverageAllChannels, s).enabled);

    // A click index the document no longer has names nothing.
    s.clickedChannel = 2;
    EXPECT_FALSE(UpdateViewCommand(C::ChannelsSetReferenceForClickedChannel, s).enabled);
    EXPECT_EQ(TextOf(C::ChannelsSetReferenceForClickedChannel, s), "No channel is clicked");
}

TEST(CommandEnabling, AChannelHiddenSinceItWasClickedIsNotAveraged) {
    ViewCommandState s = Loaded();
    s.clickedChannel = 1;
    s.clickedChannelName = "Vowel";
    // With the clicked channel hidden, the text gains " (hidden)" and the command stays off
    // whether or not there is a selection.
    s.clickedChannelShown = false;
    for (const bool selection : {false, true}) {
        s.documentSelection = selection;
        EXPECT_FALSE(UpdateViewCommand(C::AnalysisAverageSelectedChannel, s).enabled) << selection;
        EXPECT_EQ(TextOf(C::AnalysisAverageSelectedChannel, s), "Average Channel: Vowel (hidden)") << selection;
    }
    // The other channels still average.
    EXPECT_TRUE(UpdateViewCommand(C::AnalysisAverageAllChannels, s).enabled);
}

TEST(CommandEnabling, UndoFollowsARealCopyEvenWhenACutTookEverything) {
    ViewCommandState s = Loaded();
    // Undo follows undoAvailable alone, not the loaded data.
    EXPECT_FALSE(UpdateViewCommand(C::EditUndo, s).enabled);
    s.undoAvailable = true;
    EXPECT_TRUE(UpdateViewCommand(C::EditUndo, s).enabled);
    s.dataLoaded = false;  // a Cut of the whole recording
    s.channelCount = 0;
    EXPECT_TRUE(UpdateViewCommand(C::EditUndo, s).enabled);
}

TEST(CommandEnabling, LabelModeAndRecordPlayTextsFollowTheState) {
    ViewCommandState s = Loaded();
    s.labelMode = true;
    // audioBoxPresent changes the Record/Play options text away from its default wording.
    s.audioBoxPresent = true;
    EXPECT_EQ(TextOf(C::LabelsMode, s), "Disable Label Entry Mode");
    EXPECT_EQ(TextOf(C::OptionsRecordPlay, s), "Sonetta Play...");
    EXPECT_TRUE(UpdateViewCommand(C::LabelsMode, s).enabled);
}

}  // namespace
}  // namespace vocomet
