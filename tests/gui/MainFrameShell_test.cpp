// The main frame as a user meets it in a whole application: the toolbar
// and its enabling, the status bar's prompts, the window list and the
// next-window keys, the title, numbered new documents and the questions at
// quit, a minimised document window, the status window after minimising and
// after an edit, every shortcut
// in the menus of the window it belongs to, channel names beyond ASCII, the
// EGG options without an EGG channel and the analysis windows placed again.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/acquisition/CFrameRecordPlay.h"
#include "ui/analysis/CFFTLPCFrame.h"
#include "ui/analysis/CPitchFrame.h"
#include "ui/analysis/CPitchPane.h"
#include "ui/analysis/CSpectrogramFrame.h"
#include "ui/analysis/CSpectrogramPane.h"
#include "ui/analysis/CSpectrogramView.h"
#include "ui/shell/CChildFrame.h"
#include "ui/shell/CMainFrame.h"
#include "ui/shell/COrielApp.h"
#include "ui/shell/COrielView.h"
#include "ui/shell/CStatusWindow.h"
#include "ui/shell/CFormControl.h"
#include "ui/shell/CFrameLog.h"
#include "ui/shell/CommandRouting.h"
#include "ui/widgets/GridTableView.h"
#include "ui/widgets/ToolWindow.h"
#include "ui/shell/MainFrameCommands.h"
#include "ui/shell/MainToolBar.h"
#include "ui/shell/ViewChannelCommands.h"
#include "acquisition/AcquisitionState.h"
#include "acquisition/CSoundIn.h"
#include "app/StatusTable.h"
#include "core/ApplicationSettings.h"
#include "core/ApplicationState.h"
#include "core/COrielDoc.h"
#include "support/NativeFixtureWriter.h"
#include "gui/AppTestOptions.h"
#include "gui/SpeechWindowFixture.h"
#include "platform/FakeAudio.h"
#include "platform/ProfileStore.h"
#include "support/ScriptedPrompts.h"
#include "support/TestPaths.h"
#include "gui/GuiTestSupport.h"

namespace vocomet {
namespace {

QString Plain(QString text) { return text.remove(QLatin1Char('&')); }

QAction* ActionAt(QMenuBar* bar, const QString& path) { return MenuCommandAt(*bar, path); }

void CollectActions(const QList<QAction*>& actions, std::vector<QAction*>& out) {
    for (QAction* a : actions) {
        if (a->menu())
            CollectActions(a->menu()->actions(), out);
        else if (!a->isSeparator())
            out.push_back(a);
    }
}

// A whole application over spoken speech with its main view, pitch,
// spectrogram and FFT/LPC windows open.
struct SpeechApplication {
    std::string start = test::FreshTempDir();
    test::ScriptedPrompts prompts;
    platform::MemoryProfileStore profile;
    std::unique_ptr<COrielApp> app;
    CMainFrame* main = nullptr;
    CChildFrame* document = nullptr;
    std::map<std::string, QMdiSubWindow*> windows;

    bool Open() {
        if (!test::SpeakToWav(start + "/speech.wav", "A year ago."))
            return false;
        app = std::make_unique<COrielApp>(test::AppOptions(start, prompts, profile));
        if (!app->InitInstance({QString::fromStdString(start + "/speech.wav")}))
            return false;
        main = app->MainFrame();
        main->resize(1100, 800);
        document = qobject_cast<CChildFrame*>(main->MdiArea()->activeSubWindow());
        return document != nullptr;
    }

    QMdiSubWindow* OpenWith(const QString& path) {
        main->MdiArea()->setActiveSubWindow(document);
        if (QAction* a = ActionAt(main->menuBar(), path))
            a->trigger();
        QMdiSubWindow* w = main->MdiArea()->activeSubWindow();
        return w == document ? nullptr : w;
    }

    bool OpenAnalysisWindows() {
        windows["main"] = document;
        document->GetView()->markerShown = true;
        windows["fftlpc"] = document->GetView()->OpenFFTLPCWindow();
        windows["spectrogram"] = OpenWith(QStringLiteral("Analysis > Spectrogram All"));
        windows["pitch"] = OpenWith(QStringLiteral("Analysis > Pitch"));
        auto* spectrogram = qobject_cast<CSpectrogramFrame*>(windows["spectrogram"]);
        auto* pitch = qobject_cast<CPitchFrame*>(windows["pitch"]);
        if (!qobject_cast<CFFTLPCFrame*>(windows["fftlpc"]) || !spectrogram || !pitch)
            return false;
        // Closed only once they have computed.
        return QTest::qWaitFor([&] { return pitch->Pane()->IsTrackValid(); }, 30000) &&
               QTest::qWaitFor([&] { return spectrogram->GetView()->Pane()->IsSpectrogramValid(); }, 30000);
    }

    ~SpeechApplication() {
        if (main)
            CloseAllMdiWindowsQuietly();
    }

    void CloseAllMdiWindowsQuietly() {
        for (QMdiSubWindow* w : main->MdiArea()->subWindowList())
            if (!qobject_cast<CChildFrame*>(w))
                w->close();
        QTest::qWait(20);
    }
};

// Starts the application and shows its main frame, active, at 1100 x 800;
// null when it does not start.
CMainFrame* StartShown(COrielApp& app) {
    if (!app.InitInstance({}))
        return nullptr;
    CMainFrame* main = app.MainFrame();
    main->resize(1100, 800);
    main->show();
    main->activateWindow();
    (void)QTest::qWaitForWindowActive(main);
    return main;
}

// A whole application over a small native recording (an audio channel and
// a second one named in Windows-1252).
struct RecordingApplication {
    std::string start = test::FreshTempDir();
    test::ScriptedPrompts prompts;
    platform::MemoryProfileStore profile;
    std::unique_ptr<COrielApp> app;
    CMainFrame* main = nullptr;

    RecordingApplication() {
        app = std::make_unique<COrielApp>(test::AppOptions(start, prompts, profile));
        main = StartShown(*app);
        if (!main)
            return;
        // Start with no document at all.
        for (QMdiSubWindow* w : main->MdiArea()->subWindowList())
            w->close();
    }

    CChildFrame* Open(const std::string& name, const std::string& secondName = "EGG") {
        test::FixtureFile file;
        file.layout = test::FixtureLayout::KovPcFloat24;
        file.channels.push_back(test::RampChannel("Audio", 22050, 22050, 0.0f, 0.0001f));
        file.channels.push_back(test::RampChannel(secondName, 22050, 22050, 1.0f, -0.0001f));
        file.channels[0].audioFlag = 1;
        const std::string path = start + "/" + name;
        test::WriteNativeFixture(path, file);
        CChildFrame* frame = app->OpenDocumentFile(QString::fromStdString(path));
        if (frame) {
            frame->resize(900, 400);
            frame->GetView()->OnInitialUpdate();
        }
        return frame;
    }
};

// Prompts that note which window was in front when each message came.
class FrontNotingPrompts : public test::ScriptedPrompts {
public:
    QMdiArea* area = nullptr;
    std::vector<std::string> inFront;  // the active window's title at each message

