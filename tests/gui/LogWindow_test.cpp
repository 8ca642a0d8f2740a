/*
 * Tests the log window: a CFrameLog parented to the CMainFrame, whose CFormLog grid takes LogEntry
 * rows (source file, description, values, comments) and saves them as tab-separated text with CRLF
 * line ends. OnLogNew and OnLogOpen create the window or reuse it: a second New only raises the
 * open one, and Open is refused while one exists. Paths and answers come from ScriptedPrompts.
 * PromptSaveAndClose asks to save a modified log and closes only once it is saved or declined.
 * ViewEntriesTest adds a document view with two synthetic channels and checks that each log
 * command of the view adds rows only while a log is open. It also covers a 60000-row batch and
 * entries whose samples fail to read.
 */
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QMdiArea>
#include <QTest>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/LogEntryBuilders.h"
#include "app/LogFile.h"
#include "ui/shell/CChildFrame.h"
#include "ui/shell/CFormLog.h"
#include "ui/shell/CFrameLog.h"
#include "ui/shell/CMainFrame.h"
#include "ui/shell/COrielView.h"
#include "ui/widgets/GridTableView.h"
#include "core/ApplicationState.h"
#include "core/COrielDoc.h"
#include "core/NativeReaders.h"
#include "support/BackgroundWork.h"
#include "support/FailingReads.h"
#include "support/NativeFixtureWriter.h"
#include "support/ScriptedPrompts.h"
#include "support/TestPaths.h"
#include "gui/GuiTestSupport.h"

namespace vocomet {
namespace {

using platform::Answer;

std::string ReadAll(const std::string& path) {
    // Binary mode keeps the CRLF line ends the log writes.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every entry names the same source file, so the first column of each row is known in advance.
LogEntry Entry(const char* description, std::initializer_list<double> values) {
    LogEntry e;
    e.SetSource("take1.vcm");
    e.SetDescription(description);
    for (double v : values)
        e.AddValue(v);
    return e;
}

// Runs the posted deleteLater calls, so closed windows are destroyed before the next step or the
// fixture's teardown.
void DeleteLater() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

class LogWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = test::FreshTempDir();
        app.tempFolder = dir;
    }
    std::string PathIn(const std::string& name) const { return (std::filesystem::path(dir) / name).string(); }

