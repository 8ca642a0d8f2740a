#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QPainter>
#include <QPrinter>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "analysis/FormantChart.h"
#include "analysis/PlotFormantFile.h"
#include "ui/analysis/CFormPlotFormantFrame.h"
#include "ui/analysis/CFormPlotFormantView.h"
#include "app/GridModel.h"
#include "ui/widgets/GridTableView.h"
#include "ui/widgets/QtText.h"
#include "core/ApplicationState.h"
#include "core/COrielDoc.h"
#include "support/ScriptedPrompts.h"
#include "support/TestPaths.h"

namespace vocomet {
namespace {

using platform::Answer;

// Three vowels of five tokens each, spread in both formants.
std::string ThreeVowels() {
    std::vector<PlotFormantRow> rows;
    const struct {
        const char* label;
        int f1, f2, f3;
    } vowels[] = {{"i", 300, 2250, 3000}, {"a", 750, 1300, 2500}, {"u", 320, 850, 2300}};
    const int spread[5][2] = {{0, 0}, {40, 120}, {-35, -90}, {20, -150}, {-25, 160}};
    for (const auto& v : vowels)
        for (const auto& s : spread)
            rows.push_back({v.f1 + s[0], v.f2 + s[1], v.f3, v.label});
    return BuildPlotFormantText(rows);
}

// The pixels a text of the chart inks, written as the chart writes it.
QRect InkOf(const QFontMetrics& m, const QRect& box, const QString& text) {
    return m.tightBoundingRect(text).translated(box.left(), box.top() + m.ascent());
}

class FormantPlot : public ::testing::Test {
protected:
    void SetUp() override {
        app.tempFolder = test::FreshTempDir();
        dir = app.tempFolder;
        doc = std::make_unique<COrielDoc>(app, prompts);
        doc->settings.formantPlot.plotType = 0;
        doc->settings.formantPlot.draw = {1, 1, 1, 1, 1};
        doc->settings.formantPlot.rangeHz = {1200, 3000, 3000};
        area.resize(1000, 700);
        frame = new CFormPlotFormantFrame(*doc, prompts, placement);
        area.addSubWindow(frame);
        view = frame->GetView();
        view->OnInitialUpdate();
        test::WriteAll(dir + "/vowels.txt", ThreeVowels());
    }