    platform::Answer Message(const std::string& text, platform::Buttons buttons, platform::Icon icon,
                             const std::string& caption) override {
        const QMdiSubWindow* active = area ? area->activeSubWindow() : nullptr;
        inFront.push_back(active ? active->windowTitle().toStdString() : std::string());
        return ScriptedPrompts::Message(text, buttons, icon, caption);
    }
};

// A whole application with its start-up document, File > New and the fake
// sound card to record from.
struct UntitledApplication {
    std::string start = test::FreshTempDir();
    FrontNotingPrompts prompts;
    platform::MemoryProfileStore profile;
    std::shared_ptr<platform::FakeAudioBackend> soundCard = std::make_shared<platform::FakeAudioBackend>();
    std::unique_ptr<COrielApp> app;
    CMainFrame* main = nullptr;

    UntitledApplication() {
        app = std::make_unique<COrielApp>(test::AppOptions(start, prompts, profile));
        main = StartShown(*app);
        if (!main)
            return;
        app->State().acquisition.audioBackend = soundCard;
        prompts.area = main->MdiArea();
    }
    ~UntitledApplication() {
        if (main && app->State().acquisition.recording.load()) {
            prompts.answers.assign(4, platform::Answer::No);
            main->close();
        }
    }

    CChildFrame* Active() const { return qobject_cast<CChildFrame*>(main->MdiArea()->activeSubWindow()); }
    CChildFrame* FileNew() {
        MenuCommandAt(*main->menuBar(), QStringLiteral("File > New"))->trigger();
        return Active();
    }
    // Record/Play > Record in the frame, a second of tone from the sound
    // card, then (when stop) the press in the view that ends the recording.
    bool Record(CChildFrame& frame, bool stop) {
        main->MdiArea()->setActiveSubWindow(&frame);
        MenuCommandAt(*main->menuBar(), QStringLiteral("Record/Play > Record"))->trigger();
        AcquisitionState& acquisition = app->State().acquisition;
        if (!QTest::qWaitFor([&] { return acquisition.recording.load() != 0; }, 2000))
            return false;
        platform::FakeAudioStream* stream = soundCard->LastStream();
        if (!stream)
            return false;
        const int rate = acquisition.soundIn->GetSampleRate();
        std::vector<std::int16_t> tone(static_cast<std::size_t>(rate));
        for (std::size_t i = 0; i < tone.size(); ++i)
            tone[i] = static_cast<std::int16_t>(std::lround(8000.0 * std::sin(0.05 * static_cast<double>(i))));
        stream->SetCaptureSource(tone);
        for (std::size_t done = 0; done < tone.size(); done += 441)
            if (!stream->Pump(std::min<std::size_t>(441, tone.size() - done)))
                return false;
        QApplication::processEvents();
        if (!stop)
            return true;
        QWidget* viewport = frame.GetView()->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(300, 100));
        return acquisition.recording.load() == 0 && frame.GetDocument().IsDataLoaded();
    }
};

QToolBar* ToolBar(CMainFrame* main) { return main->findChild<QToolBar*>(QStringLiteral("mainToolBar")); }

QAction* Button(QToolBar* bar, const QString& tip) {
    for (QAction* a : bar->actions())
        if (a->toolTip() == tip)
            return a;
    return nullptr;
}

// Each button against its menu item, as the menu shows it when opened.
void ExpectButtonsFollowTheMenus(CMainFrame* main, const char* state) {
    SCOPED_TRACE(state);
    UpdateToolBar(*main);
    for (QAction* button : ToolBar(main)->actions()) {
        QAction* command = CommandOfButton(*button);
        if (!command)
            continue;
        auto* menu = qobject_cast<QMenu*>(command->parent());
        for (QObject* o : command->associatedObjects())
            if (!menu)
                menu = qobject_cast<QMenu*>(o);
        ASSERT_NE(menu, nullptr) << button->toolTip().toStdString();
        emit menu->aboutToShow();
        EXPECT_EQ(button->isEnabled(), command->isEnabled()) << button->toolTip().toStdString();
        emit menu->aboutToHide();
    }
}

TEST(ToolBar, CarriesTheCommandsInOrderDockedAtTheTop) {
    RecordingApplication a;
    ASSERT_NE(a.main, nullptr);
    QToolBar* bar = ToolBar(a.main);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(a.main->toolBarArea(bar), Qt::TopToolBarArea);
    EXPECT_EQ(bar->allowedAreas(), Qt::AllToolBarAreas);
    EXPECT_TRUE(bar->isMovable());
    EXPECT_TRUE(bar->isVisible());

    QStringList seen;
    for (QAction* b : bar->actions()) {
        if (b->isSeparator()) {
            seen << QStringLiteral("|");
            continue;
        }
        seen << b->toolTip();
        ASSERT_NE(CommandOfButton(*b), nullptr) << b->toolTip().toStdString();
        EXPECT_FALSE(b->icon().isNull());
        EXPECT_TRUE(b->shortcut().isEmpty());
        // Flat buttons with the picture only.
        auto* tool = qobject_cast<QToolButton*>(bar->widgetForAction(b));
        ASSERT_NE(tool, nullptr);
        EXPECT_TRUE(tool->autoRaise());
        EXPECT_EQ(tool->toolButtonStyle(), Qt::ToolButtonIconOnly);
    }
    EXPECT_EQ(seen.join(QStringLiteral(", ")),
              QStringLiteral("New, Open, Save, Save a Copy As, Print, |, Undo, Cut, Copy, Paste, |, UnZoom, Zoom In, "
                             "Zoom Out, Zoom Selection, Zoom for duration, Zoom Home, |, Set Channels Reference All, "
                             "|, Record, Play All, Play Selection, Play Window, |, FFT/LPC, FFT/LPC average, "
                             "Spectrogram All, Spectrogram Selection, Spectrogram Window, Intensity, Smooth, Pitch, "
                             "|, View Labels, |, New Log file, Open a log file, |, About, Help Topics"));
    EXPECT_EQ(CommandOfButton(*Button(bar, QStringLiteral("FFT/LPC average")))->text(),
              QStringLiteral("FFT/LPC Selection"));

    // The pictures differ from one another and are drawn, not blank.
    const QImage zoomIn = Button(bar, QStringLiteral("Zoom In"))->icon().pixmap(24, 24).toImage();
    const QImage zoomOut = Button(bar, QStringLiteral("Zoom Out"))->icon().pixmap(24, 24).toImage();
    EXPECT_NE(zoomIn, zoomOut);
    int inked = 0;
    for (int y = 0; y < zoomIn.height(); ++y)
        for (int x = 0; x < zoomIn.width(); ++x)
            inked += qAlpha(zoomIn.pixel(x, y)) > 0;
    EXPECT_GT(inked, 60);

    QImage shot = a.main->grab().toImage();
    EXPECT_TRUE(test::KeepScreenshot(shot, "main-toolbar.png"));
}

TEST(ToolBar, ButtonsAreEnabledExactlyAsTheirMenuItemsAndRunThem) {
    RecordingApplication a;
    ASSERT_NE(a.main, nullptr);
    QToolBar* bar = ToolBar(a.main);
    ASSERT_NE(bar, nullptr);
    ExpectButtonsFollowTheMenus(a.main, "no document");
    EXPECT_FALSE(Button(bar, QStringLiteral("Zoom In"))->isEnabled());
    EXPECT_TRUE(Button(bar, QStringLiteral("Open"))->isEnabled());

    CChildFrame* frame = a.Open("take.vcm");
    ASSERT_NE(frame, nullptr);
    COrielView* view = frame->GetView();
    ExpectButtonsFollowTheMenus(a.main, "a document without a selection");
    EXPECT_TRUE(Button(bar, QStringLiteral("Zoom In"))->isEnabled());
    EXPECT_FALSE(Button(bar, QStringLiteral("Cut"))->isEnabled());
    EXPECT_FALSE(Button(bar, QStringLiteral("Zoom Selection"))->isEnabled());

    view->GetDocument().selectionPresent = 1;
    view->selectionShown = true;
    view->markerShown = true;
    ExpectButtonsFollowTheMenus(a.main, "with a selection and a marker");
    EXPECT_TRUE(Button(bar, QStringLiteral("Cut"))->isEnabled());
    EXPECT_TRUE(Button(bar, QStringLiteral("Zoom Selection"))->isEnabled());

    // The idle update follows a change without any menu being opened.
    view->GetDocument().selectionPresent = 0;
    view->selectionShown = false;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Button(bar, QStringLiteral("Cut"))->isEnabled(); }, 2000));

    // A click runs the menu command itself; a disabled button runs nothing.
    QSignalSpy zoomIn(CommandOfButton(*Button(bar, QStringLiteral("Zoom In"))), &QAction::triggered);
    QSignalSpy cut(CommandOfButton(*Button(bar, QStringLiteral("Cut"))), &QAction::triggered);
    QTest::mouseClick(bar->widgetForAction(Button(bar, QStringLiteral("Zoom In"))), Qt::LeftButton);
    QTest::mouseClick(bar->widgetForAction(Button(bar, QStringLiteral("Cut"))), Qt::LeftButton);
    EXPECT_EQ(zoomIn.count(), 1);
    EXPECT_EQ(cut.count(), 0);
}

