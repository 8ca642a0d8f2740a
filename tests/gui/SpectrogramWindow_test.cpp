// The spectrogram window opened from the main view on real speech: the
// picture and the formant tracks, the read-outs, the cursor and selection
// shared with the main view, log entries, Plot Formants into a new formant
// plot, recomputing only on a new plot size, refusals, printing and export.

#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QMdiArea>
#include <QPointer>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "analysis/PlotFormantFile.h"
#include "analysis/SpectrogramAnalysis.h"
#include "ui/analysis/CFormPlotFormantFrame.h"
#include "ui/analysis/CFormPlotFormantView.h"
#include "ui/analysis/CSpectrogramFrame.h"
#include "ui/analysis/CSpectrogramPane.h"
#include "ui/analysis/CSpectrogramView.h"
#include "ui/shell/SpectrogramWindow.h"
#include "app/SpectrogramLogEntries.h"
#include "ui/shell/CChildFrame.h"
#include "ui/shell/CFormLog.h"
#include "ui/shell/CFrameLog.h"
#include "ui/shell/CMainFrame.h"
#include "ui/shell/COrielApp.h"
#include "ui/shell/COrielView.h"
#include "ui/widgets/DrawingRoutines.h"
#include "ui/shell/ViewAnalysisOpeners.h"
#include "core/ApplicationState.h"
#include "core/COrielDoc.h"
#include "core/WaveFile.h"
#include "gui/AppTestOptions.h"
#include "gui/SpeechWindowFixture.h"
#include "platform/ProfileStore.h"
#include "support/ScriptedPrompts.h"
#include "support/TestPaths.h"

namespace vocomet {
namespace {

// Fixture for the spectrogram tests: every test gets a document over the spoken sentence with
// these spectrogram settings, a spectrogram window type registered with the fixture's main frame,
// and an empty prompt record.
class SpectrogramWindow : public test::SpeechDocumentWindow {
protected:
    void SetUp() override {
        OpenSpeech([](COrielDoc& d) {
            SpectrogramSettings& s = d.settings.spectrogram;
            // 256 points at the speech's 22050 Hz rate gives the 86 Hz bandwidth read-out checked
            // in the first test (22050 / 256 ≈ 86.1).
            s.points = 256;
            s.topFrequencyHz = 5000;
            s.dynamicRangeDb = 50;
            s.trackFormants = 1;
            s.lpcOrder = 14;
            s.drawAudio = 1;
            s.timeGridStepMs = 0;  // automatic
        });
        // A null child means OpenSpeech skipped the test or failed an assertion, so nothing may be
        // registered on a frame without a document.
        if (!child)
            return;
        RegisterSpectrogramWindow(frame);
        // Opening the document may leave messages; clearing them lets later checks such as the
        // counts of 1 and 2 count only what the test body caused.
        prompts.messages.clear();
    }

    // The spectrogram template is shared beyond this fixture; emptying it keeps one test's
    // registration from carrying into the next. ActiveWindowCarriesItsCommands then checks that
    // the application's own start-up sets it.
    void TearDown() override { AnalysisTemplates().spectrogram = {}; }

    // Runs a view command through the member pointer, then returns the first MDI sub-window that
    // is a spectrogram frame. Returns nullptr when the command opened none, as with refused
    // settings.
    CSpectrogramFrame* Open(void (COrielView::*command)()) {
        (view->*command)();
        for (QMdiSubWindow* w : frame.MdiArea()->subWindowList())
            if (auto* f = qobject_cast<CSpectrogramFrame*>(w))
                return f;
        return nullptr;
    }

