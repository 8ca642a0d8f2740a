// The FFT/LPC window opened from the main view on a real recording: at the
// marker, over a selection, refused settings, the marker and the log
// entries, printing and bitmap export.

#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QFontMetricsF>
#include <QPrinter>
#include <QStyle>
#include <QTextBlock>
#include <QTextLayout>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "analysis/AnalysisLimits.h"
#include "ui/analysis/CFFTLPCFrame.h"
#include "ui/analysis/CFFTLPCView.h"
#include "ui/shell/CChildFrame.h"
#include "ui/shell/CFormLog.h"
#include "ui/shell/CFrameLog.h"
#include "ui/shell/CMainFrame.h"
#include "ui/widgets/DrawingRoutines.h"
#include "ui/shell/COrielView.h"
#include "ui/shell/ViewAnalysisOpeners.h"
#include "core/ApplicationState.h"
#include "core/COrielDoc.h"
#include "core/WaveFile.h"
#include "gui/GuiTestSupport.h"
#include "gui/SpeechWindowFixture.h"
#include "support/ScriptedPrompts.h"
#include "support/TestPaths.h"

namespace vocomet {
namespace {

// Each test gets a praat-made vowel opened in an MDI child of a shown main frame, with fixed
// FFT/LPC settings, a marker and a selection on channel 0; tests skip when praat is missing.
class FftLpcWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::HaveTool("praat"))
            GTEST_SKIP() << "praat is not installed";
        // The application's temporary folder is this test's own fresh directory, the same one the
        // praat script and WAV are written to.
        folder = test::FreshTempDir();
        app.tempFolder = folder;
        // A male /a/ (F0 120 Hz; F1-F3 700, 1220, 2600 Hz) made by praat.
        auto document = OpenPraatSound("vowel", "Create PitchTier: \"f0\", 0, 0.6\nAdd point: 0.3, 120\n"
                                                "To PointProcess\n"
                                                "To Sound (phonation): 22050, 1, 0.05, 0.7, 0.03, 3, 4\n"
                                                "Filter with one formant (in-place): 700, 60\n"
                                                "Filter with one formant (in-place): 1220, 90\n"
                                                "Filter with one formant (in-place): 2600, 120\n");
        ASSERT_NE(document, nullptr);
        // The raw pointer is taken before the move because the child frame owns the document from
        // then on; it stays valid only while that child lives.
        doc = document.get();
        doc->settings.fftLpc.topFrequencyHz = 5000;
        doc->settings.fftLpc.points = 512;
        doc->settings.fftLpc.windowMs = 23;
        doc->settings.fftLpc.lpcOrder = 26;
        doc->settings.fftLpc.drawLpc = 1;
        child = new CChildFrame(std::move(document));
        frame.MdiArea()->addSubWindow(child);
        frame.resize(1000, 800);
        frame.show();
        child->show();
        view = child->GetView();
        CChannels& ch = doc->Channel(0);
        // The WAV must have loaded as an audio channel, or every analysis check below would be run
        // on nothing.
        ASSERT_EQ(ch.audioFlag, 1);
        // At 22050 Hz the marker sits at 6000 / 22050 ≈ 0.272 s and the selection spans about
        // 0.136 s to 0.408 s, all inside the 0.6 s sound.
        ch.markerSample = 6000;
        ch.selStartSample = 3000;
        ch.selEndSample = 9000;
        view->markerShown = true;
        view->selectionShown = true;
        // Cleared so each test counts only the messages its own steps produce.
        prompts.messages.clear();
    }

    // A sound made by the praat commands given (ending with the sound
    // selected), saved as WAV and opened as a document; null when it could
    // not be made or read.
    std::unique_ptr<COrielDoc> OpenPraatSound(const std::string& name, const std::string& commands) {
        const std::string script = folder + "/" + name + ".praat";
        // Every script gets the same two closing commands, so each sound is normalised to a 0.9
        // peak and saved as a WAV beside its script.
        test::WriteAll(script, commands + "Scale peak: 0.9\nSave as WAV file: \"" + folder + "/" + name + ".wav\"\n");
        // Praat's output is discarded; a nonzero exit yields null, like a file the document cannot
        // open.
        if (test::RunCommand("praat --run '" + script + "' >/dev/null 2>&1") != 0)
            return nullptr;
        auto document = std::make_unique<COrielDoc>(app, prompts);
        // The WAV readers are registered before opening, since the document is otherwise given no
        // formats to read with.
        RegisterWaveFormats(document->Formats());
        if (!document->OnOpenDocument(folder + "/" + name + ".wav"))
            return nullptr;
        return document;
    }

    // Gives -1 when no log window exists, which keeps "no log" apart from an empty log.
    int Rows() { return frame.LogFrame() ? frame.LogFrame()->Form()->Grid().GetRowCount() : -1; }

    // For each synthesised formant, finds the picked formant closest in relative terms, ignoring
    // non-positive slots, and requires under 3 % error; for example 2582 Hz against 2600 Hz is 0.7
    // %. With no positive slot, best stays 1e9 and the check fails.
    void ExpectVowelFormants(const FftLpcResult& r) {
        for (double e : {700.0, 1220.0, 2600.0}) {
            double best = 1e9;
            for (double f : r.formants)
                if (f > 0)
                    best = std::min(best, std::fabs(f - e) / e);
            EXPECT_LT(best, 0.03) << e;
        }
    }

    std::string folder;
    ApplicationState app;
    test::ScriptedPrompts prompts;
    // Being declared after app and prompts, the frame, and the child frames it holds, are
    // destroyed before them.
    CMainFrame frame;
    // Non-owning pointers into the child frame set up by SetUp.
    COrielDoc* doc = nullptr;
    CChildFrame* child = nullptr;
    COrielView* view = nullptr;
};