    std::string dir;
    ApplicationState app;
    test::ScriptedPrompts prompts;
    // OnLogNew and OnLogOpen write the window's position here, with x at [0] and y at [1].
    WindowPlacement placement{};
    // Declared last, so it is destroyed before the prompts and state declared above it.
    CMainFrame frame;
};

TEST_F(LogWindowTest, NewLogTakesEntriesAndIsNeverClosedUnsavedAfterYes) {
    CFrameLog* log = OnLogNew(frame, prompts, placement);
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(frame.LogFrame(), log);
    EXPECT_EQ(log->parentWidget(), &frame);
    EXPECT_EQ(log->windowTitle(), QStringLiteral("Untitled LogWindow"));
    EXPECT_EQ(OnLogNew(frame, prompts, placement), log);  // only brought to the top
    ASSERT_TRUE(QTest::qWaitForWindowExposed(log));
    // A first log window is placed at 20, 20.
    EXPECT_EQ(placement[0], 20);
    EXPECT_EQ(placement[1], 20);
    EXPECT_FALSE(log->IsLogModified());

    log->AddEntry(Entry("Marker Entry: time ,Audio ,EGG", {123.4567, 0.25, -1.5}));
    log->AddEntry(Entry("Duration Entry: start, end, duration ", {10.0, 20.0, 10.0}));
    EXPECT_TRUE(log->IsLogModified());
    GridModel& grid = log->Form()->Grid();
    // Six columns: file name, definition, the three values of the longest entry, and comments.
    EXPECT_EQ(grid.GetColumnCount(), 6);
    EXPECT_EQ(grid.GetRowCount(), 2);
    log->resize(640, 220);
    QApplication::processEvents();
    EXPECT_TRUE(test::KeepScreenshot(*log, "log-window.png"));

    // Yes, then Save As cancelled: nothing was saved, the window stays.
    prompts.answers = {Answer::Yes};
    prompts.paths = {std::nullopt};
    // Yes leads to Save As; the nullopt path stands for a cancelled file dialog, so the close is
    // refused.
    EXPECT_FALSE(log->PromptSaveAndClose());
    EXPECT_EQ(prompts.LastMessage(), "Save log file-- Untitled LogWindow --, before closing.");
    EXPECT_EQ(prompts.messages.back().buttons, platform::Buttons::YesNo);
    EXPECT_EQ(prompts.messages.back().icon, platform::Icon::Question);
    EXPECT_EQ(frame.LogFrame(), log);
    EXPECT_TRUE(log->isVisible());

    // The same at application exit: the exit is cancelled.
    prompts.answers = {Answer::Yes};
    prompts.paths = {std::nullopt};
    frame.show();
    // Closing the main frame asks the log the same question and is refused as well.
    EXPECT_FALSE(frame.close());
    EXPECT_EQ(frame.LogFrame(), log);

    // Yes and a file: written, then closed.
    const std::string path = PathIn("session.txt");
    prompts.answers = {Answer::Yes};
    prompts.paths = {path};
    EXPECT_TRUE(log->PromptSaveAndClose());
    EXPECT_EQ(frame.LogFrame(), nullptr);
    EXPECT_EQ(prompts.saveRequests.back().title, "Save As Text");
    EXPECT_EQ(prompts.saveRequests.back().defaultSuffix, "txt");
    // rfind with position 0 checks that the file starts with the header and the first row; values
    // are written with three decimals, so 123.4567 becomes 123.457 and 0.25 becomes 0.250.
    EXPECT_EQ(ReadAll(path).rfind("File Name\tEntry definition and order\tEntry 1\tEntry 2\tEntry 3\tComments\t\r\n"
                                  "take1.vcm\tMarker Entry: time ,Audio ,EGG\t123.457\t0.250\t-1.500\t\t\r\n",
                                  0),
              0u);
    DeleteLater();
}

TEST_F(LogWindowTest, SaveAsTitlesTheWindowAndSaveWritesOnlyWhenModified) {
    CFrameLog* log = OnLogNew(frame, prompts, placement);
    ASSERT_NE(log, nullptr);
    log->AddEntry(Entry("Marker Entry: time", {1.0}));
    const std::string path = PathIn("named.txt");
    prompts.paths = {path};
    // SaveLogAs returns 1 on success and names the window after the file without its extension.
    EXPECT_EQ(log->SaveLogAs(), 1);
    EXPECT_EQ(log->windowTitle(), QStringLiteral("named"));
    EXPECT_EQ(log->GetLogPath(), path);
    EXPECT_FALSE(log->IsLogModified());
    // The file is removed, so that any write by SaveLog would show up as a new file.
    std::filesystem::remove(path);
    EXPECT_TRUE(log->SaveLog());  // not modified: nothing written
    EXPECT_FALSE(std::filesystem::exists(path));
    // A user's edit makes it modified again.
    log->Form()->Grid().SetCellByUser(0, 3, "creaky");
    EXPECT_TRUE(log->IsLogModified());
    EXPECT_TRUE(log->SaveLog());
    EXPECT_NE(ReadAll(path).find("\tcreaky\t\r\n"), std::string::npos);
    // Closing an unmodified log asks nothing.
    const std::size_t asked = prompts.messages.size();
    EXPECT_TRUE(log->PromptSaveAndClose());
    EXPECT_EQ(prompts.messages.size(), asked);
    DeleteLater();
}

// A log written by the window reads back with the decimals it was written
// with, and every column is at least as wide as its header text.
TEST_F(LogWindowTest, ReopenedLogShowsItsDecimalsAndWholeHeaders) {
    const std::string path = PathIn("measured.txt");
    {
        CFrameLog* log = OnLogNew(frame, prompts, placement);
        ASSERT_NE(log, nullptr);
        // 0.018 and 1234.5 are written with three decimals and must read back as 0.018 and
        // 1234.500.
        log->AddEntry(Entry("FFT/LPC Marker Entry: freq., FFT_dB ", {0.018, 1234.5}));
        prompts.paths = {path};
        ASSERT_EQ(log->Form()->SaveLogAs(), 1);
        EXPECT_TRUE(log->PromptSaveAndClose());
        DeleteLater();
    }
    prompts.paths = {path};
    CFrameLog* log = OnLogOpen(frame, prompts, placement);
    ASSERT_NE(log, nullptr);
    log->resize(700, 300);
    // A short wait lets the column widths settle after the resize.
    QTest::qWait(20);
    GridModel& grid = log->Form()->Grid();
    ASSERT_EQ(grid.GetRowCount(), 1);
    EXPECT_EQ(grid.GetCellText(0, 2), "0.018");
    EXPECT_EQ(grid.GetCellText(0, 3), "1234.500");
    GridTableView* table = log->Form()->Table();
    const QFontMetrics fm(table->horizontalHeader()->font());
    for (int c = 0; c < grid.GetColumnCount(); ++c)
        EXPECT_GE(table->columnWidth(c), fm.horizontalAdvance(QString::fromStdString(grid.GetColumnCaption(c))))
            << grid.GetColumnCaption(c);
    EXPECT_TRUE(log->PromptSaveAndClose());
    DeleteLater();
}

TEST_F(LogWindowTest, OpenedLogIsOwnedByTheMainFrameAndAFailedReadRemovesIt) {
    const std::string path = PathIn("earlier.txt");
    {
        std::ofstream out(path, std::ios::binary);
        // A minimal valid log: a header with one value column and one row, with CRLF line ends.
        out << "File Name\tEntry definition and order\tEntry 1\tComments\t\r\nx\tMarker Entry: time\t2.5\tok\t\r\n";
    }
    prompts.paths = {path};
    CFrameLog* log = OnLogOpen(frame, prompts, placement);
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(prompts.openRequests.back().title, "Open a log file");
    EXPECT_EQ(log->parentWidget(), &frame);
    EXPECT_EQ(frame.LogFrame(), log);
    EXPECT_EQ(log->windowTitle(), QStringLiteral("earlier"));
    EXPECT_FALSE(log->IsLogModified());
    EXPECT_EQ(log->Form()->Grid().GetRowCount(), 1);
    // Open is for when no log is open.
    prompts.paths = {path};
    // A second Open while a log is open returns nullptr and leaves the existing window in place.
    EXPECT_EQ(OnLogOpen(frame, prompts, placement), nullptr);
    EXPECT_TRUE(log->PromptSaveAndClose());
    DeleteLater();

    const std::string bad = PathIn("bad.txt");
    {
        std::ofstream out(bad, std::ios::binary);
        // A header without the expected captions is refused as not valid, and no CFrameLog is left
        // among the frame's children.
        out << "a\tb\t\r\n";
    }
    prompts.paths = {bad};
    EXPECT_EQ(OnLogOpen(frame, prompts, placement), nullptr);
    EXPECT_EQ(prompts.LastMessage(), kLogErrorNotValid);
    EXPECT_EQ(frame.LogFrame(), nullptr);
    EXPECT_TRUE(frame.findChildren<CFrameLog*>().isEmpty());
}

class ViewEntriesTest : public LogWindowTest {
protected:
    // Two in-memory channels of 1000 samples at 10000 per second, that is 100 ms; Audio's sample k
    // holds k and EGG's holds -k, and both select 10 to 20.
    void SetUp() override {
        LogWindowTest::SetUp();
        auto document = std::make_unique<COrielDoc>(app, prompts);
        doc = document.get();
        doc->SetTitle("take1.vcm");
        doc->SetChannelCount(2);
        // Set directly, since no file is read for these channels.
        doc->dataLoaded = 1;
        const char* names[] = {"Audio", "EGG"};
        for (int i = 0; i < 2; ++i) {
            CChannels& ch = doc->Channel(i);
            ch.name = names[i];
            ch.rate = 10000.0;
            ch.duration = 100.0;
            ch.sampleCount = 1000.0;
            ch.show = 1;
            ch.samples = platform::FloatBlock::Allocate(1000);
            for (std::size_t k = 0; k < 1000; ++k)
                ch.samples[k] = static_cast<float>(k) * (i ? -1.0f : 1.0f);
            ch.selStartTime = 10.0;
            ch.selEndTime = 20.0;
        }
        child = new CChildFrame(std::move(document));
        frame.MdiArea()->addSubWindow(child);
        view = child->GetView();
    }