    ApplicationState app;
    test::ScriptedPrompts prompts;
    std::string dir;
    std::unique_ptr<COrielDoc> doc;
    QMdiArea area;
    WindowPlacement placement{};
    CFormPlotFormantFrame* frame = nullptr;
    CFormPlotFormantView* view = nullptr;
};

TEST_F(FormantPlot, ReadsTheFileIntoTheTableAndTakesItsName) {
    ASSERT_TRUE(view->ReadPlotFormantFile(dir + "/vowels.txt"));
    EXPECT_EQ(view->Grid().GetRowCount(), 15);
    EXPECT_EQ(view->GetCellInt(5, kColF1), 750);
    EXPECT_EQ(view->GetCellText(5, kColSymbol), "a");
    EXPECT_EQ(view->GetCellInt(-1, 0), 0);
    EXPECT_TRUE(view->IsLoaded());
    EXPECT_FALSE(view->IsModified());
    EXPECT_EQ(frame->windowTitle(), "vowels.txt");
    EXPECT_EQ(view->GetPath(), dir + "/vowels.txt");

    // A high-bit label shows as its character and is written back as its byte.
    test::WriteAll(dir + "/umlaut.txt", "400\t1600\t2400\t\"\xf6\"\t\r\n");
    ASSERT_TRUE(view->ReadPlotFormantFile(dir + "/umlaut.txt"));
    EXPECT_EQ(view->GetCellText(0, kColSymbol), "\xc3\xb6");
    ASSERT_TRUE(view->WritePlotFormantFile(dir + "/umlaut2.txt"));
    EXPECT_EQ(test::ReadAll(dir + "/umlaut2.txt"), "400\t1600\t2400\t\"\xf6\"\t\r\n");
}

TEST_F(FormantPlot, CellRulesAndRowCommands) {
    ASSERT_TRUE(view->ReadPlotFormantFile(dir + "/vowels.txt"));
    view->SetCellInt(0, kColF2, 12000);
    EXPECT_EQ(view->GetCellInt(0, kColF2), 0);
    view->SetCellText(0, kColSymbol, "ii", -1);
    EXPECT_EQ(view->GetCellText(0, kColSymbol), "i");
    // A user's edit of a frequency keeps the rule and marks the table.
    view->Grid().SetCellByUser(1, kColF1, "-5");
    EXPECT_EQ(view->GetCellInt(1, kColF1), 0);
    EXPECT_TRUE(view->IsModified());

    view->OnInsertRow();
    EXPECT_EQ(view->Grid().GetRowCount(), 16);
    EXPECT_FALSE(view->CanDeleteRow());
    view->Grid().SetRowSelected(0, true);
    view->Grid().SetRowSelected(15, true);
    view->OnDeleteRow();
    EXPECT_EQ(view->Grid().GetRowCount(), 14);
    // The inserted row of zeros survives a save and a read.
    view->OnInsertRow();
    ASSERT_TRUE(view->WritePlotFormantFile(dir + "/edited.txt"));
    ASSERT_TRUE(view->ReadPlotFormantFile(dir + "/edited.txt"));
    EXPECT_EQ(view->Grid().GetRowCount(), 15);
    EXPECT_EQ(view->GetCellText(14, kColSymbol), "");
}

TEST_F(FormantPlot, CloseQuestionAndSaveAs) {
    // Not modified: nothing asked.
    EXPECT_TRUE(frame->QueryClose());
    EXPECT_TRUE(prompts.messages.empty());

    ASSERT_TRUE(view->LoadFormantTable(dir + "/vowels.txt"));
    EXPECT_TRUE(view->IsModified());
    EXPECT_TRUE(view->GetPath().empty());
    frame->SetTitle("Plot Formants");

    prompts.answers = {Answer::Cancel};
    EXPECT_FALSE(frame->QueryClose());
    EXPECT_EQ(prompts.LastMessage(), "Save plot formant file-- Plot Formants --, before closing.");
    EXPECT_EQ(prompts.messages.back().buttons, platform::Buttons::YesNoCancel);

    // Yes, then Save As cancelled: the window stays.
    prompts.answers = {Answer::Yes};
    prompts.paths = {std::nullopt};
    EXPECT_FALSE(frame->QueryClose());
    ASSERT_FALSE(prompts.saveRequests.empty());
    EXPECT_EQ(prompts.saveRequests.back().title, kPlotFormantSaveTitle);

    // Yes, then a new file: written, titled, the window may go.
    prompts.answers = {Answer::Yes};
    prompts.paths = {dir + "/new.txt"};
    EXPECT_TRUE(frame->QueryClose());
    // The numbers-only load has no symbols.
    const std::string saved = test::ReadAll(dir + "/new.txt");
    EXPECT_EQ(saved.substr(0, 19), "300\t2250\t3000\t\"\"\t\r\n");
    EXPECT_EQ(saved, BuildPlotFormantText(view->TableRows()));
    EXPECT_EQ(frame->windowTitle(), "new.txt");
    EXPECT_FALSE(view->IsModified());

    view->OnInsertRow();
    prompts.answers = {Answer::No};
    EXPECT_TRUE(frame->QueryClose());
}

TEST_F(FormantPlot, OpenerLeavesNoWindowForAnUnreadableFile) {
    QMdiArea openArea;
    WindowPlacement shared{};
    const PlotDocumentFactory make = [this] { return std::make_unique<COrielDoc>(app, prompts); };
    prompts.paths = {dir + "/missing.txt"};
    EXPECT_EQ(OpenPlotFormantWindow(openArea, prompts, shared, make), nullptr);
    EXPECT_EQ(prompts.LastMessage(), kPlotFormantOpenFailure);
    EXPECT_TRUE(openArea.subWindowList().isEmpty());

    prompts.paths = {dir + "/vowels.txt"};
    CFormPlotFormantFrame* opened = OpenPlotFormantWindow(openArea, prompts, shared, make);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(prompts.openRequests.back().title, kPlotFormantOpenTitle);
    EXPECT_EQ(opened->windowTitle(), "vowels.txt");
    EXPECT_EQ(opened->GetView()->Grid().GetRowCount(), 15);
    EXPECT_EQ(shared, (WindowPlacement{20, 20, 300, 300}));
}

// On screen the chart stays right of the controls and the table at any
// window size; the font box names the font the chart draws with, and
// Font... takes a text colour as well.
TEST_F(FormantPlot, ChartStaysInItsAreaAndFontAndColourAreChosen) {
    ASSERT_TRUE(view->ReadPlotFormantFile(dir + "/vowels.txt"));
    for (const QSize size : {QSize(300, 300), QSize(700, 500), QSize(980, 680)}) {
        view->resize(size);
        QImage own(size, QImage::Format_RGB32);
        own.fill(Qt::white);
        view->render(&own, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        const QRect area = view->ChartArea();
        int outside = 0, inside = 0;
        for (int y = 0; y < own.height(); ++y)
            for (int x = 0; x < own.width(); ++x) {
                const bool ink = own.pixel(x, y) != qRgb(255, 255, 255);
                (area.contains(x, y) ? inside : outside) += ink ? 1 : 0;
            }
        EXPECT_EQ(outside, 0) << size.width() << "x" << size.height();
        if (size.width() > 600) {
            EXPECT_GT(inside, 100);
        }
        EXPECT_FALSE(area.intersects(view->findChild<GridTableView*>()->geometry()));
    }

    const QString inUse = QFontInfo(ToQFont(doc->settings.formantPlot.font)).family();
    bool shown = false;
    for (QLabel* label : view->findChildren<QLabel*>())
        shown = shown || label->text() == inUse;
    EXPECT_TRUE(shown) << inUse.toStdString();

    view->chooseFont = [](const QFont& font, const QColor&) {
        QFont f = font;
        f.setFamily(QStringLiteral("DejaVu Serif"));
        return std::optional<CFormPlotFormantView::FontChoice>({f, QColor(0, 128, 0)});
    };
    view->OnFont();
    EXPECT_EQ(doc->settings.formantPlot.fontColour, platform::Rgb(0, 128, 0));
    EXPECT_EQ(view->FontInUse(), QFontInfo(ToQFont(doc->settings.formantPlot.font)).family());
    view->chooseFont = [](const QFont&, const QColor&) { return std::optional<CFormPlotFormantView::FontChoice>(); };
    view->OnFont();
    EXPECT_EQ(doc->settings.formantPlot.fontColour, platform::Rgb(0, 128, 0));  // cancelled: kept
}

TEST_F(FormantPlot, ChartOfThreeVowelsWithEllipses) {
    ASSERT_TRUE(view->ReadPlotFormantFile(dir + "/vowels.txt"));
    const QImage picture = view->RenderBitmap(900, 700);
    ASSERT_FALSE(picture.isNull());
    picture.save(QString::fromStdString(dir + "/chart.png"));

    // Each group's mean is drawn as a filled black dot; its ellipse passes
    // around it. Look for ink on the outline along the F1 axis.
    const FormantChartGeometry g = MakeFormantChartGeometry(20, 0, 900, 700, 1, 1);
    int groupsWithOutline = 0;
    for (const char* label : {"i", "a", "u"}) {
        std::vector<double> f1, x;
        for (int r = 0; r < view->Grid().GetRowCount(); ++r) {
            if (view->GetCellText(r, kColSymbol) != label)
                continue;
            f1.push_back(BarkOfHz(view->GetCellInt(r, kColF1)));
            x.push_back(BarkOfHz(view->GetCellInt(r, kColF2)));
        }
        const GroupStatistics s = ComputeGroupStatistics(f1, x);
        EXPECT_EQ(picture.pixelColor(g.XOfBark(s.meanX), g.YOfBark(s.meanF1)), QColor(Qt::black)) << label;
        const auto e = EllipseOf(s);
        ASSERT_TRUE(e) << label;
        const auto outline = EllipseOutline(s, *e);
        const QPoint p(g.XOfBark(outline[100].x), g.YOfBark(outline[100].f1));
        bool ink = false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                ink = ink || picture.pixelColor(p + QPoint(dx, dy)).lightness() < 128;
        groupsWithOutline += ink ? 1 : 0;
    }
    EXPECT_EQ(groupsWithOutline, 3);

    // Without a table only the axes are drawn: fewer dark pixels.
    const auto ink = [](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixelColor(x, y).lightness() < 128 ? 1 : 0;
        return n;
    };
    CFormPlotFormantView empty(*doc, prompts);
    empty.OnInitialUpdate();
    EXPECT_LT(ink(empty.RenderBitmap(900, 700)), ink(picture));

    // F2' plots place the same rows elsewhere; printing goes to a PDF page.
    view->SetPlotType(kPlotF2Prime);
    EXPECT_EQ(doc->settings.formantPlot.plotType, 1);
    view->RenderBitmap(900, 700).save(QString::fromStdString(dir + "/chart-f2prime.png"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(dir + "/chart.pdf"));
    view->PrintTo(printer);
    EXPECT_GT(test::ReadAll(dir + "/chart.pdf").size(), 1000u);

    // The window as a user sees it.
    frame->resize(980, 680);
    frame->show();
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    area.grab().save(QString::fromStdString(dir + "/window.png"));
}


// The chart follows every change of the table, through the view or
// straight in the grid, and of the plot type.
TEST_F(FormantPlot, ChartFollowsTableAndPlotTypeChanges) {
    ASSERT_TRUE(view->ReadPlotFormantFile(dir + "/vowels.txt"));
    const QRect rect(0, 0, 1300, 900);
    const auto token = [&](int row) {
        for (const auto& t : view->LayOutChart(nullptr, rect, 1, view->GetPlotType(), 1).tokens)
            if (t.row == row)
                return t.circle.topLeft();
        return QPoint(-1, -1);
    };
    const auto means = [&] {
        std::vector<QPoint> out;
        for (const auto& g : view->LayOutChart(nullptr, rect, 1, view->GetPlotType(), 1).groups)
            out.push_back(g.mean.center());
        return out;
    };
    const QPoint before = token(0);
    const std::vector<QPoint> meansBefore = means();
    view->Grid().SetCellByUser(0, kColF1, "450");
    EXPECT_GT(token(0).y(), before.y());
    EXPECT_NE(means(), meansBefore);

    view->SetCellText(1, kColSymbol, "x", 1);  // the first group is now of 3 rows
    EXPECT_EQ(means().size(), 3u);
    view->Grid().SetRowSelected(2, true);
    view->OnDeleteRow();  // ... and now of 2: no mean
    EXPECT_EQ(means().size(), 2u);

    const QPoint f2 = token(3);
    view->SetPlotType(kPlotF3);
    EXPECT_LT(token(3).x(), f2.x());
}


// At the size the window opens with from the spectrogram (500 x 400), and
// on paper, the chart's scales fit its area: every token, mean and ellipse
// lies inside it (not under the controls), the texts stay apart and no
// tick runs through a text. On screen the tokens and means are there in
// ink.
TEST_F(FormantPlot, WholeChartShowsAtTheDefaultSizeAndOnPaper) {
    ASSERT_TRUE(view->ReadPlotFormantFile(dir + "/vowels.txt"));
    view->SetRange(0, 2000);
    frame->resize(500, 400);
    frame->show();
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(dir + "/page.pdf"));
    const QRect page(1200, 1200, 7 * 1200, 9 * 1200);  // 7 x 9 inches one inch in
    ASSERT_EQ(printer.logicalDpiX(), 1200);

    for (int type : {kPlotF2, kPlotF2Prime, kPlotF3}) {
        view->SetPlotType(type);
        const QImage shown = view->grab().toImage();
        if (type == kPlotF2)
            shown.save(QString::fromStdString(dir + "/default-size.png"));
        struct Target {
            const QPaintDevice* device;
            QRect rect;
            int d, e;
        } targets[] = {{view, view->ChartArea(), 1, 1}, {&printer, page, 10, 2}};
        for (const Target& t : targets) {
            SCOPED_TRACE("type " + std::to_string(type) + (t.e == 2 ? " on paper" : " on screen"));
            const auto chart = view->LayOutChart(t.device, t.rect, t.d, type, t.e);
            EXPECT_EQ(chart.tokens.size(), 15u);
            EXPECT_EQ(chart.groups.size(), 3u);
            for (const auto& token : chart.tokens)
                EXPECT_TRUE(t.rect.contains(token.circle)) << token.row;
            for (const auto& group : chart.groups) {
                EXPECT_TRUE(t.rect.contains(group.mean)) << group.firstRow;
                if (type != kPlotF3) {
                    EXPECT_FALSE(group.outline.isEmpty()) << group.firstRow;
                }
                if (!group.outline.isEmpty()) {
                    EXPECT_TRUE(t.rect.contains(group.outline.boundingRect())) << group.firstRow;
                }
            }
            ASSERT_GE(chart.texts.size(), 8u);
            for (std::size_t a = 0; a < chart.texts.size(); ++a) {
                const auto& text = chart.texts[a];
                EXPECT_TRUE(t.rect.contains(text.box)) << text.text.toStdString();
                for (std::size_t b = a + 1; b < chart.texts.size(); ++b)
                    EXPECT_FALSE(text.box.intersects(chart.texts[b].box))
                        << text.text.toStdString() << " " << chart.texts[b].text.toStdString();
                for (const QLine& tick : chart.ticks)
                    EXPECT_FALSE(QRect(tick.p1(), tick.p2()).normalized().intersects(text.box))
                        << text.text.toStdString();
            }
            if (t.e != 1)
                continue;
            for (const auto& group : chart.groups)
                EXPECT_EQ(shown.pixelColor(group.mean.center()), QColor(Qt::black)) << group.firstRow;
            for (const auto& token : chart.tokens) {
                bool ink = false;
                for (int y = token.circle.top(); y <= token.circle.bottom(); ++y)
                    for (int x = token.circle.left(); x <= token.circle.right(); ++x)
                        ink = ink || shown.pixelColor(x, y).lightness() < 128;
                EXPECT_TRUE(ink) << token.row;
            }
        }
    }
}

// At the size the window opens with from the spectrogram (500 x 400) the
// chart keeps the vowel space's shape: a Bark across is 32:48 of a Bark
// down, and the chart stands beside the controls. Tokens beyond a range
// (a spectrogram's F1 tracks go past 1600 Hz) and their group's ellipse
// leave no ink outside the ranges' part of the chart, on screen, in the
// bitmap or on the page, while the group's mean still counts them.
TEST_F(FormantPlot, OneScaleForBothAxesAndNothingDrawnBeyondTheRanges) {
    std::string text = ThreeVowels();
    text += BuildPlotFormantText({{400, 1800, 2600, "e"}, {2500, 1600, 2700, "e"}, {500, 3600, 3900, "e"}});
    test::WriteAll(dir + "/far.txt", text);
    ASSERT_TRUE(view->ReadPlotFormantFile(dir + "/far.txt"));
    ASSERT_EQ(view->GetRange(0), 1200);
    frame->resize(500, 400);
    frame->show();
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));