    // ComputeCount is cumulative, so passing a count one above an earlier reading waits for one
    // further computation. Returns false after 30 s without it.
    bool WaitForCompute(CSpectrogramPane* pane, int count) {
        return QTest::qWaitFor([&] { return pane->ComputeCount() >= count; }, 30000);
    }
};

TEST_F(SpectrogramWindow, SpeechPictureTracksCursorLogAndPlotFormants) {
    // The label is added and label drawing turned on before the window opens, so the first layout
    // already has the label strip checked below.
    LABEL label;
    label.SetText("bird");
    label.time = 1900.0;
    label.anchoring = LABEL::kAnchorCentre;
    doc->Channel(0).AppendLabel(label);
    doc->settings.spectrogram.drawLabels = 1;
    CSpectrogramFrame* f = Open(&COrielView::OnAnalysisSpectrogramAll);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("speech.wav::Spectrogram - Channel 1 (Chan  1)"));
    EXPECT_EQ(doc->spectrogramView, f->GetView());
    f->resize(760, 600);
    // The next spectrogram window opens where this one was left.
    EXPECT_EQ(app.settings.placements[kPlacementSpectrogram][2], 760);
    CSpectrogramPane* pane = f->GetView()->Pane();
    ASSERT_TRUE(WaitForCompute(pane, 1));
    // A short settle after the first computation, then the count is taken. Later checks compare
    // against it to show that cursor, selection and log work caused no recomputation.
    QTest::qWait(50);
    const int computed = pane->ComputeCount();
    ASSERT_TRUE(pane->IsSpectrogramValid());

    // One spectrum per plot column, one level per row; tracks found.
    const SpectrogramImage& im = pane->Image();
    EXPECT_EQ(im.columns, pane->Layout().columns);
    EXPECT_EQ(im.rows, pane->Layout().bins);
    EXPECT_EQ(im.columns, pane->Layout().plot.Width());
    EXPECT_EQ(im.levels.size(), static_cast<std::size_t>(im.columns) * static_cast<std::size_t>(im.rows));
    EXPECT_TRUE(pane->FormantsFound());
    ASSERT_EQ(im.formants.size(), static_cast<std::size_t>(im.columns));
    EXPECT_FALSE(pane->Layout().audioStrip.IsEmpty());
    EXPECT_FALSE(pane->Layout().labelStrip.IsEmpty());
    // The picture has dark (strong) and white (weak) pixels in the plot.
    const QImage& clean = pane->CleanPicture();
    const platform::Rect plot = pane->Layout().plot;
    // Every third pixel in each direction is sampled. Gray below 80 counts as dark and above 250
    // as white, and each needs more than 50 hits.
    int dark = 0, white = 0;
    for (int x = plot.left; x < plot.right; x += 3)
        for (int y = plot.top; y < plot.bottom; y += 3) {
            const int g = qGray(clean.pixel(x, y));
            dark += g < 80;
            white += g > 250;
        }
    EXPECT_GT(dark, 50);
    EXPECT_GT(white, 50);

    CSpectrogramView* v = f->GetView();
    EXPECT_EQ(v->FieldText(CSpectrogramView::kRate), QStringLiteral("22050"));
    EXPECT_EQ(v->FieldText(CSpectrogramView::kWindowPoints), QStringLiteral("256"));
    // 22050 / 256 = 86.13, shown rounded to 86.
    EXPECT_EQ(v->FieldText(CSpectrogramView::kBandwidth), QStringLiteral("86"));
    EXPECT_EQ(v->FieldText(CSpectrogramView::kPreEmphasis), QStringLiteral("0.98"));

    // A press in the main view moves the spectrogram's marker to its time;
    // the frequency stays.
    const QRect strip(doc->Channel(0).strip.left, doc->Channel(0).strip.top, doc->Channel(0).strip.Width(),
                      doc->Channel(0).strip.Height());
    // A click at the centre of channel 0's strip in the main view sets that channel's marker time,
    // which the pane must copy.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, strip.center());
    EXPECT_TRUE(pane->MarkerShown());
    EXPECT_NEAR(pane->MarkerTime(), doc->Channel(0).markerTime, 1e-6);