    // Returns -1 when no log is open, so it differs from an empty log.
    int Rows() { return frame.LogFrame() ? frame.LogFrame()->Form()->Grid().GetRowCount() : -1; }

    COrielDoc* doc = nullptr;
    CChildFrame* child = nullptr;
    COrielView* view = nullptr;
};

TEST_F(ViewEntriesTest, EntriesGoToTheOpenLogOnly) {
    view->markerShown = true;
    view->selectionShown = true;
    EXPECT_FALSE(view->CanLogEnterAtMarker());  // no log window
    view->OnLogEnterAtMarker();                  // does nothing
    ASSERT_NE(OnLogNew(frame, prompts, placement), nullptr);
    EXPECT_EQ(view->LogFrame(), frame.LogFrame());
    EXPECT_TRUE(view->CanLogEnterAtMarker());
    EXPECT_TRUE(view->CanLogEnterDuration());
    // The EGG commands need valid cycles on the channel named in the EGG settings.
    EXPECT_FALSE(view->CanLogEnterEGGAll());  // no EGG channel

    view->OnLogEnterAtMarker();
    view->OnLogEnterDuration();
    EXPECT_EQ(Rows(), 2);

    doc->settings.logSelectionStep = 2.0;
    // A step of 2 over 10 to 20 adds five rows, at 10, 12, 14, 16 and 18.
    view->OnLogEnterDataSelection();
    EXPECT_EQ(Rows(), 7);
    GridModel& grid = frame.LogFrame()->Form()->Grid();
    // The last row is at 18 ms; Audio's sample there is index 18 × 10 = 180, whose value is its
    // index.
    EXPECT_EQ(std::get<double>(grid.GetCell(6, 2)), 18.0);
    EXPECT_EQ(std::get<double>(grid.GetCell(6, 3)), 180.0);

    // A step of 0 is refused with a message and adds nothing.
    doc->settings.logSelectionStep = 0.0;
    view->OnLogEnterDataSelection();
    EXPECT_EQ(Rows(), 7);
    EXPECT_EQ(prompts.LastMessage(), kLogStepNotPositive);

    // EGG cycles of the second channel: three cycles give two rows.
    CChannels& egg = doc->Channel(1);
    // Three cycles whose criterion rises are at 11, 14 and 17, each falling 1 ms later.
    for (double t : {11.0, 14.0, 17.0}) {
        ArrayCycle c;
        c.criterionRise.time = t;
        c.criterionFall.time = t + 1.0;
        egg.cycles.Add(c);
    }
    egg.cyclesValid = 1;
    doc->settings.egg.channel = 1;
    EXPECT_TRUE(view->CanLogEnterEGGAll());
    view->OnLogEnterEGGAll();
    EXPECT_EQ(Rows(), 9);
    // The columns grow to file, definition, nine values and comments.
    EXPECT_EQ(grid.GetColumnCount(), 2 + 9 + 1);
    view->OnLogEnterEGGSelection();  // 11 and 14 lie inside 10..20
    EXPECT_EQ(Rows(), 11);
    view->OnLogEnterEGGAtMarker();
    EXPECT_EQ(Rows(), 12);

    // Closing the log (No) turns the commands off again.
    prompts.answers = {Answer::No};
    // No closes the log unsaved, and the commands turn off again.
    EXPECT_TRUE(frame.LogFrame()->PromptSaveAndClose());
    EXPECT_FALSE(view->CanLogEnterAtMarker());
    DeleteLater();
}

TEST_F(ViewEntriesTest, ASixtySecondSelectionAtOneMillisecondGoesInAsOneBatch) {
    for (int i = 0; i < 2; ++i) {
        CChannels& ch = doc->Channel(i);
        ch.duration = 60000.0;
        ch.sampleCount = 600000.0;
        ch.samples = platform::FloatBlock::Allocate(600000);
        ch.selStartTime = 0.0;
        ch.selEndTime = 60000.0;
    }
    doc->settings.logSelectionStep = 1.0;
    CFrameLog* log = OnLogNew(frame, prompts, placement);
    ASSERT_NE(log, nullptr);
    int layouts = 0;
    // Counts Layout changes, to show that the table view was told once for the whole batch and not
    // once per row.
    log->Form()->Grid().AddListener([&](const GridChange& c) { layouts += c.kind == GridChange::Layout; });
    view->OnLogEnterDataSelection();
    // A selection of 60 s at a 1 ms step gives 60000 rows.
    EXPECT_EQ(Rows(), 60000);
    EXPECT_EQ(layouts, 1);  // the table view followed once
    EXPECT_EQ(log->Form()->Table()->model()->rowCount(), 60000);
    prompts.answers = {Answer::No};
    EXPECT_TRUE(log->PromptSaveAndClose());
    DeleteLater();
}

// A recording kept on disk whose scratch copy can no longer be read: each
// entry that reads samples says which file and why, and the log gains no
// row; an entry that reads none still goes in.
TEST_F(LogWindowTest, EntriesOfSamplesThatCannotBeReadSayWhyAndAddNoRow) {
    const std::string path = PathIn("long.vcm");
    test::WriteNativeFixture(path, test::LongAudioAndEgg(0.5f, -0.25f));
    auto document = std::make_unique<COrielDoc>(app, prompts);
    RegisterNativeReaders(document->Formats());
    ASSERT_TRUE(document->OnOpenDocument(path));
    COrielDoc& doc = *document;
    ASSERT_TRUE(doc.Channel(0).IsFileBacked());
    auto* child = new CChildFrame(std::move(document));
    frame.MdiArea()->addSubWindow(child);
    COrielView* view = child->GetView();
    doc.settings.egg.channel = 1;
    doc.settings.logSelectionStep = 1.0;
    for (int i = 0; i < 2; ++i) {
        CChannels& ch = doc.Channel(i);
        // An anchor at 100 and a cursor at 104 select 100 to 104; with a 1 ms step the data
        // selection adds four rows, which together with the two marker entries makes six.
        ch.SetAnchorTime(100.0);
        ch.SetCursorTime(104.0);
        ch.UpdateSelection();
    }
    CFrameLog* log = OnLogNew(frame, prompts, placement);
    ASSERT_NE(log, nullptr);
    const auto rows = [&] { return log->Form()->Table()->model()->rowCount(); };
    view->OnLogEnterAtMarker();
    view->OnLogEnterDataSelection();
    view->OnLogEnterEGGAtMarker();
    ASSERT_EQ(rows(), 6);
    EXPECT_TRUE(prompts.messages.empty());

    const std::string scratch = doc.GetDataFile()->GetFilePath();
    // Waits for the background fill to end, so the scratch copy is complete before its reads are
    // made to fail.
    ASSERT_TRUE(test::BackgroundFillEnded(*doc.GetDataFile()));
    // Skipped where no file can be made to fail its reads with EIO.
    if (!test::FailReadsOf(scratch))
        GTEST_SKIP() << "no file here whose reads fail with EIO";
    // The expected warning names both the recording and its scratch copy, with the system text for
    // EIO.
    const std::string told = std::string(kLogReadFailed) + "\n\nCannot read \"" + path +
                             "\" from its scratch copy \"" + scratch + "\": " + std::strerror(EIO);
    const struct {
        const char* command;
        void (COrielView::*handler)();
    } commands[] = {
        {"Enter at Marker", &COrielView::OnLogEnterAtMarker},
        {"Enter Data Selection", &COrielView::OnLogEnterDataSelection},
        {"Enter EGG at Marker", &COrielView::OnLogEnterEGGAtMarker},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.command);
        prompts.messages.clear();
        (view->*c.handler)();
        EXPECT_EQ(rows(), 6);
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_EQ(prompts.messages[0].text, told);
        EXPECT_EQ(prompts.messages[0].icon, platform::Icon::Warning);
    }
    prompts.messages.clear();
    // The duration entry reads no samples, so it still adds a row without a message.
    view->OnLogEnterDuration();
    EXPECT_EQ(rows(), 7);
    EXPECT_TRUE(prompts.messages.empty());

    prompts.answers = {Answer::No};
    EXPECT_TRUE(log->PromptSaveAndClose());
    DeleteLater();
}

}  // namespace
}  // namespace vocomet