TEST(StatusBar, ShowsThePromptOfTheCommandUnderThePointerElseReady) {
    RecordingApplication a;
    ASSERT_NE(a.main, nullptr);
    ASSERT_NE(a.Open("take.vcm"), nullptr);
    EXPECT_EQ(a.main->StatusMessage(), QStringLiteral("Ready"));
    EXPECT_TRUE(a.main->statusBar()->isVisible());

    // A menu item under the pointer.
    QMenu* analysis = a.main->AnalysisMenu();
    QAction* smooth = ActionAt(a.main->menuBar(), QStringLiteral("Analysis > Smooth"));
    ASSERT_NE(smooth, nullptr);
    a.main->menuBar()->setActiveAction(analysis->menuAction());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(analysis));
    QTest::mouseMove(analysis, analysis->actionGeometry(smooth).center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return a.main->StatusMessage() == QStringLiteral("Smooth the data"); }, 2000))
        << a.main->StatusMessage().toStdString();
    analysis->hide();
    a.main->menuBar()->setActiveAction(nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return a.main->StatusMessage() == QStringLiteral("Ready"); }, 2000))
        << a.main->StatusMessage().toStdString();

    // A toolbar button under the pointer, then the pointer gone.
    QToolBar* bar = ToolBar(a.main);
    QWidget* button = bar->widgetForAction(Button(bar, QStringLiteral("Smooth")));
    ASSERT_NE(button, nullptr);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(button, &enter);
    EXPECT_EQ(a.main->StatusMessage(), QStringLiteral("Smooth the data"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_EQ(a.main->StatusMessage(), QStringLiteral("Ready"));

    // The lock indicators sit at the right end, in order.
    QLabel* caps = a.main->LockIndicator(0);
    QLabel* num = a.main->LockIndicator(1);
    QLabel* scroll = a.main->LockIndicator(2);
    EXPECT_EQ(caps->parentWidget(), a.main->statusBar());
    EXPECT_LT(caps->x(), num->x());
    EXPECT_LT(num->x(), scroll->x());
    EXPECT_GT(scroll->geometry().right(), a.main->statusBar()->width() - 40);
}

// The Window menu's list as the user reads it: (text, checked).
std::vector<std::pair<QString, bool>> WindowList(CMainFrame* main) {
    QMenu* menu = main->WindowMenu();
    emit menu->aboutToShow();
    std::vector<std::pair<QString, bool>> out;
    for (QAction* a : menu->actions())
        if (WindowOfListItem(*a))
            out.emplace_back(a->text(), a->isChecked());
    emit menu->aboutToHide();
    return out;
}

TEST(WindowMenu, ListsTheOpenWindowsWithTheActiveOneChecked) {
    RecordingApplication a;
    ASSERT_NE(a.main, nullptr);
    EXPECT_TRUE(WindowList(a.main).empty());
    CChildFrame* first = a.Open("first.vcm");
    CChildFrame* second = a.Open("second.vcm");
    ASSERT_TRUE(first && second);
    ActionAt(a.main->menuBar(), QStringLiteral("Log > New"))->trigger();
    ASSERT_NE(a.main->LogFrame(), nullptr);
    a.main->MdiArea()->setActiveSubWindow(second);
    const auto list = WindowList(a.main);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], std::make_pair(QStringLiteral("&1 first.vcm"), false));
    EXPECT_EQ(list[1], std::make_pair(QStringLiteral("&2 second.vcm"), true));
    EXPECT_EQ(list[2].first, QStringLiteral("&3 ") + a.main->LogFrame()->windowTitle());
    EXPECT_FALSE(list[2].second);
    // The list follows the menu's own commands, and is made afresh each time.
    QMenu* menu = a.main->WindowMenu();
    emit menu->aboutToShow();
    int listed = 0, firstListed = -1;
    for (int i = 0; i < menu->actions().size(); ++i)
        if (WindowOfListItem(*menu->actions()[i])) {
            ++listed;
            if (firstListed < 0)
                firstListed = i;
        }
    EXPECT_EQ(listed, 3);
    EXPECT_TRUE(menu->actions()[firstListed - 1]->isSeparator());
    EXPECT_EQ(Plain(menu->actions()[0]->text()), QStringLiteral("Cascade"));
    // Choosing an item activates that window.
    for (QAction* item : menu->actions())
        if (WindowOfListItem(*item) == first)
            item->trigger();
    emit menu->aboutToHide();
    EXPECT_EQ(a.main->MdiArea()->activeSubWindow(), first);
    EXPECT_TRUE(WindowList(a.main)[0].second);
    a.main->LogFrame()->close();
}