    // A press and a drag in the pane: the main view follows.
    const int y = (plot.top + plot.bottom) / 2;
    const QPoint a(plot.left + plot.Width() / 4, y), b(plot.left + plot.Width() / 2, y);
    QTest::mouseClick(pane, Qt::LeftButton, {}, a);
    QTest::mouseClick(pane, Qt::LeftButton, {}, a);  // the first press cleared nothing: a marker
    ASSERT_TRUE(pane->MarkerShown());
    // The plot's bottom is 0 Hz and its top 5000 Hz. For a 400-pixel-high plot with y 200 above
    // the bottom, this is 200 * 5000 / 400 = 2500 Hz.
    EXPECT_NEAR(pane->MarkerFrequency(), (plot.bottom - y) * 5000.0 / plot.Height(), 1e-9);
    EXPECT_NEAR(doc->Channel(0).markerTime, pane->MarkerTime(), 1e-6);
    QTest::mousePress(pane, Qt::LeftButton, {}, a);
    QTest::mouseMove(pane, b);
    QTest::mouseRelease(pane, Qt::LeftButton, {}, b);
    // Either outcome of the first drag is accepted. Only the state after at most two drags is
    // asserted.
    if (!pane->SelectionExists()) {
        // The press removed the marker's band; a second drag selects.
        QTest::mousePress(pane, Qt::LeftButton, {}, a);
        QTest::mouseMove(pane, b);
        QTest::mouseRelease(pane, Qt::LeftButton, {}, b);
    }
    ASSERT_TRUE(pane->SelectionExists());
    EXPECT_FALSE(pane->MarkerShown());
    EXPECT_TRUE(view->selectionShown);
    // The selection times are allowed 1 ms of difference, since the pane's times come from pixel
    // columns.
    EXPECT_NEAR(doc->Channel(0).selStartTime, pane->Selection().SelectionStartMs(), 1.0);
    EXPECT_NEAR(doc->Channel(0).selEndTime, pane->Selection().SelectionEndMs(), 1.0);
    // Nothing of that computed anything.
    EXPECT_EQ(pane->ComputeCount(), computed);

    // Log entries: duration and the formants over the selection.
    EXPECT_FALSE(pane->CanLogDuration());  // no log window yet
    WindowPlacement logPlacement{};
    // A fresh placement opens the log window in the fixture's frame. Only after this may the pane
    // log.
    ASSERT_NE(OnLogNew(frame, prompts, logPlacement), nullptr);
    ASSERT_TRUE(pane->CanLogDuration());
    pane->LogDuration();
    EXPECT_EQ(LogRows(), 1);
    // With a 10 ms step, one row is expected per started step: a 245 ms selection gives ceil(24.5)
    // = 25 rows. The 1e-9 keeps an exact 250 ms at 25 even if the division lands a hair above 25.
    doc->settings.logSelectionStep = 10.0;
    pane->LogFormantsSelection();
    const int entries = static_cast<int>(std::ceil(pane->SelectionDuration() / 10.0 - 1e-9));
    EXPECT_EQ(LogRows(), 1 + entries);
    // A zero step adds no rows. Across all of these steps exactly one message was shown since
    // SetUp cleared them.
    doc->settings.logSelectionStep = 0.0;
    pane->LogFormantsSelection();
    EXPECT_EQ(LogRows(), 1 + entries);
    EXPECT_EQ(prompts.messages.size(), 1u);

    // Plot Formants: a new formant plot with the tracked columns as rows,
    // and no scratch file left behind.
    CFormPlotFormantFrame* plotAll = pane->PlotFormants(0);
    ASSERT_NE(plotAll, nullptr);
    EXPECT_EQ(plotAll->GetTitle(), kPlotFormantsTitle);
    int withF1 = 0;
    // Counts the columns whose first formant was found (a positive F1).
    for (const auto& r : im.formants)
        withF1 += r[0] > 0;
    EXPECT_GT(withF1, 20);
    // The rows the table's reader takes from the columns' lines (a column
    // without F2 gives no point of the chart).
    std::vector<PlotFormantRow> expected;
    // Columns 0 through columns - 1 inclusive are written out as a table and read back with the
    // plot's reader. The grid must then hold exactly the rows that reader yields.
    ParseFormantNumbersText(SpectrogramFormantTable(im, 0, im.columns - 1), expected);
    // At least three quarters of the columns with F1 must also yield a point.
    EXPECT_GT(expected.size(), static_cast<std::size_t>(withF1) * 3 / 4);
    GridModel& grid = plotAll->GetView()->Grid();
    ASSERT_EQ(grid.GetRowCount(), static_cast<int>(expected.size()));
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(grid.GetCellInt(0, kColF1), *expected[0].f1);
    EXPECT_EQ(grid.GetCellInt(0, kColF2), *expected[0].f2);
    // The grid's first row must come from the first column with a positive F1, so the columns'
    // order is kept.
    int first = 0;
    while (im.formants[static_cast<std::size_t>(first)][0] <= 0)
        ++first;
    EXPECT_EQ(*expected[0].f1, im.formants[static_cast<std::size_t>(first)][0]);
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().rfind("$$TempFile", 0), std::string::npos)
            << entry.path();
    // Screenshots are only written when VOCOMET_SCREENSHOT_DIR is set; nothing below depends on
    // them.
    if (const char* out = std::getenv("VOCOMET_SCREENSHOT_DIR")) {
        plotAll->resize(600, 500);
        QTest::qWait(30);
        plotAll->grab().save(QString::fromStdString(std::string(out) + "/plot-formants.png"));
    }
    CFormPlotFormantFrame* plotSelection = pane->PlotFormants(1);
    ASSERT_NE(plotSelection, nullptr);
    // The selection covers part of the recording, so it must plot fewer rows than the whole
    // range's F1 columns.
    EXPECT_LT(plotSelection->GetView()->Grid().GetRowCount(), withF1);