TEST_F(FftLpcWindow, OpensAtTheMarkerAndOverTheSelection) {
    CFFTLPCFrame* marker = view->OpenFFTLPCWindow();
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->windowTitle(), QStringLiteral("vowel.wav ::FFT/LPC - Channel 1 (Chan  1)"));
    // Opening the window records the default placement in the application settings.
    EXPECT_EQ(app.settings.placements[kPlacementFftLpc], kFftLpcDefaultPlacement);
    CFFTLPCView* v = marker->GetView();
    // The marker window analyses a single frame at the marker.
    EXPECT_EQ(v->Result().frameCount, 1);
    EXPECT_EQ(v->FieldText(0), QStringLiteral("22050"));
    EXPECT_EQ(v->FieldText(1), QStringLiteral("26"));
    EXPECT_EQ(v->FieldText(2), QStringLiteral("43"));
    EXPECT_EQ(v->FieldText(3), QStringLiteral("512"));
    EXPECT_TRUE(v->FormantText().startsWith(QStringLiteral("Formants\t=")));
    marker->resize(700, 500);
    // Pending events are processed so layout and painting are done before the window is grabbed.
    test::ProcessPendingEvents();
    ASSERT_TRUE(marker->grab().save(QString::fromStdString(folder + "/marker.png")));

    CFFTLPCFrame* average = view->OpenAverageFFTLPCWindow();
    ASSERT_NE(average, nullptr);
    EXPECT_EQ(average->windowTitle(), QStringLiteral("vowel.wav ::Average FFT/LPC - Channel 1 (Chan  1)"));
    // The average window covers the 6000-sample selection, so it must gather many frames.
    EXPECT_GT(average->GetView()->Result().frameCount, 20);
    ExpectVowelFormants(average->GetView()->Result());
    average->resize(700, 500);
    test::ProcessPendingEvents();
    ASSERT_TRUE(average->grab().save(QString::fromStdString(folder + "/average.png")));
    // A resize only lays out again: the result stays.
    const std::vector<double> before = average->GetView()->Result().fftCurve;
    average->resize(500, 400);
    EXPECT_EQ(average->GetView()->Result().fftCurve, before);

    // Bitmap export: the picture size of the print settings.
    const std::string bmp = folder + "/fft.bmp";
    // The scripted prompts answer the next file dialog with this path.
    prompts.paths.push_back(bmp);
    average->GetView()->OnFileSaveAsBmp();
    EXPECT_TRUE(prompts.messages.empty());
    QImage written(QString::fromStdString(bmp));
    ASSERT_FALSE(written.isNull());
    EXPECT_GT(written.width(), written.height());
    // Cancelled: the window's message, nothing written.
    average->GetView()->OnFileSaveAsBmp();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages.back().text, kFftLpcBitmapPathRefused);

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(folder + "/fft.pdf"));
    EXPECT_TRUE(average->GetView()->PrintTo(printer));
    // More than 1000 bytes shows the page got drawn content, not just an empty PDF shell.
    EXPECT_GT(std::filesystem::file_size(folder + "/fft.pdf"), 1000u);

    // The windows go with the document's frame.
    QPointer<CFFTLPCFrame> gone(average);
    // The FFT/LPC windows may be destroyed later than the child, so the check waits up to 2 s for
    // the guarded pointer to turn null; doc and view must not be used after this.
    delete child;
    EXPECT_TRUE(QTest::qWaitFor([&] { return gone.isNull(); }, 2000));
}

