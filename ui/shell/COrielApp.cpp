/*
 * COrielApp starts, runs and ends the application around one shared state, m_state, that
 * documents, windows and start-up code all read. InitInstance prepares the USB devices, runs
 * start-up, then builds the main frame and its menus and commands and opens the first document
 * before the frame is shown. Documents are made by MakeDocument, whose hooks call back into the
 * application, and AddFrame hands each one to a child frame in the MDI area. Menu commands look up
 * their target only when triggered, and UpdateFileCommands refreshes their enabled states whenever
 * a window is activated, the File menu opens or the frame asks. The destructor removes the
 * document windows before it stops the USB thread and ends the scratch run.
 */
#include "ui/shell/COrielApp.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <filesystem>

#include "acquisition/CUSB2Hardware.h"
#include "acquisition/CUSBHardware.h"
#include "acquisition/CUSBThread.h"
#include "platform/ScratchRun.h"
#include "platform/usb/UsbTransport.h"
#include "app/AppStartup.h"
#include "ui/shell/CChildFrame.h"
#include "ui/shell/CommandRouting.h"
#include "ui/shell/CFrameLabelView.h"
#include "ui/shell/ViewEdit.h"
#include "ui/shell/ViewMouse.h"
#include "ui/widgets/CLabel.h"
#include "ui/shell/CMainFrame.h"
#include "ui/shell/COrielView.h"
#include "ui/widgets/CProgressDialog.h"
#include "ui/widgets/DialogTitle.h"
#include "ui/shell/QtProfileStore.h"
#include "ui/widgets/QtText.h"
#include "ui/shell/QtUserPrompts.h"
#include "ui/shell/LogCommands.h"
#include "ui/shell/MainFrameCommands.h"
#include "ui/shell/MainToolBar.h"
#include "ui/shell/ViewChannelCommands.h"
#include "ui/shell/ViewOptions.h"
#include "ui/shell/ViewPlay.h"
#include "ui/shell/ViewRecordScope.h"
#include "ui/acquisition/CFrameRecordPlay.h"
#include "ui/acquisition/CScopeView.h"
#include "ui/shell/ViewPrinting.h"
#include "ui/analysis/CFormPlotFormantFrame.h"
#include "ui/shell/AnalysisWindowLinks.h"
#include "ui/shell/PitchWindow.h"
#include "ui/shell/SpectrogramWindow.h"
#include "ui/shell/ViewAnalysisOpeners.h"
#include "ui/hosting/AnalysisWindowCommands.h"
#include "core/COrielDoc.h"
#include "ui/documents/DocumentDialogs.h"