    // The screenshot, with the marker in it.
    frame.MdiArea()->setActiveSubWindow(f);
    QTest::mouseClick(pane, Qt::LeftButton, {}, b);
    // The second click lands 40 px right of b and a third of the way down from the top, which is
    // about 3333 Hz on a 5000 Hz scale.
    QTest::mouseClick(pane, Qt::LeftButton, {}, QPoint(b.x() + 40, plot.top + plot.Height() / 3));
    QTest::qWait(50);
    // This copy goes to the test folder and must succeed; the environment copy below is optional.
    ASSERT_TRUE(f->grab().save(QString::fromStdString(folder + "/spectrogram.png")));
    if (const char* out = std::getenv("VOCOMET_SCREENSHOT_DIR"))
        f->grab().save(QString::fromStdString(std::string(out) + "/spectrogram.png"));

    // A new plot width computes again, and the marker stays at its time.
    const double marker = pane->MarkerTime();
    f->resize(900, 600);
    ASSERT_TRUE(WaitForCompute(pane, computed + 1));
    EXPECT_EQ(pane->Image().columns, pane->Layout().plot.Width());
    EXPECT_TRUE(pane->MarkerShown());
    EXPECT_DOUBLE_EQ(pane->MarkerTime(), marker);
    EXPECT_EQ(pane->Selection().MarkerX(), pane->Selection().TimeToPoint(marker));

