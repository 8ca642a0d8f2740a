// The channel commands of the main view.

#include "ui/shell/ViewChannelCommands.h"

#include <QAction>
#include <algorithm>
#include <QKeySequence>
#include <QMdiArea>
#include <QMenu>
#include <memory>
#include <vector>

#include "ui/analysis/QtAnalysisOptionDialogs.h"
#include "app/ChannelCommands.h"
#include "ui/shell/CChildFrame.h"
#include "ui/shell/CommandRouting.h"
#include "ui/shell/CMainFrame.h"
#include "ui/shell/COrielView.h"
#include "ui/shell/CStatusWindow.h"
#include "core/ApplicationState.h"
#include "core/COrielDoc.h"

namespace vocomet {

namespace {

// Sets the view's redraw flag and asks Qt to repaint the viewport. The EGG analysis commands use
// this instead of DataChanged, so the drawing's sample summaries and intensity files are kept.
void Redraw(COrielView& view) {
    view.SetRedraw();
    view.viewport()->update();
}

// Samples or intensity curves changed where they lay: the drawing's
// summaries of them and its open intensity files must go too.
void DataChanged(COrielView& view) {
    view.OnSamplesChanged();
}

// Does nothing when no status window is attached. The reference commands pass withTitle true so
// the title is taken from the document again. The intensity and EGG commands pass false and only
// have the document's rows shown again.
void RefreshStatus(COrielView& view, bool withTitle) {
    if (CStatusWindow* status = view.statusWindow) {
        if (withTitle)
            status->SetTitle(QString::fromStdString(view.GetDocument().GetTitle()));
        status->ShowDocument(&view, &view.GetDocument());
    }
}

// Wraps the document's Save As for the channel commands. The document is captured by reference, so
// the returned function must not be called after the document is gone.
SaveAsFunction SaveAsOf(COrielDoc& doc) {
    return [&doc] { return doc.FileSaveAs(); };
}

// Runs a command through the view's own option dialogs when it has them. Otherwise it uses a
// QtAnalysisOptionDialogs built on the stack for this one call, parented to the view and using the
// document's prompts. The command's answer is returned either way.
template <typename Command>
bool RunWithDialogs(COrielView& view, Command command) {
    if (view.optionDialogs)
        return command(*view.optionDialogs);
    QtAnalysisOptionDialogs qt(&view, view.GetDocument().Prompts());
    return command(qt);
}

}  // namespace

void COrielView::OnAnalysisAverageAllChannels() {
    // A channel of -1 averages over all channels. The view follows only when the command reports
    // that the samples changed.
    if (AverageChannels(GetDocument(), Edits(), -1, SaveAsOf(GetDocument())))
        DataChanged(*this);
}

void COrielView::OnAnalysisAverageSelectedChannel() {
    // A clickedChannel of -1 means no channel was clicked, so there is nothing to average.
    if (clickedChannel == -1)
        return;
    if (AverageChannels(GetDocument(), Edits(), clickedChannel, SaveAsOf(GetDocument())))
        DataChanged(*this);
}

void COrielView::OnAnalysisIntensity() {
    if (!ComputeIntensities(GetDocument()))
        return;  // cancelled or failed: every curve as it was
    DataChanged(*this);
    RefreshStatus(*this, false);
}

void COrielView::OnAnalysisSmooth() {
    if (SmoothChannels(GetDocument(), Edits(), SaveAsOf(GetDocument())))
        DataChanged(*this);
}

void COrielView::OnChannelsSetReferenceAll() {
    // The reference commands always report the change. The status window gets its title and rows
    // before the intensity curves and summaries are dropped.
    SetReferenceAll(GetDocument());
    RefreshStatus(*this, true);
    DataChanged(*this);  // valid intensity curves were made again
}

void COrielView::OnChannelsSetReferenceAllToZero() {
    SetReferenceAllToZero(GetDocument());
    RefreshStatus(*this, true);
    DataChanged(*this);
}

void COrielView::OnChannelsSetReferenceForClickedChannel() {
    // A false answer leaves the view and the status window as they were.
    if (!SetReferenceForChannel(GetDocument(), clickedChannel))
        return;
    RefreshStatus(*this, true);
    DataChanged(*this);
}

void COrielView::OnEditClearToReference() {
    if (ClearToReference(GetDocument(), Edits()))
        DataChanged(*this);
}

void COrielView::OnEGGAnalysisAll() {
    // false analyses the whole recording; OnEGGAnalysisSelection passes true for the selection
    // only. On failure nothing is repainted.
    if (!EggAnalysis(GetDocument(), false))
        return;
    Redraw(*this);
    RefreshStatus(*this, false);
}

void COrielView::OnEGGAnalysisSelection() {
    if (!EggAnalysis(GetDocument(), true))
        return;
    Redraw(*this);
    RefreshStatus(*this, false);
}

void COrielView::OnEGGOption() {
    // The options belong to the EGG channel: without one there is nothing
    // to set, and the user should learn why nothing opens.
    if (ValidEggChannel(GetDocument()) < 0) {
        GetDocument().Prompts().Message(kNoEggChannelForOptions, platform::Buttons::Ok, platform::Icon::Information);
        return;
    }
    // The configuration file path is read before the dialog runs and passed to the command with
    // the dialogs.
    const std::string path = GetDocument().App().ConfigurationFilePath();
    if (!RunWithDialogs(*this, [&](AnalysisOptionDialogs& d) { return EggOptionsCommand(GetDocument(), d, path); }))
        return;
    // Only after the options were accepted are the buffers redrawn and the status rows refreshed.
    RedrawBuffers();
    RefreshStatus(*this, false);
}

void COrielView::OnEGGSetChannel() {
    const std::string path = GetDocument().App().ConfigurationFilePath();
    // The answer is ignored: setting the EGG channel triggers no redraw here.
    RunWithDialogs(*this, [&](AnalysisOptionDialogs& d) { return EggSetChannelCommand(GetDocument(), d, path); });
}

void AddChannelCommands(CMainFrame& frame, std::function<CChildFrame*()> activeFrame) {
    // The view is looked up when a command fires, not when it is added, so each action acts on
    // whichever frame is active at that moment. The result is null when there is no frame.
    const auto viewOf = [activeFrame]() -> COrielView* {
        CChildFrame* f = activeFrame();
        return f ? f->GetView() : nullptr;
    };
    // One menu entry: its menu, text, optional shortcut and status tip, the view member it runs,
    // and the rule DeclareViewCommand ties to it.
    struct Command {
        QMenu* menu;
        const char* text;
        QKeySequence keys;
        const char* tip;
        void (COrielView::*run)();
        ViewCommand rule;
    };
    const Command commands[] = {
        {frame.AnalysisMenu(), "Average All Channels", {}, nullptr, &COrielView::OnAnalysisAverageAllChannels,
         ViewCommand::AnalysisAverageAllChannels},
        {frame.AnalysisMenu(), "Average Selected channel", {}, nullptr,
         &COrielView::OnAnalysisAverageSelectedChannel, ViewCommand::AnalysisAverageSelectedChannel},
        {frame.AnalysisMenu(), "Intensity", QKeySequence(Qt::CTRL | Qt::Key_I),
         "Perform power intensity of the waveform", &COrielView::OnAnalysisIntensity, ViewCommand::AnalysisIntensity},
        {frame.AnalysisMenu(), "Smooth", QKeySequence(Qt::CTRL | Qt::Key_K), "Smooth the data",
         &COrielView::OnAnalysisSmooth, ViewCommand::AnalysisSmooth},
        {frame.ChannelsMenu(), "Set Reference All", {}, "Set the reference for all channels",
         &COrielView::OnChannelsSetReferenceAll, ViewCommand::ChannelsSetReferenceAll},
        {frame.ChannelsMenu(), "Set Reference All to Zero", {}, nullptr, &COrielView::OnChannelsSetReferenceAllToZero,
         ViewCommand::ChannelsSetReferenceAllToZero},
        {frame.ChannelsMenu(), "Set Reference for Clicked Channel", {}, nullptr,
         &COrielView::OnChannelsSetReferenceForClickedChannel, ViewCommand::ChannelsSetReferenceForClickedChannel},
        {frame.EditMenu(), "Clear to Reference", {}, nullptr, &COrielView::OnEditClearToReference,
         ViewCommand::EditClearToReference},
        {frame.EggMenu(), "Analysis All", {}, nullptr, &COrielView::OnEGGAnalysisAll, ViewCommand::EggAnalysisAll},
        {frame.EggMenu(), "Analysis Selection", {}, nullptr, &COrielView::OnEGGAnalysisSelection,
         ViewCommand::EggAnalysisSelection},
        {frame.EggMenu(), "Option...", {}, nullptr, &COrielView::OnEGGOption, ViewCommand::EggOption},
        {frame.EggMenu(), "SetChannel", {}, nullptr, &COrielView::OnEGGSetChannel, ViewCommand::EggSetChannel},
    };
    for (const Command& c : commands) {
        // A frame that lacks one of these menus gets none of that menu's entries.
        if (!c.menu)
            continue;
        // Parented to its menu, which owns and deletes the action.
        QAction* action = new QAction(QString::fromLatin1(c.text), c.menu);
        if (!c.keys.isEmpty())
            action->setShortcut(c.keys);
        if (c.tip)
            action->setStatusTip(QString::fromLatin1(c.tip));
        // The member pointer is copied into the slot. When no view is active, the trigger does
        // nothing.
        QObject::connect(action, &QAction::triggered, &frame, [viewOf, run = c.run] {
            if (COrielView* view = viewOf())
                (view->*run)();
        });
        c.menu->addAction(action);
        // Ties the action to its rule so it is enabled from the active view's document when the
        // menu opens.
        DeclareViewCommand(action, c.rule);
    }
}

}  // namespace vocomet
