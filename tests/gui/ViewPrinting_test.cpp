// Printing, picture export and screen dump of the main view, and the page
// frame and label routines they share.

#include <QApplication>
#include <QAction>
#include <QImage>
#include <QMenu>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QTest>
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "app/BitmapFile.h"
#include "app/PictureExport.h"
#include "ui/shell/CMainFrame.h"
#include "ui/shell/COrielView.h"
#include "ui/shell/ViewPrinting.h"
#include "ui/widgets/PrintRoutines.h"
#include "core/ApplicationState.h"
#include "core/COrielDoc.h"
#include "core/NativeReaders.h"
#include "support/NativeFixtureWriter.h"
#include "support/ScriptedPrompts.h"
#include "support/TestPaths.h"

namespace vocomet {
namespace {

class ViewPrinting : public ::testing::Test {
protected:
    void SetUp() override {
        app.tempFolder = test::FreshTempDir();
        test::FixtureFile file;
        file.layout = test::FixtureLayout::KovPcFloat;
        // Both channels are linear ramps: for Audio, a start of -1 plus 22050 steps of 2/22050
        // reaches +1, and EGG runs from 0.5 down by 1/11025 per sample at half the rate.
        file.channels.push_back(test::RampChannel("Audio", 22050.0, 22050, -1.0f, 2.0f / 22050));
        file.channels.push_back(test::RampChannel("EGG", 11025.0, 11025, 0.5f, -1.0f / 11025));
        file.channels[0].timeReference = 1;
        const std::string path = app.tempFolder + "/two.vcm";
        test::WriteNativeFixture(path, file);
        doc = std::make_unique<COrielDoc>(app, prompts);
        RegisterNativeReaders(doc->Formats());
        // A fatal assertion in SetUp skips the test body, so no test runs against a document that
        // failed to open or lacks two channels.
        ASSERT_TRUE(doc->OnOpenDocument(path));
        ASSERT_EQ(doc->GetChannelCount(), 2);
        // The picture is 6 by 4, read as inches because pictureInches is non-zero, with the time
        // grid on and colour output, so every export starts from the same print size.
        doc->settings.display.pictureWidth = 6.0;
        doc->settings.display.pictureHeight = 4.0;
        doc->settings.display.pictureInches = 1;
        doc->settings.display.pictureTimeGrid = 1;
        doc->settings.display.timeGridStepMs = 0;
        doc->settings.display.pictureColour = 1;
        view = std::make_unique<COrielView>(*doc);
        view->resize(640, 480);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        // Messages left over from opening are cleared, so tests that expect silence see only what
        // their own command said.
        prompts.messages.clear();
    }

    // The size Save As bmp makes at this screen's pixels per millimetre.
    QSize ExpectedSize() const {
        // Pixels per millimetre come from the physical DPI divided by 25.4, so at 96 dpi that is
        // about 3.78 per millimetre. The fractional sizes are truncated toward zero when they
        // become the QSize.
        const DisplaySettings& d = doc->settings.display;
        const PictureSize s = BitmapPictureSize(d.pictureWidth, d.pictureHeight, d.pictureInches != 0,
                                                view->physicalDpiX() / 25.4, view->physicalDpiY() / 25.4);
        return QSize(static_cast<int>(s.width), static_cast<int>(s.height));
    }

    // The queued path answers the next save dialog, so the export runs without a real dialog. The
    // path is returned even when nothing was written, so callers can check that it is absent.
    std::string Export(const std::string& name) {
        const std::string path = app.tempFolder + "/" + name;
        prompts.paths.push_back(path);
        view->OnFileSaveAsBmp();
        return path;
    }