// The start-up document, File > New and a recording are told apart: each
// new document takes the next number of the run in its window's title and
// in the Window menu; Save As still offers "Untitled".
TEST(WindowMenu, NewDocumentsAndRecordingsAreNumberedInTheRun) {
    UntitledApplication a;
    ASSERT_NE(a.main, nullptr);
    CChildFrame* first = a.Active();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(a.Record(*first, true)) << a.prompts.LastMessage();
    CChildFrame* second = a.FileNew();
    CChildFrame* third = a.FileNew();
    ASSERT_TRUE(second && third && second != first && third != second);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Untitled1"));
    EXPECT_EQ(second->windowTitle(), QStringLiteral("Untitled2"));
    EXPECT_EQ(third->windowTitle(), QStringLiteral("Untitled3"));
    const std::vector<std::pair<QString, bool>> expected = {{QStringLiteral("&1 Untitled1"), false},
                                                            {QStringLiteral("&2 Untitled2"), false},
                                                            {QStringLiteral("&3 Untitled3"), true}};
    EXPECT_EQ(WindowList(a.main), expected);
    // The status window names the recording by its number too.
    a.main->MdiArea()->setActiveSubWindow(first);
    EXPECT_EQ(a.main->StatusWindow()->windowTitle(), QStringLiteral("StatusWindow::Untitled1"));

    // Save As of the recording offers the plain name (cancelled here).
    a.prompts.saveRequests.clear();
    MenuCommandAt(*a.main->menuBar(), QStringLiteral("File > Save As..."))->trigger();
    ASSERT_EQ(a.prompts.saveRequests.size(), 1u);
    EXPECT_EQ(a.prompts.saveRequests[0].initialPath, "Untitled");
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Untitled1"));

    // A number is not given twice in a run.
    third->close();
    QApplication::processEvents();
    CChildFrame* fourth = a.FileNew();
    ASSERT_NE(fourth, nullptr);
    EXPECT_EQ(fourth->windowTitle(), QStringLiteral("Untitled4"));
}

// At quit each question about a document comes with that document's window
// in front and names it, whichever window the user left in front.
TEST(ClosingAWindow, QuitAsksAboutEachDocumentWithItsWindowInFront) {
    UntitledApplication a;
    ASSERT_NE(a.main, nullptr);
    CChildFrame* recorded = a.Active();
    ASSERT_NE(recorded, nullptr);
    ASSERT_TRUE(a.Record(*recorded, true)) << a.prompts.LastMessage();
    CChildFrame* edited = a.FileNew();
    CChildFrame* recording = a.FileNew();
    CChildFrame* untouched = a.FileNew();
    ASSERT_TRUE(edited && recording && untouched);
    edited->GetDocument().SetModifiedFlag();
    ASSERT_TRUE(a.Record(*recording, false)) << a.prompts.LastMessage();
    // The user left the untouched one in front, the first one minimised.
    recorded->showMinimized();
    a.main->MdiArea()->setActiveSubWindow(untouched);
    QApplication::processEvents();
    ASSERT_EQ(a.main->MdiArea()->activeSubWindow(), untouched);

    a.prompts.messages.clear();
    a.prompts.inFront.clear();
    a.prompts.answers = {platform::Answer::No, platform::Answer::No, platform::Answer::No};
    EXPECT_TRUE(a.main->close());
    std::vector<std::pair<std::string, std::string>> asked;
    for (std::size_t i = 0; i < a.prompts.messages.size(); ++i)
        asked.emplace_back(a.prompts.messages[i].text, a.prompts.inFront[i]);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Save Changes to ' Untitled1 ' before closing ?", "Untitled1"},
        {"Save Changes to ' Untitled2 ' before closing ?", "Untitled2"},
        {"A recording is in progress.\nStop it and keep it in the document?", "Untitled3"},
    };
    EXPECT_EQ(asked, expected);
}

TEST(WindowMenu, NextWindowKeysWorkFromInsideAnyWindow) {
    RecordingApplication a;
    ASSERT_NE(a.main, nullptr);
    CChildFrame* first = a.Open("first.vcm");
    CChildFrame* second = a.Open("second.vcm");
    ASSERT_TRUE(first && second);
    a.main->MdiArea()->setActiveSubWindow(first);
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_F6), QKeySequence(Qt::CTRL | Qt::Key_Tab)}) {
        SCOPED_TRACE(keys.toString().toStdString());
        QMdiSubWindow* before = a.main->MdiArea()->activeSubWindow();
        QWidget* focus = before->widget();
        focus->setFocus();
        QTest::keySequence(focus, keys);
        EXPECT_NE(a.main->MdiArea()->activeSubWindow(), before);
    }
}

TEST(WindowMenu, GoingToAMinimisedWindowRestoresIt) {
    RecordingApplication a;
    ASSERT_NE(a.main, nullptr);
    CChildFrame* first = a.Open("first.vcm");
    CChildFrame* second = a.Open("second.vcm");
    ASSERT_TRUE(first && second);
    QMdiArea* area = a.main->MdiArea();
    first->setGeometry(20, 30, 600, 300);
    second->setGeometry(40, 60, 600, 300);
    const QRect normal = first->geometry();
    const auto minimise = [&] {
        first->showMinimized();
        area->setActiveSubWindow(second);
        QApplication::processEvents();
        ASSERT_TRUE(first->isMinimized());
        ASSERT_LT(first->height(), normal.height());
    };

    // From the Window menu.
    minimise();
    QMenu* menu = a.main->WindowMenu();
    emit menu->aboutToShow();
    for (QAction* item : menu->actions())
        if (WindowOfListItem(*item) == first)
            item->trigger();
    emit menu->aboutToHide();
    QApplication::processEvents();
    EXPECT_EQ(area->activeSubWindow(), first);
    EXPECT_FALSE(first->isMinimized());
    EXPECT_EQ(first->geometry(), normal);
    EXPECT_TRUE(first->GetView()->isVisible());

    // With the next-window keys.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_F6), QKeySequence(Qt::CTRL | Qt::Key_Tab)}) {
        SCOPED_TRACE(keys.toString().toStdString());
        minimise();
        second->widget()->setFocus();
        QTest::keySequence(second->widget(), keys);
        QApplication::processEvents();
        EXPECT_EQ(area->activeSubWindow(), first);
        EXPECT_FALSE(first->isMinimized());
        EXPECT_EQ(first->geometry(), normal);
    }
}