namespace vocomet {

namespace {

// Pairs of description and pattern, each part ended by '|'. The index the user picks is kept in
// m_state.openFilterIndex and offered again on the next Open.
const char* const kOpenFilter =
    "Vocomet files (*.vcm)|*.vcm|Wave files (*.wav)|*.wav|AIFF files (*.aiff; *.*)|*.aiff; *.*|"
    "CSL files (*.NSP)|*.NSP|ASCII files (*.*)|*.*|Generic files (*.*)|*.*|";

// Built once by the constructor into m_appFont, going through a platform font description so that
// ToQFont does the conversion to Qt.
QFont MakeAppFont() {
    // Arial, 14 pixels high, normal weight; a sans font that is always there
    // stands in when Arial is not installed.
    platform::LogFontA lf;
    lf.height = 14;
    lf.weight = 400;
    lf.faceName = "Arial";
    return ToQFont(lf);
}

}  // namespace

// A caller may inject prompts and a profile store; those are used as given and not owned.
// Otherwise the application makes and owns its own. Either way m_prompts and m_profile end up
// non-null, so the rest of the class uses them without checking.
COrielApp::COrielApp(Options options) : m_options(std::move(options)) {
    if (m_options.prompts) {
        m_prompts = m_options.prompts;
    } else {
        m_ownPrompts = std::make_unique<QtUserPrompts>();
        m_prompts = m_ownPrompts.get();
    }
    if (m_options.profile) {
        m_profile = m_options.profile;
    } else {
        m_ownProfile = std::make_unique<QtProfileStore>();
        m_profile = m_ownProfile.get();
    }
    m_appFont = MakeAppFont();
    // One solid, one-pixel pen per grey level, indexed by that level: m_greyPens[128] draws in
    // (128, 128, 128).
    for (int i = 0; i < 256; ++i)
        m_greyPens[i] = QPen(QColor(i, i, i), 1, Qt::SolidLine);
}

// m_mainFrame is null when InitInstance failed before making it, and then there are no windows to
// remove.
COrielApp::~COrielApp() {
    if (m_mainFrame) {
        // Documents go before the state they refer to.
        for (QMdiSubWindow* w : m_mainFrame->MdiArea()->subWindowList())
            delete w;
    }
    // The USB thread is given up to two seconds to stop once no document remains to use it.
    if (m_state.acquisition.usbThread)
        m_state.acquisition.usbThread->Stop(std::chrono::seconds(2));
    // Every document has let go of its scratch files by now; whatever is
    // left of this run's goes, waited for.
    platform::EndScratchRun();
}

bool COrielApp::InitInstance(const QStringList& arguments) {
    // The start folder is the one given in the options; when none is given, the process's current
    // directory is used. RunStartup receives it.
    const std::string start =
        m_options.startFolder.empty() ? QDir::currentPath().toStdString() : m_options.startFolder;
    // Which USB devices are the system's and which are simulated, before
    // the hardware is looked for.
    platform::usb::ConfigureUsbDevices(m_profile);
    // Both hardware objects are locals that go out of scope when InitInstance returns; here they
    // are only handed to RunStartup.
    CUSBHardware usb;
    CUSB2Hardware usb2;
    m_state.settings.desktop = AvailableDesktop();
    // A failed start-up returns before any window exists, so the destructor finds no main frame.
    if (!RunStartup(m_state, {usb2, usb, m_options.firmwarePath}, *m_profile, *m_prompts, start))
        return false;

    // Any std::exception thrown while building the windows or opening the first document turns
    // into a false return.
    try {
        m_mainFrame = std::make_unique<CMainFrame>();
        // Only the application's own prompts are parented to the frame; injected prompts are left
        // as the caller set them up.
        if (m_ownPrompts)
            m_ownPrompts->SetParent(m_mainFrame.get());
        BuildMenus();
        CreateRecordPlayFrame(*m_mainFrame, m_state, *m_prompts);
        InstallMainFrameCommands(*m_mainFrame, m_state, *m_prompts);
        InstallScopeWindowCommand(*m_mainFrame, *m_mainFrame->MdiArea(), m_state);
        // Each dropped path is opened in turn. A file that fails to open gives null and does not
        // stop the rest.
        connect(m_mainFrame.get(), &CMainFrame::filesDropped, this, [this](const QStringList& paths) {
            for (const QString& p : paths)
                OpenDocumentFile(p);
        });
        // The main window closes only if every MDI window agrees to close; one refusal keeps it
        // open.
        connect(m_mainFrame.get(), &CMainFrame::closeRequested, this, [this](bool* ok) { *ok = CloseAllDocuments(); });

        if (m_options.registerFileTypes)
            RegisterFileTypes();

        // A file named on the command line is opened; otherwise a new empty
        // document is made.
        CChildFrame* opened = nullptr;
        // Only the first argument is used, and if it fails to open, start-up fails as a whole.
        if (!arguments.isEmpty()) {
            if (!(opened = OpenDocumentFile(arguments.front())))
                return false;
        } else if (!NewDocument()) {
            return false;
        }

        // The notice for a file named on the command line comes only now, because OpenDocumentFile
        // skipped it while the frame was hidden.
        m_mainFrame->ShowOnScreen(m_options.showMaximized);
        if (opened)
            opened->GetDocument().ShowOpeningNotice();
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// Always returns 0, after RunExit has run on the shared state.
int COrielApp::ExitInstance() {
    RunExit(m_state);
    return 0;
}

// The hooks find the document's frames again by comparing addresses with raw. Comparing is needed
// because the unique_ptr is moved into a frame after this function returns.
std::unique_ptr<COrielDoc> COrielApp::MakeDocument() {
    auto doc = std::make_unique<COrielDoc>(m_state, *m_prompts);
    COrielDoc* raw = doc.get();
    doc->Hooks().closeAllDocuments = [this] { return CloseAllDocuments(); };
    // Queued, so the main window closes only after the command that asked to quit has returned.
    doc->Hooks().quit = [this] { QMetaObject::invokeMethod(m_mainFrame.get(), "close", Qt::QueuedConnection); };
    // When the document takes a path, the path goes to the top of the recent list and every child
    // frame of this document is retitled.
    doc->Hooks().pathAdopted = [this, raw](const std::string& path) {
        AddRecentFile(QString::fromStdString(path));
        for (QMdiSubWindow* w : m_mainFrame->MdiArea()->subWindowList())
            if (auto* f = qobject_cast<CChildFrame*>(w); f && &f->GetDocument() == raw)
                f->UpdateTitle();
    };
    doc->Hooks().configurationWindows.reloadRecordPlay = [this] { ReloadRecordPlayOptions(m_state); };
    // Only child frames of this document that have a view apply their stored window placements.
    doc->Hooks().configurationWindows.placeDocumentViews = [this, raw] {
        for (QMdiSubWindow* w : m_mainFrame->MdiArea()->subWindowList())
            if (auto* f = qobject_cast<CChildFrame*>(w); f && &f->GetDocument() == raw && f->GetView())
                f->GetView()->ApplyWindowPlacements();
    };
    QWidget* parent = m_mainFrame.get();
    InstallDocumentDialogs(doc->Hooks(), *m_prompts, parent);
    // Each call makes and shows a new progress dialog over the main frame; the caller owns it
    // through the returned pointer.
    doc->SetProgressFactory([parent]() -> std::unique_ptr<platform::Progress> {
        auto dialog = std::make_unique<CProgressDialog>(parent);
        dialog->show();
        return dialog;
    });
    return doc;
}

// The frame takes the document; the MDI area takes the frame, so the returned pointer is not owned
// by the caller.
CChildFrame* COrielApp::AddFrame(std::unique_ptr<COrielDoc> document) {
    auto* frame = new CChildFrame(std::move(document));
    m_mainFrame->MdiArea()->addSubWindow(frame);
    frame->show();
    return frame;
}

// Returns null when there is no main frame or the file fails to open. The path is made absolute
// before the comparison, so "rec/a.wav" opened while in "/data" matches a document whose path is
// "/data/rec/a.wav".
CChildFrame* COrielApp::OpenDocumentFile(const QString& path) {
    if (!m_mainFrame)
        return nullptr;
    // A document already open on the file is brought forward instead.
    const QString canonical = QFileInfo(path).absoluteFilePath();
    for (QMdiSubWindow* w : m_mainFrame->MdiArea()->subWindowList()) {
        if (auto* f = qobject_cast<CChildFrame*>(w);
            f && QString::fromStdString(f->GetDocument().GetPathName()) == canonical) {
            m_mainFrame->MdiArea()->setActiveSubWindow(f);
            return f;
        }
    }
    std::unique_ptr<COrielDoc> doc = MakeDocument();
    // On failure the new document is dropped here: no window is made and the recent list is left
    // unchanged.
    if (!doc->OnOpenDocument(canonical.toStdString()))
        return nullptr;
    AddRecentFile(canonical);
    CChildFrame* frame = AddFrame(std::move(doc));
    // What the reader had to say about the file shows over its window; a
    // file named on the command line waits for the main window too.
    if (m_mainFrame->isVisible())
        frame->GetDocument().ShowOpeningNotice();
    return frame;
}

// The count is raised before it is used and never lowered, so a closed document's number is not
// given out again.
CChildFrame* COrielApp::NewDocument() {
    if (!m_mainFrame)
        return nullptr;
    // Each new document takes the next number of the run ("Untitled1",
    // "Untitled2", ...), so that its windows, the Window menu, the log and
    // the questions tell it from the others.
    std::unique_ptr<COrielDoc> doc = MakeDocument();
    doc->SetUntitledNumber(++m_untitledCount);
    return AddFrame(std::move(doc));
}

// Null when no subwindow is active or when the active one is not a CChildFrame, as with an
// analysis window.
CChildFrame* COrielApp::ActiveChildFrame() const {
    if (!m_mainFrame)
        return nullptr;
    return qobject_cast<CChildFrame*>(m_mainFrame->MdiArea()->activeSubWindow());
}

// Unlike ActiveChildFrame, this maps any active window of a document, such as an analysis window
// or its label list, to that document's child frame.
CChildFrame* COrielApp::ActiveDocumentFrame() const {
    if (!m_mainFrame)
        return nullptr;
    QMdiArea& area = *m_mainFrame->MdiArea();
    return DocumentFrameOfWindow(area, area.activeSubWindow());
}

// Needs the main frame. It is only reached through connections and hooks made after the frame
// exists.
bool COrielApp::CloseAllDocuments() { return CloseAllMdiWindows(*m_mainFrame->MdiArea()); }

QStringList COrielApp::RecentFiles() const {
    return QSettings().value(QStringLiteral("Recent File List/files")).toStringList();
}

// Moves the path to the front without duplicates and trims the list to kRecentFileCount. For
// example, adding a to [b, a, c] gives [a, b, c].
void COrielApp::AddRecentFile(const QString& path) {
    QStringList files = RecentFiles();
    files.removeAll(path);
    files.prepend(path);
    while (files.size() > kRecentFileCount)
        files.removeLast();
    QSettings().setValue(QStringLiteral("Recent File List/files"), files);
}

// Every command below finds its target through a lambda when it is triggered, so one menu serves
// whichever window is active.
void COrielApp::BuildMenus() {
    QMenu* file = m_mainFrame->FileMenu();
    file->addAction(QStringLiteral("&New"), QKeySequence::New, this, [this] { NewDocument(); });
    file->addAction(QStringLiteral("&Open..."), QKeySequence::Open, this, [this] { OnFileOpen(); });
    m_closeAction = file->addAction(QStringLiteral("&Close"), this, [this] {
        if (CChildFrame* f = CloseTarget())
            f->close();
    });
    file->addSeparator();
    // The document's commands reach it from any of its windows (an analysis
    // window or its label list as well as its main view).
    m_saveAction = file->addAction(QStringLiteral("&Save"), QKeySequence::Save, this, [this] {
        if (CChildFrame* f = ActiveDocumentFrame()) {
            f->GetDocument().OnFileSave();
            f->UpdateTitle();
        }
    });
    m_saveAsAction = file->addAction(QStringLiteral("Save &As..."), this, [this] {
        if (CChildFrame* f = ActiveDocumentFrame()) {
            f->GetDocument().OnFileSaveAs();
            f->UpdateTitle();
        }
    });
    // AddDocumentCommand also records the enable test that UpdateFileCommands runs later.
    m_saveCopyAsAction = AddDocumentCommand(file, QStringLiteral("Save Cop&y As..."), &COrielDoc::OnFileSaveCopyAs,
                                            &COrielDoc::CanFileSaveCopyAs);
    QAction* saveSelection = AddDocumentCommand(file, QStringLiteral("Save Se&lection As..."),
                                                &COrielDoc::OnFileSaveSelectionAs, &COrielDoc::CanFileSaveSelectionAs);
    QAction* exportChannel = AddDocumentCommand(file, QStringLiteral("E&xport Channel as WAV..."),
                                                &COrielDoc::OnFileExportChannelAsWave,
                                                &COrielDoc::CanFileExportChannelAsWave);
    AddDocumentCommand(file, QStringLiteral("Export Selection C&hannel as WAV..."),
                       &COrielDoc::OnFileExportSelectionChannelAsWave,
                       &COrielDoc::CanFileExportSelectionChannelAsWave);
    AddPrintingCommands(*file, *m_mainFrame, *m_prompts, [this] { return ActiveChildFrame(); });
    file->addSeparator();
    m_loadConfigAction =
        file->addAction(QStringLiteral("&Load Configuration..."), this, [this] { OnFileLoadConfiguration(); });
    // With no enable test, this command is enabled whenever any window of a document is active.
    m_saveConfigAction = AddDocumentCommand(file, QStringLiteral("Sa&ve Configuration..."),
                                            &COrielDoc::OnFileSaveConfiguration, nullptr);
    m_revertConfigAction = AddDocumentCommand(file, QStringLiteral("&Revert To Default Configuration"),
                                              &COrielDoc::OnFileRevertToDefaultConfiguration, nullptr);
    // An analysis window takes these and leaves them disabled: it has no
    // recording of its own to save or configuration to change.
    m_analysisDisabled = {m_saveAction, m_saveAsAction, m_saveCopyAsAction, saveSelection, exportChannel,
                          m_loadConfigAction, m_saveConfigAction};
    file->addSeparator();
    // Emptied and filled again by UpdateFileMenu each time the File menu opens.
    m_recentMenu = file->addMenu(QStringLiteral("Recent &Files"));
    file->addSeparator();
    // No shortcut: Ctrl+Q belongs to Zoom > Selection.
    file->addAction(QStringLiteral("E&xit"), m_mainFrame.get(), &QWidget::close);
    connect(file, &QMenu::aboutToShow, this, [this] { UpdateFileMenu(); });

    QMenu* zoom = m_mainFrame->ZoomMenu();
    // Each zoom entry pairs a view method with the rule that DeclareViewCommand attaches to the
    // action. Zoom does nothing from an analysis window, since ActiveChildFrame is null there.
    const struct {
        const char* text;
        QKeySequence shortcut;
        void (COrielView::*command)();
        ViewCommand rule;
    } zooms[] = {
        {"In", QKeySequence(Qt::CTRL | Qt::Key_B), &COrielView::OnZoomIn, ViewCommand::ZoomIn},
        {"Out", QKeySequence(Qt::CTRL | Qt::Key_E), &COrielView::OnZoomOut, ViewCommand::ZoomOut},
        {"Selection", QKeySequence(Qt::CTRL | Qt::Key_Q), &COrielView::OnZoomSelection, ViewCommand::ZoomSelection},
        {"From Cursor for Duration", QKeySequence(Qt::CTRL | Qt::Key_W), &COrielView::OnZoomFromCursorForDuration,
         ViewCommand::ZoomFromCursorForDuration},
        {"Home", QKeySequence(), &COrielView::OnZoomHome, ViewCommand::ZoomHome},
        {"UnZoom", QKeySequence(), &COrielView::OnZoomUnzoom, ViewCommand::ZoomUnzoom},
    };
    for (const auto& z : zooms) {
        DeclareViewCommand(zoom->addAction(QString::fromLatin1(z.text), z.shortcut, this, [this, command = z.command] {
            if (CChildFrame* f = ActiveChildFrame(); f && f->GetView())
                (f->GetView()->*command)();
        }), z.rule);
    }
    // Enabled states follow the active window at once, so shortcuts such as Ctrl+S match it before
    // any menu is opened.
    connect(m_mainFrame->MdiArea(), &QMdiArea::subWindowActivated, this, [this] { UpdateFileCommands(); });

    // The log commands are given the log's entry in the stored placements.
    AddLogCommands(*m_mainFrame, *m_prompts, m_state.settings.placements[kPlacementLog],
                   [this] { return ActiveChildFrame(); });
    AddOptionCommands(*m_mainFrame->OptionsMenu(), *m_mainFrame, [this] { return ActiveChildFrame(); });
    AddChannelCommands(*m_mainFrame, [this] { return ActiveChildFrame(); });
    AddAnalysisWindowCommands(*m_mainFrame, [this] { return ActiveChildFrame(); });
    AddPlayCommands(*m_mainFrame, *m_mainFrame->OptionsMenu(), [this] { return ActiveChildFrame(); });
    AddRecordCommand(*m_mainFrame, [this] { return ActiveChildFrame(); });
    AddEditCommands(*m_mainFrame->EditMenu(), [this] { return ActiveChildFrame(); });
    AddLabelModeCommand(*m_mainFrame->LabelsMenu(), [this] { return ActiveChildFrame(); });
    AddLabelListCommand(*m_mainFrame->LabelsMenu(), *m_mainFrame->MdiArea(), [this] { return ActiveChildFrame(); });
    AddPlotFormantCommands(*m_mainFrame, [this] { OnPlotFormantsOpen(); });
    RegisterSpectrogramWindow(*m_mainFrame);
    RegisterPitchWindow(*m_mainFrame);

    QMenu* window = m_mainFrame->WindowMenu();
    window->addAction(QStringLiteral("&Cascade"), m_mainFrame->MdiArea(), &QMdiArea::cascadeSubWindows);
    window->addAction(QStringLiteral("&Tile"), m_mainFrame->MdiArea(), &QMdiArea::tileSubWindows);

    QMenu* help = m_mainFrame->HelpMenu();
    // With a document window active, the page under the start folder is opened.
    help->addAction(QStringLiteral("&Help Topics"), QKeySequence::HelpContents, this, [this] {
        // With no document window active the main frame's page is opened.
        if (ActiveChildFrame())
            OnHelpTopics();
        else
            OnMainFrameHelpTopics(m_state.startFolder, *m_prompts, HelpPageOpener());
    });
    help->addAction(QStringLiteral("&About Vocomet..."), this, [this] { OnHelpAbout(); });
    InstallCommandRouting(*m_mainFrame);
    // Commands refreshed by hand are brought up to date before the toolbar reads them.
    connect(m_mainFrame.get(), &CMainFrame::updatingCommands, this, [this] { UpdateFileCommands(); });
    InstallMainToolBar(*m_mainFrame);
}

// The action runs on the document behind whichever of its windows is active, then retitles its
// frame. A null enabled test means the command only needs a document.
QAction* COrielApp::AddDocumentCommand(QMenu* menu, const QString& text, void (COrielDoc::*command)(),
                                      bool (COrielDoc::*enabled)() const) {
    QAction* action = menu->addAction(text, this, [this, command] {
        if (CChildFrame* f = ActiveDocumentFrame()) {
            (f->GetDocument().*command)();
            f->UpdateTitle();
        }
    });
    m_documentCommands.emplace_back(action, enabled);
    return action;
}

// Null when neither a document window nor an analysis window is active, which leaves Close
// disabled.
CChildFrame* COrielApp::CloseTarget() const {
    if (CChildFrame* f = ActiveChildFrame())
        return f;
    // From an analysis window Close closes its document, as from the main
    // view: the save question first, then every window of the document.
    return m_mainFrame && ActiveAnalysisWindow(m_mainFrame->MdiArea()) ? ActiveDocumentFrame() : nullptr;
}

// The analysis-window override comes last, so it wins over the per-document states set above it.
void COrielApp::UpdateFileCommands() {
    m_closeAction->setEnabled(CloseTarget() != nullptr);
    CChildFrame* f = ActiveDocumentFrame();
    const bool haveDoc = f != nullptr;
    m_saveAction->setEnabled(haveDoc);
    m_saveAsAction->setEnabled(haveDoc && f->GetDocument().CanFileSaveAs());
    // Each recorded command is enabled only with a document and, when it has a test, only when the
    // test passes.
    for (const auto& [action, enabled] : m_documentCommands)
        action->setEnabled(haveDoc && (!enabled || (f->GetDocument().*enabled)()));
    // The application loads a configuration when no document takes it.
    m_loadConfigAction->setEnabled(true);
    // A disabled action takes no shortcut either (Ctrl+S).
    if (ActiveAnalysisWindow(m_mainFrame->MdiArea()))
        for (QAction* a : m_analysisDisabled)
            a->setEnabled(false);
}

// Recent entries are numbered from 1 with a mnemonic, for example "&2 /data/b.wav". Each action
// holds its own copy of the path.
void COrielApp::UpdateFileMenu() {
    UpdateFileCommands();
    m_recentMenu->clear();
    int n = 1;
    for (const QString& path : RecentFiles()) {
        m_recentMenu->addAction(QStringLiteral("&%1 %2").arg(n++).arg(path), this,
                                [this, path] { OpenDocumentFile(path); });
    }
    // An empty recent list leaves the submenu disabled.
    m_recentMenu->setEnabled(!m_recentMenu->isEmpty());
}

// Cancelling the dialog gives no choice, and nothing happens.
void COrielApp::OnFileOpen() {
    platform::FileDialogRequest request;
    request.title = "Open";
    request.filter = kOpenFilter;
    request.filterIndex = m_state.openFilterIndex;
    std::optional<platform::SaveChoice> choice = m_prompts->AskOpenChoice(request);
    if (!choice)
        return;
    // Only remembered: every reader is tried whatever the filter says.
    if (choice->filterIndex > 0)
        m_state.openFilterIndex = choice->filterIndex;
    OpenDocumentFile(QString::fromStdString(choice->path));
}

// This uses ActiveChildFrame, so with only an analysis window active the configuration loads
// without a document.
void COrielApp::OnFileLoadConfiguration() {
    if (CChildFrame* f = ActiveChildFrame()) {
        f->GetDocument().OnFileLoadConfiguration();
        f->UpdateTitle();
        return;
    }
    LoadConfigurationWithoutDocument(*m_prompts, m_state, {});
}

// The manual's index page is looked for under the start folder.
void COrielApp::OnHelpTopics() {
    const QString page =
        QString::fromStdString(m_state.startFolder) + QStringLiteral("/ManualVOCM/HelpIndex_VOCM.htm");
    OpenHelpPage({page}, *m_prompts, HelpPageOpener());
}

// An opener from the options takes precedence over the desktop's.
std::function<bool(const QString&)> COrielApp::HelpPageOpener() {
    if (m_options.openPage)
        return m_options.openPage;
    return DesktopPageOpener(*m_prompts, *m_mainFrame);
}

// Modal: this returns when the dialog is closed.
void COrielApp::OnHelpAbout() {
    CAboutDlg about(m_mainFrame.get());
    about.exec();
}

// The version label shows kConfigurationSignature, and the link label shows kWebAddress,
// underlined, with a pointing-hand cursor.
CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_version(new QLabel(QStringLiteral("version: %1").arg(QLatin1String(kConfigurationSignature)), this)),
      m_link(new CLabel(this)),
      m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok, this)) {
    setWindowTitle(QStringLiteral("About Vocomet"));
    auto* product = new QLabel(QStringLiteral("Vocomet"), this);
    QFont bold = product->font();
    bold.setBold(true);
    product->setFont(bold);
    m_version->setObjectName(QStringLiteral("version"));
    m_link->setObjectName(QStringLiteral("link"));
    m_link->SetText(QString::fromLatin1(kWebAddress))
        .SetFontUnderline(true)
        .SetTextColor(0xFF0000)
        .SetLink(true)
        .SetLinkCursor(QCursor(Qt::PointingHandCursor));
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(product);
    layout->addWidget(m_version);
    layout->addWidget(m_link);
    // Leaves half a text line between the link and the button box.
    layout->addSpacing(fontMetrics().height() / 2);
    layout->addWidget(m_buttons);

    KeepTitleWhole(*this);
    // The dialog's size is set to its size hint, grown to at least its minimum size, and the user
    // cannot resize it.
    setFixedSize(sizeHint().expandedTo(minimumSize()));
    // Makes Enter accept the dialog.
    OkButton()->setDefault(true);
}

QPushButton* CAboutDlg::OkButton() const { return m_buttons->button(QDialogButtonBox::Ok); }

// Writes the two files on each call, replacing any earlier copies, and reports nothing back.
void COrielApp::RegisterFileTypes() {
    // A user-level MIME type and desktop entry; any failure is ignored, it
    // must never stop start-up.
    try {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        // With no writable data location, nothing is registered.
        if (data.isEmpty())
            return;
        QDir().mkpath(data + QStringLiteral("/mime/packages"));
        QDir().mkpath(data + QStringLiteral("/applications"));
        QFile mime(data + QStringLiteral("/mime/packages/vocomet.xml"));
        // A file that cannot be opened is skipped without notice; the desktop entry is still
        // tried.
        if (mime.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            mime.write(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                "  <mime-type type=\"application/x-vocomet\">\n"
                "    <comment>Vocomet recording</comment>\n"
                "    <glob pattern=\"*.vcm\"/>\n"
                "  </mime-type>\n"
                "</mime-info>\n");
        }
        QFile desktop(data + QStringLiteral("/applications/vocomet.desktop"));
        if (desktop.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            const QString exe = QApplication::applicationFilePath();
            // The executable path is quoted so that spaces survive, and %f puts one chosen file on
            // the command line.
            desktop.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Vocomet\nExec=\"%1\" %f\n"
                                         "MimeType=application/x-vocomet;\nTerminal=false\nCategories=AudioVideo;Audio;\n")
                              .arg(exe)
                              .toUtf8());
        }
    } catch (...) {
    }
}

}  // namespace vocomet