    ApplicationState app;
    test::ScriptedPrompts prompts;
    std::unique_ptr<COrielDoc> doc;
    std::unique_ptr<COrielView> view;
};

// The mask drops the alpha byte, so an opaque black pixel, whose QRgb carries 0xFF in its top
// byte, still counts as black.
bool IsBlack(QRgb c) { return (c & 0xFFFFFF) == 0; }

// An 8 x 6 inch plot one inch in would run off A4 and Letter paper: on the
// page it is scaled down into the printable area; 6 x 4 inches keep their size.
TEST(PrintFrameOnPaper, PlotStaysInsideThePrintableArea) {
    // Heights are three quarters of the width, so the page gets 6 by 4.5 and 8 by 6 inches. An
    // 8-inch plot plus its one-inch margin needs 9 inches, wider than both A4 (8.27 in) and Letter
    // (8.5 in).
    for (const QPageSize::PageSizeId paper : {QPageSize::A4, QPageSize::Letter}) {
        for (const double width : {6.0, 8.0}) {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(test::FreshTempDir() + "/page.pdf"));
            printer.setPageSize(QPageSize(paper));
            QPainter dc;
            ASSERT_TRUE(dc.begin(&printer));
            QRect plot;
            int unit = 0;
            DrawPrintFrame(dc, width, width * 0.75, true, QStringLiteral("take"), plot, unit, true);
            // The resolution is read while the painter is still active on the printer.
            const int dpi = printer.logicalDpiX();
            dc.end();
            SCOPED_TRACE(testing::Message() << static_cast<int>(paper) << " " << width << " in");
            EXPECT_TRUE(QRect(0, 0, printer.width(), printer.height()).contains(plot));
            // The plot's corner stays one logical inch in from the top left in both directions,
            // whatever scaling is applied.
            EXPECT_EQ(plot.topLeft(), QPoint(dpi, printer.logicalDpiY()));
            // The 6-inch plot fits and keeps exactly 6 inches of device pixels; the 8-inch one
            // only has to come out narrower than 8 inches.
            if (width == 6.0)
                EXPECT_EQ(plot.width(), 6 * dpi);
            else
                EXPECT_LT(plot.width(), 8 * dpi);
            // Whatever scale is applied, the height-to-width ratio stays within one percent of
            // 0.75.
            EXPECT_NEAR(static_cast<double>(plot.height()) / plot.width(), 0.75, 0.01);
        }
    }
}

TEST_F(ViewPrinting, SaveAsBmpWritesTheShownChannelsAtThePrintSize) {
    const std::string path = Export("two.bmp");
    EXPECT_TRUE(prompts.messages.empty()) << prompts.LastMessage();
    ASSERT_EQ(prompts.saveRequests.size(), 1u);
    // The suggested name joins the prefix bmp_ with the document's name without its extension.
    EXPECT_EQ(prompts.saveRequests[0].initialPath, "bmp_two");
    EXPECT_EQ(prompts.saveRequests[0].title, "Save As bmp");

    const QImage picture(QString::fromStdString(path));
    ASSERT_FALSE(picture.isNull());
    const QSize size = ExpectedSize();
    EXPECT_EQ(picture.size(), size);
    // When the identify tool is installed, it checks the written header apart from Qt's own
    // reader, and the command's output must be exactly width, space, height.
    if (test::HaveTool("identify")) {
        const std::string out = app.tempFolder + "/identify.txt";
        ASSERT_EQ(0, test::RunCommand("identify -format '%w %h' '" + path + "' > '" + out + "'"));
        EXPECT_EQ(test::ReadAll(out), std::to_string(size.width()) + " " + std::to_string(size.height()));
    }

    // The boxes of the two channels: the plot leaves two text heights below
    // and the stack of the screen (100 + 5 + 100 + 5) is scaled into it.
    const int textHeight = QFontMetrics(view->appFont).height();
    // The expected boxes come from the same sizing function, given the first two channels, the
    // picture height less two text heights, and the view's current stack height.
    const std::vector<PictureBox> boxes = BitmapBoxes(std::span<const CChannels>(doc->Channels().data(), 2),
                                                      size.width(), size.height() - 2 * textHeight,
                                                      view->Layout().StackHeight());
    ASSERT_EQ(boxes.size(), 2u);
    for (const PictureBox& b : boxes) {
        // Sampling three rows below the top avoids the box corners, where the edges meet.
        EXPECT_TRUE(IsBlack(picture.pixel(b.rect.left, b.rect.top + 3))) << b.slot;                 // left edge
        EXPECT_TRUE(IsBlack(picture.pixel(b.rect.right - 1, b.rect.top + 3))) << b.slot;            // right edge
        EXPECT_TRUE(IsBlack(picture.pixel(b.rect.left + b.rect.Width() / 2, b.rect.bottom - 1))) << b.slot;
    }
    // The gap between the boxes is not drawn on.
    EXPECT_FALSE(IsBlack(picture.pixel(size.width() / 3, boxes[0].rect.bottom + 2)));

    // Exporting changes neither the document nor the view.
    EXPECT_FALSE(doc->IsModified());
}

// With colour off, every distinct RGB value in the image is gathered, and each must have equal
// red, green and blue.
TEST_F(ViewPrinting, BlackAndWhitePictureHoldsOnlyBlackWhiteAndTheGrid) {
    doc->settings.display.pictureColour = 0;
    doc->Channel(0).drawReference = 1;
    const QImage picture(QString::fromStdString(Export("bw.bmp")));
    ASSERT_FALSE(picture.isNull());
    std::set<QRgb> colours;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            colours.insert(picture.pixel(x, y) & 0xFFFFFF);
    for (QRgb c : colours) {
        const int r = qRed(c), g = qGreen(c), b = qBlue(c);
        // Anti-aliased text gives in-between greys, so only equal components are required, not
        // pure black and white.
        EXPECT_TRUE(r == g && g == b) << std::hex << c;  // greys only (text is smoothed)
    }
    EXPECT_TRUE(colours.count(0xC8C8C8));  // the time grid stays light grey
}

TEST_F(ViewPrinting, ExportWithNoChannelShownDrawsNoBox) {
    doc->Channel(0).show = 0;
    doc->Channel(1).show = 0;
    // The channels are laid out again after being hidden, so the stack height drops to zero before
    // the export.
    view->LayoutChannels();
    ASSERT_EQ(view->Layout().StackHeight(), 0);
    // With the grid also off and no channel shown, the whole picture must stay white, title
    // included.
    doc->settings.display.pictureTimeGrid = 0;
    const QImage picture(QString::fromStdString(Export("none.bmp")));
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(prompts.messages.empty());
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ASSERT_EQ(picture.pixel(x, y) & 0xFFFFFF, 0xFFFFFFu) << x << "," << y;
}

TEST_F(ViewPrinting, RefusedSizesAndCancelledDialogsWriteNothing) {
    const struct {
        double width;
        double height;
    } sizes[] = {{0.0, 4.0}, {-2.0, 4.0}, {6.0, 0.0}, {1.0e6, 4.0}};
    for (const auto& s : sizes) {
        prompts.messages.clear();
        doc->settings.display.pictureWidth = s.width;
        doc->settings.display.pictureHeight = s.height;
        const std::string path = Export("refused.bmp");
        EXPECT_EQ(prompts.LastMessage(), "Error in saving the bitmap file.") << s.width << "x" << s.height;
        EXPECT_FALSE(std::filesystem::exists(path));
    }

    // A cancelled dialog beeps and ends quietly.
    prompts.messages.clear();
    const int beeps = prompts.beeps;
    // A nullopt answer stands for the user cancelling the save dialog.
    prompts.paths.push_back(std::nullopt);
    view->OnFileSaveAsBmp();
    EXPECT_EQ(prompts.beeps, beeps + 1);
    EXPECT_TRUE(prompts.messages.empty());

    // The screen dump asks for "ScreenDump"; cancelled, it captures nothing.
    prompts.paths.push_back(std::nullopt);
    view->OnFileSaveScreenAsBmp();
    EXPECT_EQ(prompts.saveRequests.back().initialPath, "ScreenDump");
    // The wait lets any deferred capture run, so a capture started despite the cancel would
    // surface as a message.
    QTest::qWait(50);
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(ViewPrinting, AnExportTheFileSystemRefusesSaysWhyAndKeepsTheUsersFile) {
    // The folder chosen is in fact the user's file: nothing can be made in it.
    const std::string userFile = app.tempFolder + "/notes.txt";
    test::WriteAll(userFile, "the user's notes");
    Export("notes.txt/picture.bmp");
    ASSERT_EQ(prompts.messages.size(), 1u);
    const std::string& text = prompts.messages[0].text;
    // rfind at position 0 checks for a prefix: the fixed message comes first and the system's
    // reason follows after a blank line.
    EXPECT_EQ(text.rfind("Error in saving the bitmap file.\n\n", 0), 0u) << text;
    EXPECT_NE(text.find(std::strerror(ENOTDIR)), std::string::npos) << text;
    // The user's file keeps its contents even though the export failed.
    EXPECT_EQ(test::ReadAll(userFile), "the user's notes");
}

TEST_F(ViewPrinting, ScreenDumpWritesTheScreenOrSaysItCouldNot) {
    const std::string path = app.tempFolder + "/screen.bmp";
    prompts.paths.push_back(path);
    view->OnFileSaveScreenAsBmp();
    // The screen dump only records its path at first; the capture happens later on a timer, so the
    // file is absent straight after the call.
    EXPECT_EQ(view->screenDumpPath, path);
    EXPECT_FALSE(std::filesystem::exists(path));  // not before the timer
    // A 100 ms wait gives the timer time to fire before the outcome is checked.
    QTest::qWait(100);
    if (std::filesystem::exists(path)) {
        const QImage screen(QString::fromStdString(path));
        EXPECT_FALSE(screen.isNull());
        EXPECT_TRUE(prompts.messages.empty());
    } else {
        // Some platforms give no screen picture; that is said, never silent.
        EXPECT_EQ(prompts.LastMessage(), "Error in saving the bitmap file.");
    }
}

TEST_F(ViewPrinting, PrintsOnePageWithTheTitleToPdf) {
    // Both resolutions must give a single page carrying the title, the channel names and the time
    // axis.
    for (int dpi : {600, 300}) {
        const std::string pdf = app.tempFolder + "/page" + std::to_string(dpi) + ".pdf";
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        printer.setResolution(dpi);
        ASSERT_TRUE(view->PrintTo(printer));
        ASSERT_TRUE(std::filesystem::exists(pdf));
        // Without poppler-utils the test is skipped after the first PDF is written, and the second
        // resolution is not checked.
        if (!test::HaveTool("pdftotext") || !test::HaveTool("pdfinfo"))
            GTEST_SKIP() << "poppler-utils is not installed";
        const std::string info = app.tempFolder + "/info.txt";
        ASSERT_EQ(0, test::RunCommand("pdfinfo '" + pdf + "' > '" + info + "'"));
        const std::string pages = test::ReadAll(info);
        const std::size_t at = pages.find("Pages:");
        ASSERT_NE(at, std::string::npos) << pages;
        // stoi skips the spaces that follow the six characters of "Pages:", so it reads the page
        // count.
        EXPECT_EQ(std::stoi(pages.substr(at + 6)), 1) << pages;
        const std::string text = app.tempFolder + "/page.txt";
        ASSERT_EQ(0, test::RunCommand("pdftotext '" + pdf + "' '" + text + "'"));
        const std::string words = test::ReadAll(text);
        EXPECT_NE(words.find("two.vcm"), std::string::npos) << words;
        EXPECT_NE(words.find("Audio"), std::string::npos) << words;
        EXPECT_NE(words.find("EGG"), std::string::npos) << words;
        EXPECT_NE(words.find("(ms)"), std::string::npos) << words;  // the time axis of the grid
    }
}

TEST_F(ViewPrinting, PrintedPageWithNoChannelShownHasOnlyTheTitle) {
    doc->Channel(0).show = 0;
    doc->Channel(1).show = 0;
    doc->settings.display.pictureTimeGrid = 0;
    view->LayoutChannels();
    const std::string pdf = app.tempFolder + "/empty.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    ASSERT_TRUE(view->PrintTo(printer));
    if (!test::HaveTool("pdftotext"))
        GTEST_SKIP() << "poppler-utils is not installed";
    const std::string text = app.tempFolder + "/empty.txt";
    ASSERT_EQ(0, test::RunCommand("pdftotext '" + pdf + "' '" + text + "'"));
    const std::string words = test::ReadAll(text);
    EXPECT_NE(words.find("two.vcm"), std::string::npos);
    // With no channel shown, the page still carries the document's name but no channel label.
    EXPECT_EQ(words.find("Audio"), std::string::npos);
}

TEST(PrintingCommands, ScreenDumpStaysEnabledWithoutADocumentWindow) {
    CMainFrame frame;
    QMenu& file = *frame.FileMenu();
    test::ScriptedPrompts prompts;
    // The lambda reports no active child frame, which is the case without a document window.
    AddPrintingCommands(file, frame, prompts, [] { return static_cast<CChildFrame*>(nullptr); });
    // Emitting aboutToShow runs the menu's enabling logic as though it were being opened.
    emit file.aboutToShow();
    QStringList enabled;
    QStringList all;
    for (QAction* a : file.actions()) {
        if (a->isSeparator())
            continue;
        all << a->text();
        if (a->isEnabled())
            enabled << a->text();
    }
    EXPECT_EQ(all, (QStringList{"Save As bmp...", "Save Screen As bmp...", "Print...", "Print Preview",
                                "Print Screen..."}));
    // Only the commands that capture the screen stay enabled without a document.
    EXPECT_EQ(enabled, (QStringList{"Save Screen As bmp...", "Print Screen..."}));

    // The frame's own screen dump asks for "ScreenDump"; cancelled, nothing.
    prompts.paths.push_back(std::nullopt);
    // This index counts separators too, unlike the lists above. The ScreenDump request that
    // follows shows the trigger reached a screen dump.
    file.actions()[2]->trigger();
    ASSERT_EQ(prompts.saveRequests.size(), 1u);
    EXPECT_EQ(prompts.saveRequests[0].initialPath, "ScreenDump");
}

TEST(PrintRoutines, PrintFrameOnAPageOf600DotsPerInch) {
    // The page is 8 by 3 inches at 600 dpi, so 4800 by 1800 pixels. Its dots per metre, 600 /
    // 0.0254 or about 23622, tell the painter it is 600 dpi.
    QImage page(8 * 600, 3 * 600, QImage::Format_RGB32);
    page.setDotsPerMeterX(static_cast<int>(std::lround(600 / 0.0254)));
    page.setDotsPerMeterY(static_cast<int>(std::lround(600 / 0.0254)));
    page.fill(Qt::white);
    QPainter dc(&page);
    QRect plot;
    int unit = 0;
    DrawPrintFrame(dc, 2.0, 1.0, true, QStringLiteral("Title"), plot, unit, true);
    dc.end();
    // One inch in gives the corner (600, 600), and 2 by 1 inches gives a 1200 by 600 plot.
    EXPECT_EQ(plot, QRect(600, 600, 1200, 600));
    EXPECT_EQ(unit, 5);
    // The border, and the title centred half an inch above the plot.
    EXPECT_TRUE(IsBlack(page.pixel(600, 900)));
    int minX = page.width(), maxX = -1, minY = page.height(), maxY = -1;
    // The top inch is scanned for dark pixels, and the bounds found there mark the title.
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 128) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    ASSERT_GE(maxX, 0) << "no title drawn";
    // The plot's centre is at x = 600 + 1200 / 2 = 1200. The title must be centred there to within
    // 12 pixels, a fiftieth of an inch.
    EXPECT_NEAR((minX + maxX) / 2.0, 1200.0, 12.0);
    // The title's top must lie at or below y = 300, half an inch from the top edge.
    EXPECT_GE(minY, 300);
}

TEST(PrintRoutines, PictureLabelsKeepTheirAnchoringAndMarkTheirTime) {
    CChannels ch;
    LABEL label;
    label.SetText("vowel onset");
    label.anchoring = LABEL::kAnchorRight;
    label.markerLine = 1;
    label.colour = 0x0000FF;  // red text, black line
    label.time = 500.0;
    label.relativeHeight = 0.25;
    label.font.height = -14;
    label.font.faceName = "Arial";
    ch.labels.Add(label);
    label.anchoring = LABEL::kAnchorCentre;
    // This copy is centre-anchored at 1500 ms, beyond the 0 to 1000 ms window, so it must not add
    // red inside the box.
    label.time = 1500.0;  // outside the shown window
    ch.labels.Add(label);

    QImage box(400, 100, QImage::Format_RGB32);
    box.fill(Qt::white);
    QPainter dc(&box);
    PictureStyle style;
    style.visibleStartTime = 0.0;
    style.visibleEndTime = 1000.0;
    // Across 400 pixels for 1000 ms, the label at 500 ms falls at x = 200.
    ChannelPainter::DrawPictureLabels(dc, ch, QRect(0, 0, 400, 100), style);
    dc.end();
    for (int y = 0; y < 100; ++y)
        EXPECT_TRUE(IsBlack(box.pixel(200, y))) << y;  // the marker line at the label's time
    int red = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 400; ++x) {
            const QRgb c = box.pixel(x, y);
            // A pixel counts as red only when it is strongly red and weak in green and blue, which
            // leaves out the black line and grey smoothing.
            if (qRed(c) > 150 && qGreen(c) < 100 && qBlue(c) < 100) {
                ++red;
                // Right anchoring puts the text to the left of its time, so no red may appear
                // beyond x = 200.
                EXPECT_LT(x, 201) << "text right of its anchor at " << x;
                // A relative height of 0.25 in a 100-pixel box puts the text at about y = 25; 24
                // allows one pixel of slack.
                EXPECT_GE(y, 24);
            }
        }
    // More than 20 red pixels show that the in-window label's text was actually drawn.
    EXPECT_GT(red, 20);
}

}  // namespace
}  // namespace vocomet