// The minimise button of a window's title bar, pressed.
void PressMinimiseButton(QMdiSubWindow* window) {
    QStyleOptionTitleBar title;
    title.initFrom(window);
    title.titleBarFlags = window->windowFlags();
    title.titleBarState = int(window->windowState());
    title.subControls = QStyle::SC_All;
    title.rect = QRect(0, 0, window->width(), window->style()->pixelMetric(QStyle::PM_TitleBarHeight, &title, window));
    const QRect button =
        window->style()->subControlRect(QStyle::CC_TitleBar, &title, QStyle::SC_TitleBarMinButton, window);
    ASSERT_TRUE(button.isValid());
    // The title bar knows the button under the pointer from its moves
    // (which the test library does not send to a widget).
    QMouseEvent move(QEvent::MouseMove, QPointF(button.center()), window->mapToGlobal(QPointF(button.center())),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window, &move);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, button.center());
    // The area lays out its windows and scroll bars over a few turns.
    QTest::qWait(50);
}

// A minimised window is a title bar along the bottom of the area, in sight
// and clear of the status window, shown or hidden, at the main window's
// maximised size; a click on it goes to it. The keyboard, and with it the
// status window, goes to the window used before it.
TEST(MinimisedWindow, StaysInSightClearOfTheStatusWindowWhichFollowsTheActiveDocument) {
    RecordingApplication a;
    ASSERT_NE(a.main, nullptr);
    a.main->showMaximized();
    QApplication::processEvents();
    QMdiArea* area = a.main->MdiArea();
    CStatusWindow* status = a.main->StatusWindow();
    ASSERT_NE(status, nullptr);
    ASSERT_TRUE(status->isVisible());
    CChildFrame* first = a.Open("first.vcm");
    CChildFrame* second = a.Open("second.vcm");
    ASSERT_TRUE(first && second);
    area->setActiveSubWindow(first);
    area->setActiveSubWindow(second);
    a.main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(a.main));
    // The status window lies over the bottom left of the area.
    const QRect viewport(area->viewport()->mapToGlobal(QPoint(0, 0)), area->viewport()->size());
    ASSERT_TRUE(viewport.intersects(status->frameGeometry()));

    const auto expectInSight = [&](QMdiSubWindow* w, const char* when) {
        SCOPED_TRACE(when);
        EXPECT_TRUE(w->isMinimized());
        EXPECT_TRUE(w->isVisible());
        const QRect bar(w->mapToGlobal(QPoint(0, 0)), w->size());
        EXPECT_TRUE(viewport.contains(bar)) << bar.x() << "," << bar.y();
        if (status->isVisible()) {
            EXPECT_FALSE(bar.intersects(status->frameGeometry())) << bar.x() << "," << bar.y();
        }
        // Along the bottom of the area, as far as the status window leaves room.
        EXPECT_GE(bar.bottom(), viewport.bottom() - 2 * w->height());
    };
    const auto expectShown = [&](CChildFrame* frame, const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(area->activeSubWindow(), frame);
        EXPECT_EQ(status->Owner(), frame->GetView());
        EXPECT_EQ(status->windowTitle().toStdString(), "StatusWindow::" + frame->windowTitle().toStdString());
    };

    ASSERT_NO_FATAL_FAILURE(PressMinimiseButton(second));
    expectInSight(second, "with the status window shown");
    expectShown(first, "the other document, used before it");

    // A click on the title bar goes to it (it stays minimised).
    QTest::mouseClick(second, Qt::LeftButton, Qt::NoModifier, QPoint(second->width() / 3, second->height() / 2));
    QApplication::processEvents();
    expectShown(second, "the minimised document, clicked");

    // With the status window hidden, and shown again over the place.
    second->showNormal();
    status->close();
    area->setActiveSubWindow(second);
    QApplication::processEvents();
    ASSERT_NO_FATAL_FAILURE(PressMinimiseButton(second));
    expectInSight(second, "with the status window hidden");
    expectShown(first, "the other document, the status window hidden");
    status->show();
    QTest::qWait(50);
    expectInSight(second, "with the status window shown again");

    // The window used before it is an analysis window of the other
    // document: the status window shows that document.
    second->showNormal();
    area->setActiveSubWindow(first);
    first->GetView()->markerShown = true;
    ActionAt(a.main->menuBar(), QStringLiteral("Analysis > Pitch"))->trigger();
    auto* pitch = qobject_cast<CPitchFrame*>(area->activeSubWindow());
    ASSERT_NE(pitch, nullptr);
    area->setActiveSubWindow(second);
    QApplication::processEvents();
    expectShown(second, "before minimising");
    ASSERT_NO_FATAL_FAILURE(PressMinimiseButton(second));
    expectInSight(second, "the pitch window in front");
    EXPECT_EQ(area->activeSubWindow(), pitch);
    EXPECT_EQ(status->Owner(), first->GetView());
    pitch->close();
    QApplication::processEvents();
}

// Closing a window brings forward the window the user was in before it,
// whatever order the windows were opened in; the next command then works on
// that window's document.
TEST(ClosingAWindow, BringsForwardTheWindowUsedBeforeIt) {
    RecordingApplication a;
    ASSERT_NE(a.main, nullptr);
    QMdiArea* area = a.main->MdiArea();
    CChildFrame* first = a.Open("first.vcm");
    CChildFrame* second = a.Open("second.vcm");
    ASSERT_TRUE(first && second);
    first->GetView()->markerShown = true;
    second->GetView()->markerShown = true;

    // The pitch window of the second document, closed.
    area->setActiveSubWindow(second);
    ActionAt(a.main->menuBar(), QStringLiteral("Analysis > Pitch"))->trigger();
    auto* pitch = qobject_cast<CPitchFrame*>(area->activeSubWindow());
    ASSERT_NE(pitch, nullptr);
    ASSERT_EQ(&pitch->GetDocument(), &second->GetDocument());
    pitch->close();
    QApplication::processEvents();
    EXPECT_EQ(area->activeSubWindow(), second) << Plain(area->activeSubWindow()->windowTitle()).toStdString();

    // Ctrl+F analyses the document in front (the pitch window's progress
    // took the keyboard for a while).
    a.main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(a.main));
    QWidget* focus = area->activeSubWindow()->widget();
    focus->setFocus();
    QTest::keySequence(focus, QKeySequence(Qt::CTRL | Qt::Key_F));
    auto* fft = qobject_cast<CFFTLPCFrame*>(area->activeSubWindow());
    ASSERT_NE(fft, nullptr);
    EXPECT_EQ(&fft->GetDocument(), &second->GetDocument());
    EXPECT_TRUE(fft->windowTitle().startsWith(QStringLiteral("second.vcm"))) << fft->windowTitle().toStdString();
    fft->close();
    QApplication::processEvents();
    EXPECT_EQ(area->activeSubWindow(), second);

    // A document window closed: the one used before it, not the one
    // opened before it.
    CChildFrame* third = a.Open("third.vcm");
    ASSERT_NE(third, nullptr);
    area->setActiveSubWindow(first);
    area->setActiveSubWindow(third);
    third->close();
    QApplication::processEvents();
    EXPECT_EQ(area->activeSubWindow(), first) << Plain(area->activeSubWindow()->windowTitle()).toStdString();
}

