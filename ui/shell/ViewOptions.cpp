// The Options menu's dialog commands of the main view.

#include "ui/shell/ViewOptions.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMenu>
#include <QResizeEvent>
#include <memory>
#include <vector>

#include "ui/analysis/QtAnalysisOptionDialogs.h"
#include "app/OptionCommands.h"
#include "app/OptionTables.h"
#include "ui/shell/CChildFrame.h"
#include "ui/shell/CDialogOptionDisplay.h"
#include "ui/shell/CFrameLabelView.h"
#include "ui/shell/CMainFrame.h"
#include "ui/shell/CommandRouting.h"
#include "ui/shell/COrielView.h"
#include "ui/shell/CStatusWindow.h"
#include "core/ApplicationState.h"
#include "core/COrielDoc.h"

namespace vocomet {

namespace {

// The status window, when one is open in this application.
CStatusWindow* OpenStatusWindow(QWidget* from) {
    // Looks first among the children of this widget's own top-level window. A hidden status window
    // is skipped here and in the loop below, so callers refresh only one the user can see.
    if (QWidget* top = from->window())
        if (auto* s = top->findChild<CStatusWindow*>(); s && s->isVisible())
            return s;
    // The second pass finds a status window that is itself a top-level window rather than a child
    // of the main window.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<CStatusWindow*>(w); s && s->isVisible())
            return s;
    // With no visible status window, every caller skips its status refresh.
    return nullptr;
}

}  // namespace

// Runs one analysis option command with the view's dialogs (the Qt ones
// unless a test put others in optionDialogs).
template <typename Command>
static bool RunWithDialogs(COrielView& view, AnalysisOptionDialogs* dialogs, Command command) {
    // When optionDialogs is set, the command runs against it and no Qt dialog is built.
    if (dialogs)
        return command(*dialogs);
    // Otherwise a Qt dialog set is built for this one command, parented to the view and using the
    // document's prompts. The command's bool result is returned unchanged either way.
    QtAnalysisOptionDialogs qt(&view, view.GetDocument().Prompts());
    return command(qt);
}

void COrielView::OnOptionsDisplay() {
    COrielDoc& doc = GetDocument();
    // The snapshot is taken before the dialog runs, so ApplyDisplayOptions can compare it with
    // whatever the dialog leaves in the document.
    const std::vector<DisplayChannelState> before = DisplayStateOf(doc);
    CDialogOptionDisplay dialog(doc.Prompts(), this);
    dialog.document = &doc;
    // On anything but Accepted, the method returns before any layout, refresh, modified flag or
    // configuration write.
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    ApplyDisplayOptions(before);
}

// Compares the snapshot with the document's current display state. It then relays out and repaints
// the view and refreshes the status window. Only the parts of the change the DisplayChange reports
// also touch the label list and the modified flag.
void COrielView::ApplyDisplayOptions(const std::vector<DisplayChannelState>& before) {
    COrielDoc& doc = GetDocument();
    const DisplayChange change = DisplayChangeSince(before, doc);
    // A new layout for the new strip heights, as a resize would make it
    // (the scroll area sees its viewport's resizes).
    const QSize client = viewport()->size();
    // Posting queues the layout until the event loop runs, after this method returns. The old and
    // new sizes are both the current viewport size.
    QCoreApplication::postEvent(viewport(), new QResizeEvent(client, client));
    if (CStatusWindow* status = OpenStatusWindow(this))
        status->ShowDocument(this, &doc);
    SetRedraw();
    // SetRedraw comes before the update request, so the queued repaint redraws with the new
    // display state.
    viewport()->update();
    // The list holds the labels of the shown channels.
    if (change.shown && labelListFrame)
        labelListFrame->RefreshLabels();
    // Showing and hiding channels is a way of looking at the recording, not
    // an edit of it: closing then asks nothing.
    if (change.recording)
        doc.SetModifiedFlag(true);
    // The display settings are written to the configuration file on every accepted dialog, even
    // when the change reports nothing shown or recorded.
    StoreDisplayOptionsToConfig(doc.App().ConfigurationFilePath(), doc.settings);
}

void COrielView::OnOptionsFFTLPC() {
    // The path is read once and captured by reference. This works because the lambda runs inside
    // RunWithDialogs before this method returns.
    const std::string path = GetDocument().App().ConfigurationFilePath();
    // The command's result is dropped: these options do no view relayout here, unlike calibration.
    RunWithDialogs(*this, optionDialogs,
                   [&](AnalysisOptionDialogs& d) { return FftLpcOptionsCommand(GetDocument(), d, path); });
}

void COrielView::OnOptionsSpectrogram() {
    const std::string path = GetDocument().App().ConfigurationFilePath();
    RunWithDialogs(*this, optionDialogs,
                   [&](AnalysisOptionDialogs& d) { return SpectrogramOptionsCommand(GetDocument(), d, path); });
}

void COrielView::OnOptionsPitch() {
    const std::string path = GetDocument().App().ConfigurationFilePath();
    RunWithDialogs(*this, optionDialogs,
                   [&](AnalysisOptionDialogs& d) { return PitchOptionsCommand(GetDocument(), d, path); });
}

void COrielView::OnOptionsIntensitySmooth() {
    const std::string path = GetDocument().App().ConfigurationFilePath();
    RunWithDialogs(*this, optionDialogs,
                   [&](AnalysisOptionDialogs& d) { return IntensitySmoothOptionsCommand(GetDocument(), d, path); });
}

void COrielView::OnOptionsZoom() {
    const std::string path = GetDocument().App().ConfigurationFilePath();
    RunWithDialogs(*this, optionDialogs,
                   [&](AnalysisOptionDialogs& d) { return ZoomOptionsCommand(GetDocument(), d, path); });
}

void COrielView::OnOptionsLog() {
    const std::string path = GetDocument().App().ConfigurationFilePath();
    RunWithDialogs(*this, optionDialogs,
                   [&](AnalysisOptionDialogs& d) { return LogOptionsCommand(GetDocument(), d, path); });
}

// Calibration takes no configuration path, and it is the only option command whose result decides
// whether the view is rebuilt.
void COrielView::OnOptionsCalibration() {
    COrielDoc& doc = GetDocument();
    const bool ok =
        RunWithDialogs(*this, optionDialogs, [&](AnalysisOptionDialogs& d) { return CalibrationOptionsCommand(doc, d); });
    // A false result leaves the buffers, layout, status window and modified flag untouched.
    if (!ok)
        return;
    if (CStatusWindow* status = OpenStatusWindow(this)) {
        status->SetTitle(QString::fromStdString(doc.GetTitle()));
        status->ShowDocument(this, &doc);
    }
    // The order is: release the buffers, lay out the channels, set redraw, then request the
    // repaint.
    ReleaseBuffers();
    LayoutChannels();
    SetRedraw();
    viewport()->update();
    // Unlike a display change, an applied calibration always marks the document modified.
    doc.SetModifiedFlag(true);
}

void AddOptionCommands(QMenu& options, CMainFrame& frame, std::function<CChildFrame*()> activeFrame) {
    // The view is looked up when an action fires, so each action reaches the document window
    // active at that moment, or does nothing if none is.
    const auto viewOf = [activeFrame]() -> COrielView* {
        CChildFrame* f = activeFrame();
        return f ? f->GetView() : nullptr;
    };
    struct Command {
        const char* text;
        // A pointer to a member, so each table row names the handler to call on whichever view is
        // active.
        void (COrielView::*run)();
        ViewCommand rule;
    };
    // Table order is menu order.
    const Command commands[] = {
        {"Display", &COrielView::OnOptionsDisplay, ViewCommand::OptionsDisplay},
        {"Zoom...", &COrielView::OnOptionsZoom, ViewCommand::OptionsZoom},
        {"FFT/LPC...", &COrielView::OnOptionsFFTLPC, ViewCommand::OptionsFftLpc},
        {"Spectrogram...", &COrielView::OnOptionsSpectrogram, ViewCommand::OptionsSpectrogram},
        {"Pitch...", &COrielView::OnOptionsPitch, ViewCommand::OptionsPitch},
        {"Intensity/Smooth", &COrielView::OnOptionsIntensitySmooth, ViewCommand::OptionsIntensitySmooth},
        {"Log...", &COrielView::OnOptionsLog, ViewCommand::OptionsLog},
        {"Calibration...", &COrielView::OnOptionsCalibration, ViewCommand::OptionsCalibration},
    };
    for (const Command& c : commands) {
        // With frame as the context object, Qt drops the connection when the main frame is
        // destroyed.
        QAction* action = options.addAction(QString::fromLatin1(c.text), &frame, [viewOf, run = c.run] {
            if (COrielView* view = viewOf())
                (view->*run)();
        });
        // Ties the action to its ViewCommand rule, which governs when it is enabled.
        DeclareViewCommand(action, c.rule);
    }
}

}  // namespace vocomet