    // Printing and the bitmap export.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(folder + "/spec.pdf"));
    EXPECT_TRUE(pane->PrintTo(printer));
    EXPECT_GT(std::filesystem::file_size(folder + "/spec.pdf"), 1000u);
    EXPECT_EQ(pane->DefaultBitmapFileName(), "bmp_Spec_speech");
    const std::string bmp = folder + "/spec.bmp";
    // The scripted prompts answer the save dialog with this path. Messages are cleared so that an
    // empty list afterwards means the save reported no error.
    prompts.paths.push_back(bmp);
    prompts.messages.clear();
    pane->SaveAsBmp();
    EXPECT_TRUE(prompts.messages.empty());
    const QImage written(QString::fromStdString(bmp));
    ASSERT_FALSE(written.isNull());
    // The exported bitmap must be landscape, wider than it is tall.
    EXPECT_GT(written.width(), written.height());
    if (const char* out = std::getenv("VOCOMET_SCREENSHOT_DIR")) {
        written.save(QString::fromStdString(std::string(out) + "/spec-bmp.png"));
        // An 850 x 1100 white page shows what PrintSpectrogram draws; it is only made for the
        // screenshot directory.
        QImage page(850, 1100, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter dc(&page);
        pane->PrintSpectrogram(dc);
        dc.end();
        page.save(QString::fromStdString(std::string(out) + "/spec-page.png"));
    }

    // The window goes with the document's frame.
    QPointer<CSpectrogramFrame> gone(f);
    delete child;
    QTest::qWait(20);
    EXPECT_TRUE(gone.isNull());
}

TEST_F(SpectrogramWindow, ReadoutsAndFrequencyLabelsShowWholeAtTheDefaultSize) {
    // A 10000 Hz top needs a sample rate of at least twice that.
    ASSERT_GE(doc->settings.sampleRate, 20000.0);
    doc->settings.spectrogram.topFrequencyHz = 10000;
    doc->settings.spectrogram.frequencyGrid = 1;
    doc->settings.spectrogram.frequencyGridStepHz = 1000;
    CSpectrogramFrame* f = Open(&COrielView::OnAnalysisSpectrogramAll);
    ASSERT_NE(f, nullptr);
    // The application state is fresh for each test, so the window opens at the default placement's
    // width and height.
    EXPECT_EQ(f->size(), QSize(kSpectrogramDefaultPlacement[2], kSpectrogramDefaultPlacement[3]));
    CSpectrogramPane* pane = f->GetView()->Pane();
    ASSERT_TRUE(WaitForCompute(pane, 1));
    QTest::qWait(30);
    ASSERT_TRUE(f->grab().save(QString::fromStdString(folder + "/spectrogram-default.png")));
    // Read-outs are checked against the widest values they must hold, by object name as they
    // stand, rather than their current text.
    test::ExpectReadoutsWhole(f->GetView(), {{QStringLiteral("field6"), QStringLiteral("2500.0")},
                                             {QStringLiteral("field7"), QStringLiteral("2500.0")},
                                             {QStringLiteral("field8"), QStringLiteral("10000.0")}});
    const platform::Rect& p = pane->Layout().plot;
    const QRect plot(p.left, p.top, p.right - p.left, p.bottom - p.top);
    // The labels the frequency axis writes, each whole inside the pane.
    const std::vector<AxisLabel> labels =
        ValueAxisLabels(plot, 0, 10000, 1000, kValueAxisLeft, QStringLiteral("Hz"), QFontMetrics(pane->font()), QRect());
    bool top = false;
    for (const AxisLabel& label : labels) {
        EXPECT_TRUE(pane->rect().contains(label.ink)) << label.text.toStdString();
        top = top || label.text == QStringLiteral("10000");
    }
    EXPECT_TRUE(top);
}

TEST_F(SpectrogramWindow, ADocumentFrameDestroyedFirstTakesTheWindowWithIt) {
    CSpectrogramFrame* opened = Open(&COrielView::OnAnalysisSpectrogramAll);
    ASSERT_NE(opened, nullptr);
    QPointer<CSpectrogramFrame> f = opened;
    // Deleting the document frame also destroys the document. The fixture's pointers are cleared
    // so nothing later uses them.
    delete child;  // and its document, before the window has computed
    child = nullptr;
    view = nullptr;
    doc = nullptr;
    // The spectrogram frame must be gone within 5 s of its document.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.isNull(); }, 5000));
}

TEST_F(SpectrogramWindow, ClosedDuringItsComputationStopsIt) {
    QPointer<CSpectrogramFrame> f = Open(&COrielView::OnAnalysisSpectrogramAll);
    ASSERT_TRUE(f);
    // The counter is shared with the progress object, so it can still be read after the window and
    // its computation are gone.
    auto pollsAfterClose = std::make_shared<int>(0);
    // Every progress the pane makes from now on closes the window at its first poll.
    f->GetView()->Pane()->hooks.makeProgress = [w = f.data(), pollsAfterClose] {
        return std::make_unique<test::ClosingProgress>(w, pollsAfterClose);
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.isNull(); }, 10000));
    QTest::qWait(30);
    // No poll may come after the close, the document must forget its spectrogram view, and no
    // message may appear. The document's own window must stay open.
    EXPECT_EQ(*pollsAfterClose, 0);
    EXPECT_EQ(doc->spectrogramView, nullptr);
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_TRUE(child->isVisible());
}

TEST_F(SpectrogramWindow, TooSmallComputesNothingAndPaintsWhite) {
    CSpectrogramFrame* f = Open(&COrielView::OnAnalysisSpectrogramWindow);
    ASSERT_NE(f, nullptr);
    CSpectrogramPane* pane = f->GetView()->Pane();
    // The minimum sizes are lifted so the pane can be moved to a 30 x 12 rectangle, too small for
    // a plot.
    f->setMinimumSize(0, 0);
    f->GetView()->setMinimumSize(0, 0);
    pane->MovePane(QRect(5, 5, 30, 12), true);
    pane->ComputeIfNeeded();
    EXPECT_FALSE(pane->Layout().HasPlot());
    EXPECT_FALSE(pane->IsSpectrogramValid());
    const QImage picture = pane->grab().toImage();
    for (int x = 0; x < picture.width(); ++x)
        for (int y = 0; y < picture.height(); ++y)
            ASSERT_EQ(picture.pixel(x, y) & 0xFFFFFFu, 0xFFFFFFu);
    // Without a spectrogram a press does nothing.
    pane->BeginMouseSelection(COrielView::kLeftButton, {2, 2}, 10.0, kMouseFromOtherWindow);
    EXPECT_FALSE(pane->MarkerShown());
}