TEST(MainFrameTitle, StaysTheProductWithTheMaximisedDocumentInBrackets) {
    RecordingApplication a;
    ASSERT_NE(a.main, nullptr);
    EXPECT_EQ(a.main->windowTitle(), QStringLiteral("Vocomet"));
    CChildFrame* first = a.Open("first.vcm");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(a.main->windowTitle(), QStringLiteral("Vocomet"));
    first->showMaximized();
    QApplication::processEvents();
    EXPECT_EQ(a.main->windowTitle(), QStringLiteral("Vocomet - [first.vcm]"));
    CChildFrame* second = a.Open("second.vcm");
    ASSERT_NE(second, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(a.main->windowTitle(), QStringLiteral("Vocomet - [second.vcm]"));
    a.main->MdiArea()->setActiveSubWindow(first);
    QApplication::processEvents();
    EXPECT_EQ(a.main->windowTitle(), QStringLiteral("Vocomet - [first.vcm]"));
    first->showNormal();
    QApplication::processEvents();
    EXPECT_EQ(a.main->windowTitle(), QStringLiteral("Vocomet"));
    second->showMaximized();
    second->close();
    first->close();
    QApplication::processEvents();
    EXPECT_EQ(a.main->windowTitle(), QStringLiteral("Vocomet"));
}

TEST(ChildFrame, MinimisingDropsSelectionMarkerAndLabelMode) {
    RecordingApplication a;
    ASSERT_NE(a.main, nullptr);
    CChildFrame* frame = a.Open("take.vcm");
    ASSERT_NE(frame, nullptr);
    COrielView* view = frame->GetView();
    view->selectionShown = true;
    view->markerShown = true;
    view->labelMode = true;
    frame->showMinimized();
    QApplication::processEvents();
    EXPECT_TRUE(frame->isMinimized());
    EXPECT_FALSE(view->selectionShown);
    EXPECT_FALSE(view->markerShown);
    EXPECT_FALSE(view->labelMode);
    // Restoring keeps them dropped; a plain resize drops nothing.
    frame->showNormal();
    view->markerShown = true;
    frame->resize(700, 300);
    QApplication::processEvents();
    EXPECT_TRUE(view->markerShown);
}

// A tool window tied to the main frame, shown only once the frame is on the
// screen, so that a window manager keeps it above the frame.
TEST(StatusWindowPlace, ShownAfterTheFrameAsItsToolWindow) {
    test::ScriptedPrompts prompts;
    CMainFrame frame;
    WindowPlacement placement{};
    CStatusWindow* status = CreateStatusWindow(frame, placement, prompts);
    ASSERT_NE(status, nullptr);
    EXPECT_FALSE(status->isVisible());
    EXPECT_EQ(frame.StatusWindow(), status);
    frame.show();
    EXPECT_TRUE(status->isVisible());
    EXPECT_TRUE(status->windowFlags().testFlag(Qt::Tool));
    ASSERT_NE(status->windowHandle(), nullptr);
    EXPECT_EQ(status->windowHandle()->transientParent(), frame.windowHandle());
    // At the bottom left of the desktop.
    const QRect desktop = DesktopRect();
    EXPECT_EQ(status->pos(), QPoint(5, desktop.bottom() + 1 - 200));
    // Hidden and shown again with the frame, it stays hidden.
    status->close();
    frame.hide();
    frame.show();
    EXPECT_FALSE(status->isVisible());
}

// Tool windows have a title and a close button, no minimise or maximise
// button. Some window managers minimise one all the same, and minimise the
// main window and every tool window with it, whichever window was asked.
// What the request named decides, not where the focus is: a request to
// minimise a tool window brings the main window and the tool windows back;
// a request to minimise the main window leaves the program minimised. A
// minimise the window manager makes of its own accord (its title-bar
// button, its key) names no window: it acts on the window with the focus.
TEST(ToolWindows, MinimiseDoesWhatWasAsked) {
    test::ScriptedPrompts prompts;
    ApplicationState app;
    CMainFrame frame;
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    WindowPlacement statusPlacement{};
    WindowPlacement logPlacement{};
    const struct {
        const char* name;
        QWidget* window;
    } tools[] = {{"status", CreateStatusWindow(frame, statusPlacement, prompts)},
                 {"log", OnLogNew(frame, prompts, logPlacement)},
                 {"record/play", CreateRecordPlayFrame(frame, app, prompts)}};
    for (const auto& tool : tools) {
        SCOPED_TRACE(tool.name);
        ASSERT_NE(tool.window, nullptr);
        const Qt::WindowFlags flags = tool.window->windowFlags();
        EXPECT_EQ(tool.window->windowType(), Qt::Tool);
        EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
        EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
        tool.window->show();
    }
    const auto minimise = [](QWidget* window) { window->setWindowState(window->windowState() | Qt::WindowMinimized); };
    const auto restore = [](QWidget* window) { window->setWindowState(window->windowState() & ~Qt::WindowMinimized); };
    const auto anyMinimised = [&] {
        return frame.isMinimized() ||
               std::any_of(std::begin(tools), std::end(tools), [](const auto& t) { return t.window->isMinimized(); });
    };
    const auto allMinimised = [&] {
        return frame.isMinimized() &&
               std::all_of(std::begin(tools), std::end(tools), [](const auto& t) { return t.window->isMinimized(); });
    };
    enum class Asked { ToolWindow, MainWindow, Nothing };
    const struct {
        const char* name;
        Asked asked;
        bool focusInTool;
        bool programMinimised;
    } cases[] = {
        {"tool window asked, focus in the main window", Asked::ToolWindow, false, false},
        {"tool window asked, focus in the tool window", Asked::ToolWindow, true, false},
        {"main window asked, focus in the main window", Asked::MainWindow, false, true},
        {"main window asked, focus in the tool window", Asked::MainWindow, true, true},
        {"the window manager's own, focus in the tool window", Asked::Nothing, true, false},
        {"the window manager's own, focus in the main window", Asked::Nothing, false, true},
    };
    for (const auto& tool : tools) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(tool.name) + ": " + c.name);
            restore(&frame);
            for (const auto& t : tools)
                restore(t.window);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !anyMinimised(); }));
            QWidget* focus = c.focusInTool ? tool.window : &frame;
            focus->activateWindow();
            ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == focus->windowHandle(); }));
            if (c.asked != Asked::Nothing)
                NoteMinimiseRequest((c.asked == Asked::ToolWindow ? tool.window : &frame)->windowHandle());
            // The window manager minimises the main window, then every
            // tool window.
            minimise(&frame);
            for (const auto& t : tools)
                minimise(t.window);
            if (c.programMinimised) {
                QCoreApplication::sendPostedEvents();
                QApplication::processEvents();
                EXPECT_TRUE(allMinimised());
            } else {
                EXPECT_TRUE(QTest::qWaitFor([&] { return !anyMinimised(); }))
                    << "minimised: main window " << frame.isMinimized() << ", this tool window "
                    << tool.window->isMinimized();
                EXPECT_TRUE(frame.isVisible());
                EXPECT_TRUE(tool.window->isVisible());
            }
        }
    }
}