// Each refused setting produces exactly one message and leaves no FFT/LPC sub-window.
TEST_F(FftLpcWindow, RefusedSettingsLeaveNoWindow) {
    doc->settings.fftLpc.topFrequencyHz = 11001;
    EXPECT_EQ(view->OpenFFTLPCWindow(), nullptr);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, kFftLpcFrequencyRefused);
    // The frequency is restored so that only the negative step can cause the second refusal.
    doc->settings.fftLpc.topFrequencyHz = 5000;
    doc->settings.fftLpc.averageStepMs = -5;
    EXPECT_EQ(view->OpenAverageFFTLPCWindow(), nullptr);
    EXPECT_EQ(prompts.messages.back().text, kFftLpcStepRefused);
    for (QMdiSubWindow* w : frame.MdiArea()->subWindowList())
        EXPECT_EQ(qobject_cast<CFFTLPCFrame*>(w), nullptr);
}

TEST_F(FftLpcWindow, NoAudioChannelOpensEmpty) {
    // Without an audio channel the window still opens, but with no data and blank fields.
    doc->Channel(0).audioFlag = 0;
    CFFTLPCFrame* f = view->OpenFFTLPCWindow();
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->GetView()->HasData());
    EXPECT_EQ(f->GetView()->FieldText(0), QString());
}

TEST_F(FftLpcWindow, MarkerReadoutsAndLogEntries) {
    CFFTLPCFrame* f = view->OpenAverageFFTLPCWindow();
    ASSERT_NE(f, nullptr);
    f->resize(700, 500);
    test::ProcessPendingEvents();
    CFFTLPCView* v = f->GetView();
    // Logging the whole frame needs a log window, and none is open yet.
    EXPECT_FALSE(v->CanLogEnterAllFFTLPCFrame());  // no log window
    WindowPlacement logPlacement{};
    ASSERT_NE(OnLogNew(frame, prompts, logPlacement), nullptr);
    EXPECT_TRUE(v->CanLogEnterAllFFTLPCFrame());
    // Logging at the marker also needs a marker set in the plot.
    EXPECT_FALSE(v->CanLogEnterAtMarker());

    // A click at about 1/5 of the plot's width: near 1000 Hz of 5000.
    const QRect plot = v->PlotRect();
    const QPoint at(plot.left() + plot.width() / 5, plot.center().y());
    // Maps the x position to a frequency index over 0..5000 Hz; the tolerance below is one pixel's
    // worth of Hz plus one, for example 5000 / 500 + 1 = 11 on a 500-pixel plot.
    const int i = FftLpcPointAt(at.x(), plot.left(), plot.left() + plot.width(), 5000);
    EXPECT_NEAR(i, 1000, 5000 / plot.width() + 1);
    QTest::mouseMove(v, at);
    // Hovering alone fills the frequency field, formatted %5.1f, so index 1000 would read
    // "1000.0".
    EXPECT_EQ(v->FieldText(CFFTLPCView::kFieldFrequency), QString::asprintf("%5.1f", double(i)));
    QTest::mouseClick(v, Qt::LeftButton, {}, at);
    ASSERT_TRUE(v->MarkerSet());
    EXPECT_EQ(v->MarkerFrequency(), i);
    // Exact equality holds because the marker level is read from the same curve entry.
    EXPECT_EQ(v->MarkerLevels().fft, v->Result().fftCurve[static_cast<std::size_t>(i)]);
    EXPECT_EQ(v->FieldText(CFFTLPCView::kFieldPower),
              QString::asprintf("%5.1f", v->Result().fftCurve[static_cast<std::size_t>(i)]));

    v->OnLogEnterAtMarker();
    v->OnLogEnterFormantsAndBandwidths();
    // One row from the marker entry and one from the formants and bandwidths.
    EXPECT_EQ(Rows(), 2);
    GridModel& grid = frame.LogFrame()->Form()->Grid();
    // Column 1 of the first row holds the entry's label, column 2 the marker frequency, and column
    // 0 of the second row the file name.
    EXPECT_EQ(std::get<std::string>(grid.GetCell(0, 1)), "FFT/LPC Marker Entry: freq., FFT_dB, LPC_dB ");
    EXPECT_EQ(std::get<double>(grid.GetCell(0, 2)), i);
    EXPECT_EQ(std::get<std::string>(grid.GetCell(1, 0)), "vowel.wav");
    doc->settings.fftLpc.frameLogStepHz = 10;
    v->OnLogEnterAllFFTLPCFrame();
    // At a 10 Hz step over 0..5000 Hz the whole frame adds 500 rows to the 2 already logged: 502.
    EXPECT_EQ(Rows(), 502);
    // A click outside the plot clears the marker.
    QTest::mouseClick(v, Qt::LeftButton, {}, QPoint(plot.left() - 10, plot.top() - 10));
    EXPECT_FALSE(v->MarkerSet());
    EXPECT_FALSE(v->CanLogEnterAtMarker());
}