TEST_F(SpectrogramWindow, DigitalSilencePaintsAsTheWeakestLevel) {
    // The second half of the recording silenced: white there, no dots.
    CChannels& ch = doc->Channel(0);
    ASSERT_TRUE(ch.HasSamples());
    const std::size_t half = static_cast<std::size_t>(ch.sampleCount / 2);
    // Every sample from the middle of the recording on is set to zero.
    for (std::size_t k = half; k < ch.samples.size(); ++k)
        ch.samples[k] = 0.0f;
    SpectrogramSettings& s = doc->settings.spectrogram;
    // The audio strip and both grids are turned off, so any non-white pixel in the plot comes from
    // the spectrogram itself.
    s.drawAudio = 0;
    s.frequencyGrid = 0;
    s.timeGrid = 0;
    CSpectrogramFrame* f = Open(&COrielView::OnAnalysisSpectrogramAll);
    ASSERT_NE(f, nullptr);
    f->resize(600, 450);
    CSpectrogramPane* pane = f->GetView()->Pane();
    ASSERT_TRUE(WaitForCompute(pane, 1));
    QTest::qWait(30);
    ASSERT_TRUE(pane->IsSpectrogramValid());
    const platform::Rect plot = pane->Layout().plot;
    const QImage& clean = pane->CleanPicture();
    // Past the last frame that reaches a sample of speech.
    const int from = plot.left + plot.Width() / 2 + 5 + static_cast<int>(256.0 / (ch.sampleCount / plot.Width()));
    int dark = 0;
    for (int x = from; x < plot.right; ++x)
        for (int y = plot.top; y < plot.bottom; ++y)
            dark += (clean.pixel(x, y) & 0xFFFFFFu) != 0xFFFFFFu;
    EXPECT_EQ(dark, 0);
    const SpectrogramImage& im = pane->Image();
    // One column further on, the first formant must be marked as not found.
    for (int c = (from - plot.left) + 1; c < im.columns; ++c)
        EXPECT_EQ(im.formants[static_cast<std::size_t>(c)][0], kNoFormant) << c;
}

TEST_F(SpectrogramWindow, TimesOfOtherWindowsOutsideTheRange) {
    CChannels& ch = doc->Channel(0);
    // The selection is set both in samples and in milliseconds, from 1 to 2 seconds of the
    // recording.
    ch.selStartSample = ch.rate;  // 1000 .. 2000 ms
    ch.selEndSample = 2.0 * ch.rate;
    ch.selStartTime = 1000.0;
    ch.selEndTime = 2000.0;
    CSpectrogramFrame* f = Open(&COrielView::OnAnalysisSpectrogramSelection);
    ASSERT_NE(f, nullptr);
    f->resize(500, 400);
    CSpectrogramPane* pane = f->GetView()->Pane();
    ASSERT_TRUE(WaitForCompute(pane, 1));
    ASSERT_TRUE(pane->IsSpectrogramValid());
    EXPECT_NEAR(pane->RangeStartMs(), 1000.0, 1e-6);
    EXPECT_NEAR(pane->RangeEndMs(), 2000.0, 1e-6);
    // A marker of the pane's own, at a frequency.
    const platform::Rect plot = pane->Layout().plot;
    // A press and release 10 px below the plot's top makes a marker near the top of the 5000 Hz
    // scale, above 4000 Hz.
    pane->BeginMouseSelection(COrielView::kLeftButton, {plot.left + 10, plot.top + 10}, 0.0, kMouseFromPoint);
    pane->EndMouseSelection(0, {plot.left + 10, plot.top + 10}, 0.0, kMouseFromPoint);
    const double hz = pane->MarkerFrequency();
    EXPECT_GT(hz, 4000.0);
    // A press before the range is held at its start; the frequency stays.
    pane->BeginMouseSelection(COrielView::kLeftButton, {0, 0}, 100.0, kMouseFromOtherWindow);
    pane->EndMouseSelection(0, {0, 0}, 100.0, kMouseFromOtherWindow);
    EXPECT_DOUBLE_EQ(pane->MarkerTime(), pane->RangeStartMs());
    EXPECT_DOUBLE_EQ(pane->MarkerFrequency(), hz);
    EXPECT_EQ(pane->Selection().MarkerX(), plot.left);
    // A move past the range is ignored.
    pane->TrackMouse(0, {0, 0}, 1500.0, kMouseFromOtherWindow);
    pane->TrackMouse(0, {0, 0}, 2500.0, kMouseFromOtherWindow);
    EXPECT_DOUBLE_EQ(pane->TrackingTime(), 1500.0);
    EXPECT_EQ(f->GetView()->FieldText(CSpectrogramView::kTime), QStringLiteral("1500.0"));
}