// An edit that changes a document's channels or length shows them in the
// status window at once, as opening the file does: a stretch of speech
// pasted into a new document, a cut of everything, an undo; no reading of
// the recording as it was stays behind.
TEST(StatusWindowAfterEdits, ShowsTheDocumentsChannelsAtOnce) {
    SpeechApplication a;
    ASSERT_TRUE(a.Open());
    QMdiArea* area = a.main->MdiArea();
    CStatusWindow* status = a.main->StatusWindow();
    ASSERT_NE(status, nullptr);
    QAbstractItemModel* model = status->Form()->Table()->model();
    const auto cell = [&](int row, int column) { return model->index(row, column).data().toString().toStdString(); };
    const auto run = [&](const char* command) {
        QAction* action = ActionAt(a.main->menuBar(), QString::fromLatin1(command));
        ASSERT_NE(action, nullptr) << command;
        action->trigger();
        QApplication::processEvents();
    };
    // The mouse over the middle of a view's first strip: a time and a value.
    const auto hover = [](COrielView* view) {
        const CChannels& ch = view->GetDocument().Channel(0);
        const QPoint at((ch.strip.left + ch.strip.right) / 2, (ch.strip.top + ch.strip.bottom) / 2);
        QMouseEvent move(QEvent::MouseMove, QPointF(at), view->viewport()->mapToGlobal(QPointF(at)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
    };
    const auto expectChannelsOf = [&](const COrielDoc& doc, const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(status->windowTitle().toStdString(), "StatusWindow::" + doc.GetTitle());
        ASSERT_EQ(model->rowCount(), 1);
        EXPECT_EQ(cell(0, kStatusName), doc.Channel(0).name);
        EXPECT_EQ(cell(0, kStatusRate), "22050.0");
        EXPECT_EQ(cell(0, kStatusUnit), "normalized");
        EXPECT_EQ(cell(0, kStatusValue), "");
        EXPECT_EQ(status->Form()->CursorText()->text().toStdString(), "");
    };

    // Half a second of the speech copied.
    COrielView* source = a.document->GetView();
    CChannels& speech = a.document->GetDocument().Channel(0);
    ASSERT_GT(speech.sampleCount, 15000);
    speech.selStartSample = 2205;
    speech.selEndSample = 13230;
    speech.selStartTime = 100.0;
    speech.selEndTime = speech.selEndSample * 1000.0 / speech.rate;
    speech.selLengthSamples = speech.selEndSample - speech.selStartSample;
    speech.selLengthTime = speech.selEndTime - speech.selStartTime;
    a.document->GetDocument().selectionPresent = 1;
    source->selectionShown = true;
    run("Edit > Copy");

    // File > New: an empty table; the paste fills it.
    run("File > New");
    auto* fresh = qobject_cast<CChildFrame*>(area->activeSubWindow());
    ASSERT_NE(fresh, nullptr);
    ASSERT_NE(fresh, a.document);
    EXPECT_EQ(model->rowCount(), 0);
    run("Edit > Paste");
    ASSERT_TRUE(fresh->GetDocument().IsDataLoaded());
    ASSERT_NEAR(fresh->GetDocument().Channel(0).duration, 500.0, 1.0);
    expectChannelsOf(fresh->GetDocument(), "after a paste into a new document");
    EXPECT_TRUE(test::KeepScreenshot(*status, "status-window-after-paste.png"));
    // The mouse now reads the pasted speech.
    hover(fresh->GetView());
    EXPECT_NE(cell(0, kStatusValue), "");
    EXPECT_NE(status->Form()->CursorText()->text().toStdString(), "");

    // Everything cut: the channel stays, empty, with nothing read at a cursor.
    run("Edit > Select All");
    run("Edit > Cut");
    ASSERT_FALSE(fresh->GetDocument().IsDataLoaded());
    expectChannelsOf(fresh->GetDocument(), "after a cut of everything");

    // The opened speech read, cut into and the cut undone.
    const double whole = speech.duration;
    area->setActiveSubWindow(a.document);
    QApplication::processEvents();
    hover(source);
    ASSERT_NE(cell(0, kStatusValue), "");
    run("Edit > Cut");
    hover(source);
    run("Edit > Undo");
    ASSERT_NEAR(a.document->GetDocument().Channel(0).duration, whole, 0.1);
    expectChannelsOf(a.document->GetDocument(), "after an undo");
    EXPECT_TRUE(a.prompts.messages.empty());
}

TEST(ChannelNames, Windows1252NamesReadRightInTheStatusTableAndTheMenus) {
    RecordingApplication a;
    ASSERT_NE(a.main, nullptr);
    CChildFrame* frame = a.Open("take.vcm", "Kehlkopf \xb5");
    ASSERT_NE(frame, nullptr);
    COrielDoc& doc = frame->GetDocument();
    doc.settings.egg.channel = 1;
    a.main->MdiArea()->setActiveSubWindow(nullptr);
    a.main->MdiArea()->setActiveSubWindow(frame);
    CStatusWindow* status = a.main->StatusWindow();
    ASSERT_NE(status, nullptr);
    status->ShowDocument(frame->GetView(), &doc);
    QAbstractItemModel* model = status->Form()->Table()->model();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->index(1, kStatusName).data().toString(), QStringLiteral("Kehlkopf \u00b5"));

    QMenu* egg = a.main->EggMenu();
    emit egg->aboutToShow();
    bool found = false;
    for (QAction* action : egg->actions())
        found |= action->text() == QStringLiteral("Assigned Channel for EGG: Kehlkopf \u00b5...");
    emit egg->aboutToHide();
    EXPECT_TRUE(found);
}

TEST(EggOptions, WithNoEggChannelSaysWhy) {
    RecordingApplication a;
    ASSERT_NE(a.main, nullptr);
    CChildFrame* frame = a.Open("take.vcm");
    ASSERT_NE(frame, nullptr);
    frame->GetDocument().settings.egg.channel = -1;
    a.main->MdiArea()->setActiveSubWindow(frame);
    QAction* option = ActionAt(a.main->menuBar(), QStringLiteral("EGG > Option..."));
    ASSERT_NE(option, nullptr);
    const size_t before = a.prompts.messages.size();
    option->trigger();
    ASSERT_EQ(a.prompts.messages.size(), before + 1);
    EXPECT_EQ(a.prompts.LastMessage(), kNoEggChannelForOptions);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(Shortcuts, EveryShortcutSitsInItsMenuForItsWindowAndNoneTwice) {
    if (!test::HaveTool("espeak-ng"))
        GTEST_SKIP() << "espeak-ng is not installed";
    SpeechApplication s;
    ASSERT_TRUE(s.Open());
    ASSERT_TRUE(s.OpenAnalysisWindows());

    const struct {
        const char* path;
        QKeySequence keys;
        std::vector<std::string> windows;
    } table[] = {
        {"File > Open...", QKeySequence(Qt::CTRL | Qt::Key_O), {"main", "pitch", "spectrogram", "fftlpc"}},
        {"File > Save", QKeySequence(Qt::CTRL | Qt::Key_S), {"main"}},
        {"File > Print...", QKeySequence(Qt::CTRL | Qt::Key_P), {"main", "pitch"}},
        {"Edit > Undo", QKeySequence(Qt::CTRL | Qt::Key_Z), {"main"}},
        {"Edit > Cut", QKeySequence(Qt::CTRL | Qt::Key_X), {"main"}},
        {"Edit > Copy", QKeySequence(Qt::CTRL | Qt::Key_C), {"main"}},
        {"Edit > Paste", QKeySequence(Qt::CTRL | Qt::Key_V), {"main"}},
        {"Edit > Select All", QKeySequence(Qt::CTRL | Qt::Key_A), {"main"}},
        {"Zoom > In", QKeySequence(Qt::CTRL | Qt::Key_B), {"main", "pitch"}},
        {"Zoom > Out", QKeySequence(Qt::CTRL | Qt::Key_E), {"main", "pitch"}},
        {"Zoom > Selection", QKeySequence(Qt::CTRL | Qt::Key_Q), {"main", "pitch"}},
        {"Zoom > From Cursor for Duration", QKeySequence(Qt::CTRL | Qt::Key_W), {"main", "pitch"}},
        {"Analysis > Intensity", QKeySequence(Qt::CTRL | Qt::Key_I), {"main"}},
        {"Analysis > Smooth", QKeySequence(Qt::CTRL | Qt::Key_K), {"main"}},
        {"Analysis > FFT/LPC", QKeySequence(Qt::CTRL | Qt::Key_F), {"main", "spectrogram"}},
        {"Analysis > Spectrogram All", QKeySequence(Qt::CTRL | Qt::Key_G), {"main"}},
        {"Analysis > Spectrogram Selection", QKeySequence(Qt::CTRL | Qt::Key_H), {"main"}},
        {"Analysis > Pitch", QKeySequence(Qt::CTRL | Qt::Key_L), {"main", "spectrogram"}},
        {"Log > Enter at Marker", QKeySequence(Qt::CTRL | Qt::Key_T), {"main", "spectrogram", "fftlpc"}},
        {"Log > Enter Duration", QKeySequence(Qt::CTRL | Qt::Key_D), {"main", "spectrogram"}},
        {"Log > Enter Formants at Marker", QKeySequence(Qt::CTRL | Qt::Key_J), {"spectrogram"}},
        {"Log > Enter Pitch at Marker", QKeySequence(Qt::CTRL | Qt::Key_M), {"pitch"}},
        {"Record/Play > Play All", QKeySequence(Qt::CTRL | Qt::Key_Y), {"main", "pitch"}},
        {"Record/Play > Play Selection", QKeySequence(Qt::CTRL | Qt::Key_U), {"main", "pitch", "spectrogram"}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.path);
        QAction* action = ActionAt(s.main->menuBar(), QString::fromLatin1(row.path));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->shortcut(), row.keys);
        for (const std::string& w : row.windows) {
            SCOPED_TRACE(w);
            // A command no window declares is the application's, taken from any window.
            EXPECT_TRUE(!IsDeclared(*action) || IsHandled(*action, s.windows[w]));
        }
    }

    // In no window do two of the commands it takes share a shortcut.
    std::vector<QAction*> all;
    CollectActions(s.main->menuBar()->actions(), all);
    for (const auto& [name, window] : s.windows) {
        SCOPED_TRACE(name);
        std::map<QKeySequence, QString> taken;
        for (QAction* a : all) {
            if (a->shortcut().isEmpty() || (IsDeclared(*a) && !IsHandled(*a, window)))
                continue;
            const auto [it, fresh] = taken.emplace(a->shortcut(), Plain(a->text()));
            EXPECT_TRUE(fresh) << a->shortcut().toString().toStdString() << " on " << it->second.toStdString()
                               << " and " << Plain(a->text()).toStdString();
        }
    }
}

// The analysis windows: the next-window keys leave the pitch window as any
// other, and placements loaded from a configuration move the pitch and
// spectrogram windows as they move the others.
TEST(AnalysisWindows, NextWindowKeysLeaveThePitchWindowAndLoadedPlacementsMoveThem) {
    if (!test::HaveTool("espeak-ng"))
        GTEST_SKIP() << "espeak-ng is not installed";
    SpeechApplication s;
    ASSERT_TRUE(s.Open());
    s.main->show();
    s.main->activateWindow();
    (void)QTest::qWaitForWindowActive(s.main);
    ASSERT_TRUE(s.OpenAnalysisWindows());

    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_F6), QKeySequence(Qt::CTRL | Qt::Key_Tab)}) {
        SCOPED_TRACE(keys.toString().toStdString());
        QMdiSubWindow* pitch = s.windows["pitch"];
        s.main->MdiArea()->setActiveSubWindow(pitch);
        // The progress of the computations took the activation for a while.
        s.main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(s.main));
        QWidget* focus = pitch->focusWidget() ? pitch->focusWidget() : pitch->widget();
        focus->setFocus();
        QTest::keySequence(focus, keys);
        EXPECT_NE(s.main->MdiArea()->activeSubWindow(), pitch)
            << "focus " << focus->metaObject()->className() << " active window "
            << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none")
            << " modal " << (QApplication::activeModalWidget() ? "yes" : "no");
    }

    auto& placements = s.app->State().settings.placements;
    placements[kPlacementPitch] = {30, 40, 420, 260};
    placements[kPlacementSpectrogram] = {60, 70, 430, 270};
    placements[kPlacementFftLpc] = {90, 100, 440, 280};
    s.document->GetView()->ApplyWindowPlacements();
    EXPECT_EQ(s.windows["pitch"]->geometry(), QRect(30, 40, 420, 260));
    EXPECT_EQ(s.windows["spectrogram"]->geometry(), QRect(60, 70, 430, 270));
    EXPECT_EQ(s.windows["fftlpc"]->geometry(), QRect(90, 100, 440, 280));
}

}  // namespace
}  // namespace vocomet
