/*
 * Routes the main view's record timer and opens the sixteen-channel record form.
 * InstallRendalRecordRoad sets the view's start-recording hook, which decides each time it fires
 * whether to call StartRendalRecording or StartRecording. StartRendalRecording closes the scope,
 * creates a fresh recording file and opens the record form in the view's MDI area, wiring the
 * form's loaded callback back to OnRecordingLoaded. StopRendalPlayback forwards to the view's
 * playback object.
 */
#include "ui/shell/ViewRendal.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "acquisition/CUSB2Thread.h"
#include "ui/acquisition/CFormRecordRendal.h"
#include "ui/acquisition/CScopeView.h"
#include "app/PlayRoute.h"
#include "ui/shell/COrielView.h"
#include "ui/shell/ViewPlay.h"
#include "core/ApplicationState.h"
#include "core/COrielDoc.h"
#include "core/RendalRecording.h"
#include "platform/File.h"

#include <atomic>
#include <cstdio>

namespace vocomet {

namespace {

constexpr WindowPlacement kDefaultRecordFormPlacement{50, 50, 700, 400};

}  // namespace

void InstallRendalRecordRoad(COrielView& view) {
    // The QPointer makes a hook that fires after the view is gone do nothing.
    QPointer<COrielView> v(&view);
    view.hooks.startRecording = [v] {
        if (!v)
            return;
        // The device check runs when the hook fires rather than when it is installed, so the
        // devices present at that moment decide the route.
        const AcquisitionState& a = v->GetDocument().App().acquisition;
        if (!a.audioBoxPresent && a.rendalPresent)
            v->StartRendalRecording();
        else
            v->StartRecording();
    };
}

void COrielView::StartRendalRecording() {
    // One record form at a time: the device serves one.
    if (m_doc.App().acquisition.recordFormsOpen > 0) {
        m_doc.Prompts().Beep();
        return;
    }
    QMdiSubWindow* frame = nullptr;
    for (QWidget* w = parentWidget(); w && !frame; w = w->parentWidget())
        frame = qobject_cast<QMdiSubWindow*>(w);
    QMdiArea* area = frame ? frame->mdiArea() : nullptr;
    // The scope streams from the same device: it goes before the recording.
    if (auto* mainFrame = qobject_cast<QMainWindow*>(window()))
        if (CScopeChildFrame* scope = OpenScopeFrame(*mainFrame))
            scope->CloseScopeWindow();
    WindowPlacement& placement = m_doc.App().settings.placements[kPlacementRecordForms];
    // An unset placement takes the default of 50, 50, 700 × 400, which is also stored in the
    // settings; a copy of it positions the frame.
    if (IsUnplaced(placement))
        placement = kDefaultRecordFormPlacement;
    const WindowPlacement at = placement;

    // A fresh recording file; one left from an earlier recording goes.
    try {
        // A false result or an exception from creating the file beeps and stops before any form is
        // opened.
        if (!NewRendalRecordingFile(m_doc)) {
            m_doc.Prompts().Beep();
            return;
        }
    } catch (const std::exception&) {
        m_doc.Prompts().Beep();
        return;
    }
    if (!area) {
        m_doc.Prompts().Beep();
        m_doc.Prompts().Message("Error in creating the requested view.", platform::Buttons::Ok, platform::Icon::Error);
        return;
    }
    auto* recordFrame = new CFormRecordRendalFrame(m_doc, m_doc.Prompts(), frame);
    area->addSubWindow(recordFrame);
    recordFrame->setGeometry(at[0], at[1], at[2], at[3]);
    QPointer<COrielView> view(this);
    recordFrame->Form()->onRecordingLoaded = [view] {
        if (view)
            view->OnRecordingLoaded();
    };
    recordFrame->show();
    recordFrame->Form()->OnInitialUpdate();

    selectionShown = false;
    markerShown = false;
    labelMode = false;
    ApplyZoom(5);
}

// Returns false when the view has no playback object; otherwise returns what StopRendal reports.
bool COrielView::StopRendalPlayback() { return m_playback && m_playback->StopRendal(); }

}  // namespace vocomet