TEST_F(SpectrogramWindow, RefusedSettingsLeaveNoWindow) {
    // A top frequency of 11001 Hz is refused: one message, no window, and no spectrogram view on
    // the document.
    doc->settings.spectrogram.topFrequencyHz = 11001;
    EXPECT_EQ(Open(&COrielView::OnAnalysisSpectrogramAll), nullptr);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(doc->spectrogramView, nullptr);
    doc->settings.spectrogram.topFrequencyHz = 5000;
    // A dynamic range of 0 dB is refused in the same way, giving a second message.
    doc->settings.spectrogram.dynamicRangeDb = 0;
    EXPECT_EQ(Open(&COrielView::OnAnalysisSpectrogramAll), nullptr);
    EXPECT_EQ(prompts.messages.size(), 2u);
}

// Finds a menu bar's menu by title with the '&' mnemonic markers removed. Returns nullptr when
// none matches.
QMenu* MenuOf(QMenuBar* bar, const QString& title) {
    for (QAction* a : bar->actions())
        if (a->menu() && a->menu()->title().remove(QLatin1Char('&')) == title)
            return a->menu();
    return nullptr;
}

// Whether the item is enabled while its menu shows.
bool EnabledInMenu(QMenu* menu, const QString& text) {
    // Emitting aboutToShow lets whatever is connected to it set the items' states before they are
    // read. aboutToHide is sent afterwards to match. If several items share the text, the last
    // one's state is returned.
    emit menu->aboutToShow();
    bool enabled = false;
    bool found = false;
    for (QAction* a : menu->actions())
        if (a->text() == text) {
            enabled = a->isEnabled();
            found = true;
        }
    emit menu->aboutToHide();
    EXPECT_TRUE(found) << text.toStdString();
    return enabled;
}