    const auto setAllFlags = [&](int on) {
        for (int flag = 0; flag < 5; ++flag)
            view->SetDrawFlag(flag, on);
    };
    // Where data may be drawn: from the axes to the last ticks, and a
    // token's circle (5 pixels per scale unit) beyond them right and down.
    const auto plotArea = [&](const FormantChartGeometry& g, int type, int d) {
        const int xLast = view->GetRange(type == kPlotF3 ? 2 : 1) / 100 * 100;
        return QRect(QPoint(g.XOfHz(xLast), g.yT), QPoint(g.xR + 5 * d, g.YOfHz(view->GetRange(0) / 100 * 100) + 5 * d));
    };
    // The chart with everything drawn against the axes alone: the same
    // pixels outside the plot area, some ink inside it.
    const auto compare = [&](const std::function<QImage()>& render, const QRect& where, const QRect& inside) {
        setAllFlags(1);
        const QImage full = render();
        setAllFlags(0);
        const QImage axes = render();
        setAllFlags(1);
        int strays = 0, ink = 0;
        for (int y = where.top(); y <= where.bottom(); ++y)
            for (int x = where.left(); x <= where.right(); ++x) {
                const bool differs = full.pixel(x, y) != axes.pixel(x, y);
                (inside.contains(x, y) ? ink : strays) += differs ? 1 : 0;
            }
        EXPECT_EQ(strays, 0);
        EXPECT_GT(ink, 50);
        return full;
    };

