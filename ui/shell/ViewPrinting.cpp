// Printing, picture export and screen dump of the main view.

#include "ui/shell/ViewPrinting.h"

#include <QAction>
#include <QKeySequence>
#include <QMdiArea>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/BitmapFile.h"
#include "app/PictureExport.h"
#include "ui/hosting/AnalysisWindowCommands.h"
#include "ui/shell/CChildFrame.h"
#include "ui/shell/CMainFrame.h"
#include "ui/shell/CommandRouting.h"
#include "ui/shell/COrielView.h"
#include "ui/widgets/DrawingRoutines.h"
#include "ui/widgets/PrintRoutines.h"
#include "core/COrielDoc.h"
#include "ui/widgets/PixelRects.h"

namespace vocomet {

namespace {

// Builds the painter's channel boxes from the layout's boxes, one for one and in the same order,
// keeping each slot and converting its rect to a QRect; an empty layout gives an empty list.
std::vector<PictureChannelBox> ToChannelBoxes(const std::vector<PictureBox>& boxes) {
    std::vector<PictureChannelBox> out;
    out.reserve(boxes.size());
    for (const PictureBox& b : boxes)
        out.push_back({b.slot, ToQRect(b.rect)});
    return out;
}

}  // namespace

// Paints the view's visible time span into a white RGB32 image of the requested size for the bmp
// export; when the image cannot be made, such as for a zero width, it comes back null and
// unpainted.
QImage COrielView::RenderBitmap(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    if (picture.isNull())
        return picture;
    picture.fill(Qt::white);
    const DisplaySettings& display = m_doc.settings.display;
    QPainter dc(&picture);
    dc.setFont(appFont);
    // Room for the time labels below the plot.
    const int textHeight = QFontMetrics(appFont).height();
    // Two text lines are kept free below the plot for the time labels, clamped at zero: a
    // 600-pixel image with a 15-pixel font line gives a 570-pixel plot, while a 20-pixel image
    // gives an empty plot, which then draws no grid.
    const QRect plot(0, 0, width, std::max(height - 2 * textHeight, 0));
    const double start = m_scroll.visibleStartTime;
    const double end = m_scroll.visibleEndTime;
    // The time grid is drawn only when the setting asks for it, the plot has area and the visible
    // span is not empty or reversed.
    if (display.pictureTimeGrid != 0 && !plot.isEmpty() && end > start)
        DrawTimeAxis(dc, plot, 0, true, start, end, display.timeGridStepMs, true, appFont, kGridColour);

    // The boxes get the plot's height rather than the image's, so the channels stay clear of the
    // label rows.
    const std::span<CChannels> channels = ChannelsInUse();
    const std::vector<PictureChannelBox> boxes =
        ToChannelBoxes(BitmapBoxes(channels, width, plot.height(), m_layout.StackHeight()));
    PictureStyle style;
    style.colour = display.pictureColour != 0;
    // The screen picture paints with paper off, a name inset of 2 and unscaled labels; the printed
    // page sets paper on and scales both by its unit.
    style.paper = false;
    style.nameFont = appFont;
    style.nameInset = 2;
    style.labelFontScale = 1.0;
    style.visibleStartTime = start;
    style.visibleEndTime = end;
    m_painter.PaintPicture(dc, m_doc, boxes, style);
    return picture;
}

// Asks for a path (an empty one beeps and stops), then renders at the display settings' picture
// size and writes the file. The result starts at 1, meaning failure, so a size that
// BitmapSizeAllowed refuses or a render or write that throws is reported with whatever reason was
// set.
void COrielView::OnFileSaveAsBmp() {
    platform::UserPrompts& prompts = m_doc.Prompts();
    const std::string path = AskBitmapSavePath(prompts, DefaultBitmapName(m_doc.GetTitle()));
    if (path.empty()) {
        prompts.Beep();
        return;
    }
    int result = 1;
    std::string reason;
    {
        // The busy guard covers only the sizing, rendering and writing; it is released before any
        // failure is reported.
        const platform::BusyGuard busy(prompts);
        const DisplaySettings& display = m_doc.settings.display;
        // Physical dpi divided by 25.4 is passed as pixels per millimetre on each axis: 96 dpi
        // gives about 3.78.
        const PictureSize size = BitmapPictureSize(display.pictureWidth, display.pictureHeight, display.pictureInches != 0,
                                                   physicalDpiX() / 25.4, physicalDpiY() / 25.4);
        if (BitmapSizeAllowed(size.width, size.height)) {
            try {
                const QImage picture = RenderBitmap(static_cast<int>(size.width), static_cast<int>(size.height));
                result = WriteBitmapFile(picture, path, &reason);
            } catch (...) {
                result = 1;
            }
        }
    }
    if (result != 0)
        ReportBitmapSaveFailure(prompts, reason);
}

void COrielView::OnFileSaveScreenAsBmp() {
    // The path is kept in a member because the capture runs later from a timer callback; an empty
    // path captures nothing.
    screenDumpPath = AskBitmapSavePath(m_doc.Prompts(), kScreenDumpName);
    if (screenDumpPath.empty())
        return;
    // Once the file dialog has left the screen.
    QTimer::singleShot(10, this, [this] { CaptureScreen(); });
}

void COrielView::CaptureScreen() {
    CaptureScreenToFile(screenDumpPath, m_doc.Prompts());
}

// Paints one printed page: the frame and title come first and yield the plot rect and the unit,
// then the channel boxes, the time axis and the channels go inside that plot. The save and restore
// return the caller's painter unchanged.
void COrielView::OnPrint(QPainter& dc) {
    const DisplaySettings& display = m_doc.settings.display;
    dc.save();
    // The print font: as high as "0" in the printer's own font.
    const QFont font = ArialOfLineHeight(dc.fontMetrics().height(), dc.device());

    QRect plot;
    // The unit starts at 3 and is passed with plot to DrawPrintFrame, which fills plot. The
    // resulting unit scales the name inset (2 × unit) and the label fonts.
    int unit = 3;
    DrawPrintFrame(dc, display.pictureWidth, display.pictureHeight, display.pictureInches != 0,
                   QString::fromStdString(m_doc.GetTitle()), plot, unit, false);
    const std::span<CChannels> channels = ChannelsInUse();
    // PrintBoxes takes left, top, right, bottom, so a plot at (100, 200) of 800 × 500 is passed as
    // {100, 200, 900, 700}.
    const std::vector<PictureChannelBox> boxes = ToChannelBoxes(
        PrintBoxes(channels, {plot.x(), plot.y(), plot.x() + plot.width(), plot.y() + plot.height()}, unit));

    const double start = m_scroll.visibleStartTime;
    const double end = m_scroll.visibleEndTime;
    dc.setFont(font);
    if (display.pictureTimeGrid != 0 && !plot.isEmpty() && end > start)
        DrawTimeAxis(dc, plot, 0, true, start, end, display.timeGridStepMs, true, font, kGridColour);

    PictureStyle style;
    style.colour = display.pictureColour != 0;
    style.paper = true;
    style.nameFont = font;
    style.nameInset = 2 * unit;
    style.labelFontScale = unit;
    style.visibleStartTime = start;
    style.visibleEndTime = end;
    m_painter.PaintPicture(dc, m_doc, boxes, style);
    dc.restore();
}

// Prints to a printer that is already set up; the dialog and preview commands below paint through
// the same OnPrint.
bool COrielView::PrintTo(QPrinter& printer) {
    return PrintPage(printer, [this](QPainter& dc) { OnPrint(dc); });
}

void COrielView::OnFilePrint() {
    PrintWithDialog(this, [this](QPainter& dc) { OnPrint(dc); });
}

void COrielView::OnFilePrintPreview() {
    PrintPreview(this, [this](QPainter& dc) { OnPrint(dc); });
}

void AddPrintingCommands(QMenu& file, CMainFrame& frame, platform::UserPrompts& prompts,
                         std::function<CChildFrame*()> activeFrame) {
    // Each command goes to the active document's view when there is one, otherwise to the active
    // analysis window. activeFrame is captured by value because the actions run long after this
    // function returns.
    const auto viewOf = [activeFrame]() -> COrielView* {
        CChildFrame* f = activeFrame();
        return f ? f->GetView() : nullptr;
    };
    // With an analysis window active, the commands are its own.
    QMdiArea* area = frame.MdiArea();
    // The helper captures by reference because it is only called here; the action's lambda copies
    // what it needs, for the same reason as above.
    const auto addViewCommand = [&](const char* text, void (COrielView::*command)(),
                                    void (AnalysisWindowCommands::*analysis)(), ViewCommand rule) {
        QAction* action = file.addAction(QString::fromLatin1(text), &frame, [viewOf, command, analysis, area] {
            if (COrielView* view = viewOf())
                (view->*command)();
            else if (AnalysisWindowCommands* window = ActiveAnalysisWindow(area))
                (window->*analysis)();
        });
        DeclareViewCommand(action, rule);
        DeclareAnalysisCommand(action, {});
        return action;
    };
    // The frame's screen dump keeps its path as the view keeps its own.
    auto framePath = std::make_shared<std::string>();
    const auto screenDump = [viewOf, &frame, &prompts, framePath] {
        if (COrielView* view = viewOf())
            view->OnFileSaveScreenAsBmp();
        else
            StartScreenDump(&frame, prompts, *framePath);
    };

    file.addSeparator();
    addViewCommand("Save As bmp...", &COrielView::OnFileSaveAsBmp, &AnalysisWindowCommands::OnFileSaveAsBmp,
                   ViewCommand::FileSaveAsBmp);
    // Save Screen and Print Screen run the same screen dump.
    QAction* saveScreen = file.addAction(QStringLiteral("Save Screen As bmp..."), &frame, screenDump);
    file.addSeparator();
    addViewCommand("Print...", &COrielView::OnFilePrint, &AnalysisWindowCommands::OnFilePrint, ViewCommand::FilePrint)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    addViewCommand("Print Preview", &COrielView::OnFilePrintPreview, &AnalysisWindowCommands::OnFilePrintPreview,
                   ViewCommand::FilePrintPreview);
    QAction* printScreen = file.addAction(QStringLiteral("Print Screen..."), &frame, screenDump);
    // The screen dump is the view's, and the main frame's when no view
    // takes it.
    for (QAction* a : {saveScreen, printScreen}) {
        // Declared both as a view command and as a main frame command, so the screen dump stays
        // enabled while no document view is active.
        DeclareViewCommand(a, ViewCommand::FileSaveScreenAsBmp);
        DeclareMainFrameCommand(a);
    }
    // An analysis window may take the screen's picture export and leave it
    // disabled.
    DeclareAnalysisCommand(
        saveScreen, [](const AnalysisWindowCommands& w) { return w.TakesScreenDump(); },
        [](const AnalysisWindowCommands&) { return false; });
}

}  // namespace vocomet