// What a user sees of the window at the size it opens with: every caption
// and value whole and apart, the five formant slots inside the box, the LPC
// envelope in its own colour and a power read-out that agrees with the
// level axis beside the curve.
TEST_F(FftLpcWindow, ReadableAtItsDefaultSize) {
    CFFTLPCFrame* f = view->OpenFFTLPCWindow();
    ASSERT_NE(f, nullptr);
    // Entries 2 and 3 of the default placement are the width and height the window opens with.
    ASSERT_EQ(f->size(), QSize(kFftLpcDefaultPlacement[2], kFftLpcDefaultPlacement[3]));
    test::ProcessPendingEvents();
    CFFTLPCView* v = f->GetView();
    ASSERT_TRUE(f->grab().save(QString::fromStdString(folder + "/default.png")));
    const QRect client = v->rect();

    test::ExpectReadoutsWhole(v, {{QStringLiteral("field6"), QStringLiteral("-100.0")},
                                  {QStringLiteral("field7"), QStringLiteral("11025.0")}});
    EXPECT_EQ(v->findChildren<QLineEdit*>().size(), 8);

    // The formant box: both lines and all five slots inside its viewport.
    auto* box = v->findChild<QPlainTextEdit*>(QStringLiteral("formants"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(client.contains(box->geometry()));
    const QString text = v->FormantText();
    // Each line is a label, "=", and five slots, joined by six tabs, so the two lines hold 12.
    ASSERT_EQ(text.count(QLatin1Char('\t')), 12);
    // Also with all five slots in use.
    FftLpcResult five;
    five.formants = {711.9, 1218.6, 2582.2, 3512.5, 4490.5};
    five.bandwidths = {57.7, 85.0, 208.2, 310.4, 999.9};
    // The real result and a five-formant result are each checked, since the widest values fill all
    // five slots.
    for (const QString& shown : {text, CFFTLPCView::FormantBoxText(five)}) {
        box->setPlainText(shown);
        const QRect viewport = box->viewport()->rect();
        const double margin = box->document()->documentMargin();
        int lines = 0;
        // The height starts at the document's top and bottom margins and adds each line's height.
        double height = 2 * margin;
        for (QTextBlock block = box->document()->begin(); block.isValid(); block = block.next()) {
            const QTextLayout* layout = block.layout();
            // One layout line per block means the box did not wrap the text.
            ASSERT_EQ(layout->lineCount(), 1);
            const QTextLine line = layout->lineAt(0);
            EXPECT_LE(2 * margin + line.naturalTextWidth(), viewport.width()) << block.text().toStdString();
            height += line.height();
            ++lines;
        }
        EXPECT_LE(height, viewport.height());
        EXPECT_EQ(lines, 2);
    }
    ASSERT_TRUE(f->grab().save(QString::fromStdString(folder + "/five-formants.png")));
    box->setPlainText(text);

    // Plot labels: inside the window and apart.
    const SpectrumPanel panel = v->ScreenPanel();
    const QFontMetrics fm(v->PlotFont());
    const std::vector<AxisLabel> labels = SpectrumPanelLabels(panel, fm);
    ASSERT_GE(labels.size(), 4u);
    for (std::size_t a = 0; a < labels.size(); ++a) {
        EXPECT_TRUE(client.contains(labels[a].ink)) << labels[a].text.toStdString();
        // No axis label may fall under the formant box or touch another label.
        EXPECT_FALSE(labels[a].ink.intersects(box->geometry())) << labels[a].text.toStdString();
        for (std::size_t b = a + 1; b < labels.size(); ++b)
            EXPECT_FALSE(labels[a].ink.intersects(labels[b].ink))
                << labels[a].text.toStdString() << " " << labels[b].text.toStdString();
    }

    // The LPC envelope is blue, the FFT curve black.
    const QImage& picture = v->PlotPicture();
    int blue = 0, black = 0;
    const QRect plot = v->PlotRect();
    // The loops start and stop one pixel inside the plot rectangle, so its border is not counted
    // as curve.
    for (int y = plot.top() + 1; y < plot.bottom(); ++y)
        for (int x = plot.left() + 1; x < plot.right(); ++x) {
            const QRgb c = picture.pixel(x, y);
            // Only exact colour matches count, so anti-aliased or mixed pixels count for neither
            // curve.
            blue += c == qRgb(0, 0, 255);
            black += c == qRgb(0, 0, 0);
        }
    EXPECT_GT(blue, plot.width() / 2);
    EXPECT_GT(black, plot.width() / 2);

    // The power read-out at a point reads what the level axis reads at the
    // height the curve is drawn there.
    ASSERT_NE(doc->settings.fftLpc.absoluteDisplay, 0);
    std::vector<std::pair<int, double>> axis;  // label centre y, value
    for (const AxisLabel& label : labels)
        if (label.ink.right() < plot.left())
            axis.emplace_back(label.ink.center().y(), label.text.toDouble());
    ASSERT_GE(axis.size(), 2u);
    // The scale comes from the first two axis labels: labels of 0 at y 100 and -20 at y 140 would
    // give -0.5 per pixel.
    const double perPixel = (axis[1].second - axis[0].second) / (axis[1].first - axis[0].first);
    const QPoint at(plot.left() + plot.width() / 3, plot.center().y());
    QTest::mouseMove(v, at);
    const int i = FftLpcPointAt(at.x(), plot.left(), plot.left() + plot.width(), panel.count);
    const double level = v->Result().fftCurve[static_cast<std::size_t>(i)];
    // The curve height is the level scaled by plot height over the level range, measured up from
    // the bottom: level 30 on a 300-pixel plot with a range of 100 sits 90 pixels above the
    // bottom.
    const int curveY = plot.top() + plot.height() - static_cast<int>(level * plot.height() / (panel.maxLevel - panel.minLevel));
    const double axisReads = axis[0].second + (curveY - axis[0].first) * perPixel;
    // The read-out may differ from the axis by two pixels' worth of level plus 0.1.
    EXPECT_NEAR(v->FieldText(CFFTLPCView::kFieldPower).toDouble(), axisReads, 2 * std::fabs(perPixel) + 0.1);
}

// A formant of 10 kHz or more on a 44.1 kHz recording: every value in the
// formant box keeps a blank's width from its neighbours on both lines.
TEST_F(FftLpcWindow, FormantValuesOfFiveDigitsStayApart) {
    // Each 120 Hz period rings with five equally strong damped resonances.
    std::string ring;
    for (const auto& [f, b] : {std::pair{890, 60}, {2770, 80}, {3620, 100}, {7170, 150}, {10500, 150}})
        ring += (ring.empty() ? "" : " + ") + std::string("exp(-pi*") + std::to_string(b) + "*(x mod (1/120)))*sin(2*pi*" +
                std::to_string(f) + "*(x mod (1/120)))";
    auto document = OpenPraatSound("wide", "Create Sound from formula: \"wide\", 1, 0, 0.6, 44100, \"" + ring + "\"\n");
    ASSERT_NE(document, nullptr);
    COrielDoc* wide = document.get();
    // The fixture's settings are copied and then widened for 44.1 kHz, with the top frequency
    // raised to 20000 Hz so the 10500 Hz resonance lies in range.
    wide->settings.fftLpc = doc->settings.fftLpc;
    wide->settings.fftLpc.topFrequencyHz = 20000;
    wide->settings.fftLpc.points = 1024;
    wide->settings.fftLpc.lpcOrder = 16;
    wide->settings.fftLpc.windowMs = 30;
    // The MDI area takes the new child frame, and with it this document.
    auto* other = new CChildFrame(std::move(document));
    frame.MdiArea()->addSubWindow(other);
    other->show();
    // At 44100 Hz sample 12000 is about 0.272 s into the 0.6 s sound.
    wide->Channel(0).markerSample = 12000;
    CFFTLPCFrame* f = other->GetView()->OpenFFTLPCWindow();
    ASSERT_NE(f, nullptr);
    f->resize(700, 500);
    test::ProcessPendingEvents();
    CFFTLPCView* v = f->GetView();
    ASSERT_TRUE(v->Result().formantsPicked);
    ASSERT_GE(*std::max_element(v->Result().formants.begin(), v->Result().formants.end()), 10000.0)
        << v->FormantText().toStdString();
    ASSERT_TRUE(f->grab().save(QString::fromStdString(folder + "/wide-formants.png")));

    auto* box = v->findChild<QPlainTextEdit*>(QStringLiteral("formants"));
    ASSERT_NE(box, nullptr);
    // The required gap between neighbouring values is the width of one space in the box's font.
    const double blank = QFontMetricsF(box->font()).horizontalAdvance(QLatin1Char(' '));
    int values = 0;
    for (QTextBlock block = box->document()->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        const QTextLine line = block.layout()->lineAt(0);
        // The ink of each tab-separated field: from its first to past its
        // last non-blank character.
        double previousRight = -1.0;
        // start is the character offset of the current field within the line, the position
        // cursorToX needs.
        int start = 0;
        for (const QString& field : text.split(QLatin1Char('\t'))) {
            int lead = 0;
            while (lead < field.size() && field[lead] == QLatin1Char(' '))
                ++lead;
            if (lead < field.size()) {
                const double left = line.cursorToX(start + lead);
                // The right edge stops after the trimmed text, so trailing spaces do not count as
                // ink.
                const double right = line.cursorToX(start + static_cast<int>(field.trimmed().size()) + lead);
                if (previousRight >= 0.0) {
                    EXPECT_GE(left - previousRight, blank) << text.toStdString() << " at " << field.toStdString();
                    ++values;
                }
                previousRight = right;
            }
            // The extra one steps over the tab separating this field from the next.
            start += static_cast<int>(field.size()) + 1;
        }
    }
    // A line with a label, "=" and five values has six gaps, so at least one full line of gaps
    // must have been checked.
    EXPECT_GE(values, 6);
}

// Slots holding -1 are left as empty fields; values are right-aligned in seven characters with one
// decimal, as in "  700.5" and " 1220.5".
TEST(FftLpcFormantBox, EmptySlotsAreBlank) {
    FftLpcResult r;
    r.formants = {700.5, 1220.5, -1, -1, -1};
    r.bandwidths = {60.5, 90.5, -1, -1, -1};
    EXPECT_EQ(CFFTLPCView::FormantBoxText(r),
              QStringLiteral("Formants\t=\t  700.5\t 1220.5\t\t\t\nBandwidths\t=\t   60.5\t   90.5\t\t\t"));
}

}  // namespace
}  // namespace vocomet