    for (int type : {kPlotF2, kPlotF2Prime, kPlotF3}) {
        SCOPED_TRACE("type " + std::to_string(type));
        view->SetPlotType(type);

        // On screen.
        const QRect chartArea = view->ChartArea();
        const auto chart = view->LayOutChart(view, chartArea, 1, type, 1);
        const FormantChartGeometry& g = chart.geometry;
        const double across = (g.XOfHz(400) - g.XOfHz(2500)) / (BarkOfHz(2500) - BarkOfHz(400));
        const double down = (g.YOfHz(1200) - g.YOfHz(200)) / (BarkOfHz(1200) - BarkOfHz(200));
        EXPECT_NEAR(across / down, 32.0 / 48.0, 0.03) << across << " across, " << down << " down";
        const QRect plot = plotArea(g, type, 1);
        EXPECT_TRUE(chartArea.contains(plot));
        for (const auto& t : chart.texts)
            EXPECT_TRUE(chartArea.contains(t.box)) << t.text.toStdString();
        for (const QWidget* child : view->findChildren<QWidget*>()) {
            if (child->isVisible()) {
                EXPECT_FALSE(child->geometry().intersects(plot)) << child->metaObject()->className();
            }
        }
        const QImage shown = compare([&] { return view->grab().toImage(); }, chartArea, plot);
        if (type == kPlotF2)
            shown.save(QString::fromStdString(dir + "/far-tokens.png"));

        // The group of the far tokens: its mean is theirs, drawn.
        std::vector<double> f1, x;
        for (int r = 15; r < 18; ++r) {
            f1.push_back(BarkOfHz(view->GetCellInt(r, kColF1)));
            x.push_back(BarkOfHz(*HorizontalHz(view->GetCellInt(r, kColF1), view->GetCellInt(r, kColF2),
                                               view->GetCellInt(r, kColF3), type)));
        }
        const GroupStatistics s = ComputeGroupStatistics(f1, x);
        const QPoint mean(g.XOfBark(s.meanX), g.YOfBark(s.meanF1));
        bool found = false;
        for (const auto& group : chart.groups)
            if (group.firstRow == 15) {
                found = true;
                EXPECT_EQ(group.mean.center(), mean);
            }
        EXPECT_TRUE(found);
        ASSERT_TRUE(plot.contains(mean));
        EXPECT_EQ(shown.pixelColor(mean), QColor(Qt::black));

        // The bitmap and a printed page (7 x 9 inches at 300 dpi, the
        // printer's doubled scales).
        QImage bitmapDevice(661, 850, QImage::Format_RGB32);
        const QRect bitmapRect(20, 0, 641, 850);
        const auto inBitmap = view->LayOutChart(&bitmapDevice, bitmapRect, 1, type, 1);
        compare([&] { return view->RenderBitmap(661, 850); }, QRect(0, 0, 661, 850),
                plotArea(inBitmap.geometry, type, 1));
        QImage pageDevice(2400, 3000, QImage::Format_RGB32);
        const QRect pageRect(150, 150, 2100, 2700);
        const auto onPage = view->LayOutChart(&pageDevice, pageRect, 3, type, 2);
        const QImage page = compare(
            [&] {
                QImage picture(2400, 3000, QImage::Format_RGB32);
                picture.fill(Qt::white);
                QPainter dc(&picture);
                view->DrawPlot(dc, pageRect, 3, type, 2);
                return picture;
            },
            QRect(0, 0, 2400, 3000), plotArea(onPage.geometry, type, 3));
        if (type == kPlotF2)
            page.save(QString::fromStdString(dir + "/far-tokens-page.png"));
    }
}

// Where the tick labels of an axis would crowd (a small window, a wide
// range), only every k-th is written, one k per axis: the labels shown
// stand at one even step in Hz, on screen, in the bitmap and on the page.
TEST_F(FormantPlot, TickLabelsStandAtOneEvenStep) {
    ASSERT_TRUE(view->ReadPlotFormantFile(dir + "/vowels.txt"));
    frame->resize(500, 400);
    frame->show();
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    QImage bitmapDevice(661, 850, QImage::Format_RGB32);
    QImage pageDevice(2400, 3000, QImage::Format_RGB32);
    const struct {
        int f1Range, horizontalRange;
    } ranges[] = {{1200, 3000}, {1600, 2000}, {2000, 3000}, {4800, 3000}, {1000, 1000}};
    for (const auto& r : ranges) {
        view->SetRange(0, r.f1Range);
        view->SetRange(1, r.horizontalRange);
        view->SetRange(2, r.horizontalRange);
        for (int type : {kPlotF2, kPlotF2Prime, kPlotF3}) {
            view->SetPlotType(type);
            view->grab().save(QString::fromStdString(dir + "/labels-" + std::to_string(r.f1Range) + "-" +
                                                     std::to_string(r.horizontalRange) + "-" + std::to_string(type) +
                                                     ".png"));
            const struct {
                const char* name;
                const QPaintDevice* device;
                QRect rect;
                int d, e;
            } targets[] = {{"screen", view, view->ChartArea(), 1, 1},
                           {"bitmap", &bitmapDevice, QRect(20, 0, 641, 850), 1, 1},
                           {"page", &pageDevice, QRect(150, 150, 2100, 2700), 3, 2}};
            for (const auto& t : targets) {
                SCOPED_TRACE(std::string(t.name) + ", type " + std::to_string(type) + ", ranges " +
                             std::to_string(r.f1Range) + " and " + std::to_string(r.horizontalRange));
                const auto chart = view->LayOutChart(t.device, t.rect, t.d, type, t.e);
                std::vector<int> f1, across;
                std::string shown;
                for (const auto& text : chart.texts) {
                    if (text.large)
                        continue;
                    shown += text.text.toStdString() + " ";
                    (text.box.left() > chart.geometry.xR ? f1 : across).push_back(text.text.toInt());
                }
                SCOPED_TRACE("labels " + shown);
                for (auto* axis : {&f1, &across}) {
                    std::sort(axis->begin(), axis->end());
                    ASSERT_GE(axis->size(), 2u);
                    for (std::size_t i = 2; i < axis->size(); ++i)
                        EXPECT_EQ((*axis)[i] - (*axis)[i - 1], (*axis)[1] - (*axis)[0]);
                }
                for (int f : f1)
                    EXPECT_EQ(f % 100, 0) << f;
                for (int f : across)
                    EXPECT_EQ(f % 500, 0) << f;
            }
        }
    }
}

// A tick and its label never meet: on both axes, on the screen and on
// paper, a space of the labels' font stays blank between every tick and
// every text, so no tick reads as a minus sign before its value. What is
// drawn shows the same: no ink near a text but the texts'.
TEST_F(FormantPlot, TicksStandClearOfTheirLabels) {
    ASSERT_TRUE(view->ReadPlotFormantFile(dir + "/vowels.txt"));
    frame->resize(500, 400);
    frame->show();
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    QImage page(2400, 3000, QImage::Format_RGB32);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(dir + "/page.pdf"));
    for (int type : {kPlotF2, kPlotF2Prime, kPlotF3}) {
        view->SetPlotType(type);
        const QImage shown = view->grab().toImage();
        page.fill(Qt::white);
        {
            QPainter dc(&page);
            view->DrawPlot(dc, QRect(150, 150, 2100, 2700), 3, type, 2);
        }
        if (type == kPlotF2) {
            shown.save(QString::fromStdString(dir + "/ticks-screen.png"));
            page.save(QString::fromStdString(dir + "/ticks-page.png"));
        }
        const struct {
            const char* name;
            const QPaintDevice* device;
            QRect rect;
            int d, e;
            const QImage* drawn;
        } targets[] = {{"screen", view, view->ChartArea(), 1, 1, &shown},
                       {"page", &page, QRect(150, 150, 2100, 2700), 3, 2, &page},
                       {"printer", &printer, QRect(1200, 1200, 7 * 1200, 9 * 1200), 10, 2, nullptr}};
        for (const auto& t : targets) {
            SCOPED_TRACE(std::string(t.name) + ", type " + std::to_string(type));
            const auto chart = view->LayOutChart(t.device, t.rect, t.d, type, t.e);
            const QFontMetrics small(chart.smallFont, t.device);
            const QFontMetrics large(chart.largeFont, t.device);
            const int space = small.horizontalAdvance(QLatin1Char(' '));
            std::vector<QRect> inks;
            int f1Labels = 0, acrossLabels = 0;
            for (const auto& text : chart.texts) {
                inks.push_back(InkOf(text.large ? large : small, text.box, text.text));
                if (!text.large)
                    ++(text.box.left() > chart.geometry.xR ? f1Labels : acrossLabels);
            }
            ASSERT_GE(f1Labels, 2);
            ASSERT_GE(acrossLabels, 2);
            for (std::size_t i = 0; i < inks.size(); ++i) {
                const QRect near = inks[i].adjusted(-space, -space, space, space);
                for (const QLine& tick : chart.ticks)
                    EXPECT_FALSE(QRect(tick.p1(), tick.p2()).normalized().intersects(near))
                        << chart.texts[i].text.toStdString() << " and the tick at " << tick.x1() << "," << tick.y1();
                if (!t.drawn)
                    continue;
                int stray = 0;
                for (int y = near.top(); y <= near.bottom(); ++y)
                    for (int x = near.left(); x <= near.right(); ++x)
                        if (t.drawn->rect().contains(x, y) && t.drawn->pixelColor(x, y).lightness() < 128 &&
                            std::none_of(inks.begin(), inks.end(), [&](const QRect& r) { return r.contains(x, y); }))
                            ++stray;
                EXPECT_EQ(stray, 0) << chart.texts[i].text.toStdString();
            }
        }
    }
}

}  // namespace
}  // namespace vocomet