// The application's menus reach the spectrogram window while it is active.
TEST(SpectrogramWindowMenus, ActiveWindowCarriesItsCommands) {
    // The whole application is started here rather than the fixture, so this test makes its own
    // speech file.
    if (!test::HaveTool("espeak-ng"))
        GTEST_SKIP() << "espeak-ng is not installed";
    const std::string start = test::FreshTempDir();
    ASSERT_TRUE(test::SpeakToWav(start + "/speech.wav", "A year ago."));
    test::ScriptedPrompts prompts;
    platform::MemoryProfileStore profile;
    auto app = std::make_unique<COrielApp>(test::AppOptions(start, prompts, profile));
    // The application opens the speech file at start-up, as though it were given on the command
    // line.
    ASSERT_TRUE(app->InitInstance({QString::fromStdString(start + "/speech.wav")}));
    CMainFrame* main = app->MainFrame();
    main->resize(1000, 800);
    main->show();
    // The template must be set by the application's own start-up, since the fixture's TearDown
    // empties it after each test.
    ASSERT_TRUE(static_cast<bool>(AnalysisTemplates().spectrogram));
    QMenu* analysis = MenuOf(main->menuBar(), QStringLiteral("Analysis"));
    ASSERT_NE(analysis, nullptr);
    EXPECT_TRUE(EnabledInMenu(analysis, QStringLiteral("Spectrogram All")));
    for (QAction* a : analysis->actions())
        if (a->text() == QStringLiteral("Spectrogram All"))
            a->trigger();
    auto* f = qobject_cast<CSpectrogramFrame*>(main->MdiArea()->activeSubWindow());
    ASSERT_NE(f, nullptr);
    f->resize(600, 500);
    CSpectrogramPane* pane = f->GetView()->Pane();
    // The menus are read only once a valid spectrogram exists, because the Plot and Log items
    // depend on whether formants were found.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->IsSpectrogramValid(); }, 30000));

    QMenu* play = MenuOf(main->menuBar(), QStringLiteral("Record/Play"));
    ASSERT_NE(play, nullptr);
    // With the spectrogram window active and no selection, only Play Window of these three play
    // items is enabled.
    EXPECT_FALSE(EnabledInMenu(play, QStringLiteral("Play All")));
    EXPECT_TRUE(EnabledInMenu(play, QStringLiteral("Play Window")));
    EXPECT_FALSE(EnabledInMenu(play, QStringLiteral("Play Selection")));
    QMenu* plot = MenuOf(main->menuBar(), QStringLiteral("PlotFormants"));
    ASSERT_NE(plot, nullptr);
    EXPECT_EQ(EnabledInMenu(plot, QStringLiteral("Plot All")), pane->FormantsFound());
    EXPECT_FALSE(EnabledInMenu(plot, QStringLiteral("Plot Selection")));
    QMenu* log = main->LogMenu();
    EXPECT_FALSE(EnabledInMenu(log, QStringLiteral("Enter Formants at Marker")));  // no log window

    // A selection made in the pane enables Play Selection there.
    const platform::Rect r = pane->Layout().plot;
    const int y = (r.top + r.bottom) / 2;
    // A drag from 10 to 100 px into the plot at mid-height, made through the pane's own calls.
    pane->BeginMouseSelection(COrielView::kLeftButton, {r.left + 10, y}, 0.0, kMouseFromPoint);
    pane->TrackMouse(COrielView::kLeftButton, {r.left + 100, y}, 0.0, kMouseFromPoint);
    pane->EndMouseSelection(0, {r.left + 100, y}, 0.0, kMouseFromPoint);
    ASSERT_TRUE(pane->SelectionExists());
    EXPECT_TRUE(EnabledInMenu(play, QStringLiteral("Play Selection")));
    EXPECT_EQ(EnabledInMenu(plot, QStringLiteral("Plot Selection")), pane->FormantsFound());

    // With a log window the Log menu's entries are the window's own.
    ASSERT_NE(OnLogNew(*main, prompts, app->State().settings.placements[kPlacementLog]), nullptr);
    // The log window is opened in between, so the spectrogram window is made active again for the
    // menus to answer for it.
    main->MdiArea()->setActiveSubWindow(f);
    EXPECT_TRUE(EnabledInMenu(log, QStringLiteral("Enter Duration")));
    EXPECT_FALSE(EnabledInMenu(log, QStringLiteral("Enter at Marker")));
    EXPECT_EQ(EnabledInMenu(log, QStringLiteral("Enter Formants Selection")), pane->FormantsFound());
    // Two presses at one point before the release leave a marker, which the next line asserts.
    pane->BeginMouseSelection(COrielView::kLeftButton, {r.left + 50, y}, 0.0, kMouseFromPoint);
    pane->BeginMouseSelection(COrielView::kLeftButton, {r.left + 50, y}, 0.0, kMouseFromPoint);
    pane->EndMouseSelection(0, {r.left + 50, y}, 0.0, kMouseFromPoint);
    ASSERT_TRUE(pane->MarkerShown());
    EXPECT_TRUE(EnabledInMenu(log, QStringLiteral("Enter at Marker")));
    EXPECT_EQ(EnabledInMenu(log, QStringLiteral("Enter Formants at Marker")), pane->FormantsFound());
    for (QAction* a : log->actions())
        if (a->text() == QStringLiteral("Enter at Marker"))
            a->trigger();
    // Enter at Marker must add exactly one row to the log window's grid.
    EXPECT_EQ(main->LogFrame()->Form()->Grid().GetRowCount(), 1);
    app->ExitInstance();
}

}  // namespace
}  // namespace vocomet
