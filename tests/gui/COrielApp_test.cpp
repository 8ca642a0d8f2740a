#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>

#include "ui/acquisition/CFrameRecordPlay.h"
#include "ui/analysis/CFFTLPCFrame.h"
#include "app/TempFolder.h"
#include "ui/shell/CChildFrame.h"
#include "ui/widgets/CLabel.h"
#include "ui/shell/CMainFrame.h"
#include "ui/shell/COrielApp.h"
#include "ui/shell/COrielView.h"
#include "ui/shell/MainToolBar.h"
#include "core/COrielDoc.h"
#include "core/ChannelSetup.h"
#include "core/ConfigurationFile.h"
#include "core/FileTypeCode.h"
#include "core/GenericFiles.h"
#include "ui/documents/CDialogGenericFileSelection.h"
#include "ui/documents/DocumentDialogs.h"
#include "platform/File.h"
#include "support/NativeFixtureWriter.h"
#include "support/ScriptedPrompts.h"
#include "gui/AppTestOptions.h"
#include "support/TestPaths.h"
#include "gui/GuiTestSupport.h"

namespace vocomet {
namespace {

// The scripted prompts with an open chooser that says which filter the user
// left selected: the next of openFilters, else the one it opened with.
class FilterPickingPrompts : public test::ScriptedPrompts {
public:
    std::deque<int> openFilters;
    // Called as each message shows, to look at the windows then.
    std::function<void(const std::string& text)> onMessage;

    platform::Answer Message(const std::string& text, platform::Buttons buttons, platform::Icon icon,
                             const std::string& caption) override {
        if (onMessage)
            onMessage(text);
        return test::ScriptedPrompts::Message(text, buttons, icon, caption);
    }

    std::optional<platform::SaveChoice> AskOpenChoice(const platform::FileDialogRequest& request) override {
        std::optional<std::string> path = AskOpenPath(request);
        int filter = request.filterIndex;
        if (!openFilters.empty()) {
            filter = openFilters.front();
            openFilters.pop_front();
        }
        if (!path)
            return std::nullopt;
        return platform::SaveChoice{*path, filter};
    }
};

struct AppFixture {
    std::string start = test::FreshTempDir();
    FilterPickingPrompts prompts;
    platform::MemoryProfileStore profile;
    std::unique_ptr<COrielApp> app;

    AppFixture() {
        app = std::make_unique<COrielApp>(test::AppOptions(start, prompts, profile));
    }

    std::vector<CChildFrame*> Frames() const {
        std::vector<CChildFrame*> out;
        for (QMdiSubWindow* w : app->MainFrame()->MdiArea()->subWindowList())
            if (auto* f = qobject_cast<CChildFrame*>(w))
                out.push_back(f);
        return out;
    }

    std::string WriteRecording(const std::string& name) {
        test::FixtureFile file;
        file.layout = test::FixtureLayout::KovPcFloat24;
        file.channels.push_back(test::RampChannel("Audio", 22050, 2205, 0.0f, 0.001f));
        file.channels.push_back(test::RampChannel("EGG", 22050, 2205, 1.0f, -0.001f));
        file.channels[0].audioFlag = 1;
        const std::string path = start + "/" + name;
        test::WriteNativeFixture(path, file);
        return path;
    }
};

TEST(Application, StartsWithAnEmptyDocumentAndTheSettingsInItsTempFolder) {
    AppFixture f;
    ASSERT_TRUE(f.app->InitInstance({}));
    EXPECT_EQ(f.app->MainFrame()->windowTitle(), QStringLiteral("Vocomet"));
    EXPECT_EQ(f.Frames().size(), 1u);
    EXPECT_TRUE(platform::PathExists(f.start + "/tmp/VocometConf.cfg"));
    EXPECT_EQ(f.app->GreyPens()[200].color(), QColor(200, 200, 200));
    EXPECT_GT(f.app->AppFont().pixelSize(), 0);
    EXPECT_EQ(f.app->ExitInstance(), 0);
}

TEST(Application, ASettingsFileThatCannotBeWrittenIsToldAndTheRunGoesOnWithDefaults) {
    AppFixture f;
    // A folder where the settings file should be: the start-up defaults
    // cannot be written over it (whoever runs the test, root included).
    const std::string settings = f.start + "/tmp/VocometConf.cfg";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(settings)));
    testing::internal::CaptureStderr();
    const bool started = f.app->InitInstance({});
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(started);

    ASSERT_EQ(f.prompts.messages.size(), 1u);
    const std::string& shown = f.prompts.messages[0].text;
    EXPECT_EQ(shown, "The settings file \"" + settings +
                         "\" cannot be written: Is a directory.\n\n"
                         "Vocomet goes on with the default settings for this run.");
    EXPECT_NE(err.find(shown), std::string::npos) << err;

    // The run goes on: a main frame with its empty document, on the
    // start-up defaults.
    EXPECT_EQ(f.Frames().size(), 1u);
    EXPECT_EQ(f.app->State().settings.outputRoute, kOutputComputer);
    EXPECT_EQ(f.app->State().settings.channelSetup[0].enabled, 1);
    EXPECT_EQ(f.app->State().settings.channelSetup[16].sampleRate, 11025);
    EXPECT_EQ(f.Frames()[0]->GetDocument().settings.fftLpc, DocumentSettings::Reset().fftLpc);
    EXPECT_EQ(f.app->ExitInstance(), 0);
    EXPECT_TRUE(QFileInfo(QString::fromStdString(settings)).isDir());
}

// The session's record/play and routing settings go into the settings file
// at exit; when they cannot, stderr says so, as start-up does.
TEST(Application, ASettingsFileThatCannotBeWrittenAtExitIsToldOnStderr) {
    AppFixture f;
    ASSERT_TRUE(f.app->InitInstance({}));
    const std::string settings = f.start + "/tmp/VocometConf.cfg";
    ASSERT_TRUE(QFile::remove(QString::fromStdString(settings)));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(settings)));
    testing::internal::CaptureStderr();
    EXPECT_EQ(f.app->ExitInstance(), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Vocomet: The settings file \"" + settings + "\" cannot be written: Is a directory.\n"),
              std::string::npos)
        << err;
    EXPECT_TRUE(f.prompts.messages.empty()) << "the windows are gone at exit";
}

// A settings file cut to 1,500 bytes, its signature whole: the document
// window the user moved opens there at the next start, and the file is
// whole again, its own settings kept and the rest at their defaults.
TEST(Application, ASettingsFileCutShortKeepsTheWindowPlacesOfTheRun) {
    AppFixture f;
    const std::string tmp = f.start + "/tmp";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(tmp)));
    ApplicationSettings earlier;
    SetChannelSetupDefaults(earlier.channelSetup, 0);
    earlier.inputSource = kInputLine;
    earlier.outputRoute = kOutputComputer;
    earlier.placements[kPlacementMainChild] = {20, 30, 400, 250};
    ConfigurationBlock whole;
    FillStartupDefaults(whole, earlier);
    const std::string settings = ConfigurationFilePath(tmp);
    test::WriteAll(settings, std::string(reinterpret_cast<const char*>(whole.data()), 1500));

    ASSERT_TRUE(f.app->InitInstance({}));
    CChildFrame* frame = f.Frames().front();
    EXPECT_EQ(frame->geometry(), QRect(20, 30, 400, 250));
    frame->move(60, 70);
    frame->resize(520, 280);
    // The document goes before the exit, as it does when the run ends.
    QPointer<CChildFrame> closing(frame);
    frame->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return closing.isNull(); }, 5000));
    EXPECT_EQ(f.app->ExitInstance(), 0);

    ConfigurationBlock written;
    ASSERT_TRUE(written.TryRead(settings));
    EXPECT_EQ(written.GetValidLength(), cfg::kBlockSize);
    EXPECT_TRUE(written.HasSignature());
    const platform::ByteView bytes = written.View();
    const std::size_t slot0 = cfg::kPlacementsAt + 16 * kPlacementMainChild;
    EXPECT_EQ((WindowPlacement{bytes.I32LE(slot0), bytes.I32LE(slot0 + 4), bytes.I32LE(slot0 + 8),
                               bytes.I32LE(slot0 + 12)}),
              (WindowPlacement{60, 70, 520, 280}));
    EXPECT_EQ(bytes.Text(cfg::kInputSourceAt, cfg::kRoutingTextSize), kInputLine);
    EXPECT_EQ(bytes.F64LE(cfg::kLogStepAt), 10.0);  // beyond the cut: the start-up default

    // The next start opens the document window where the user left it.
    f.app.reset();
    COrielApp next(test::AppOptions(f.start, f.prompts, f.profile));
    ASSERT_TRUE(next.InitInstance({}));
    ASSERT_EQ(next.MainFrame()->MdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(next.MainFrame()->MdiArea()->subWindowList().front()->geometry(), QRect(60, 70, 520, 280));
    EXPECT_EQ(next.State().settings.inputSource, kInputLine);
    EXPECT_TRUE(f.prompts.messages.empty()) << f.prompts.LastMessage();
    EXPECT_EQ(next.ExitInstance(), 0);
}

TEST(Application, OpensTheFileNamedOnTheCommandLineAndDroppedFiles) {
    AppFixture f;
    const std::string first = f.WriteRecording("first.vcm");
    const std::string second = f.WriteRecording("second.vcm");
    ASSERT_TRUE(f.app->InitInstance({QString::fromStdString(first)}));
    auto frames = f.Frames();
    ASSERT_EQ(frames.size(), 1u);
    COrielDoc& doc = frames[0]->GetDocument();
    EXPECT_EQ(doc.GetPathName(), first);
    EXPECT_EQ(doc.GetChannelCount(), 2);
    EXPECT_EQ(doc.GetFileTypeCode(), 1);
    EXPECT_TRUE(frames[0]->windowTitle().contains(QStringLiteral("first")));
    EXPECT_EQ(f.app->RecentFiles().front().toStdString(), first);
    ASSERT_NE(frames[0]->GetView(), nullptr);

    // Look at what a user sees.
    f.app->MainFrame()->resize(1000, 700);
    QTest::qWait(20);
    EXPECT_TRUE(test::KeepScreenshot(*f.app->MainFrame(), "app-with-document.png"));

    emit f.app->MainFrame()->filesDropped({QString::fromStdString(second), QString::fromStdString(first)});
    EXPECT_EQ(f.Frames().size(), 2u);  // the open one is brought forward, not opened twice
    EXPECT_EQ(f.app->RecentFiles().front().toStdString(), second);
}

// What the reader of a file has to say about it (here, a channel's duration
// put right) shows once the file's window is up, over the main window, on
// every road a file opens by: the command line (before the main window is
// first shown), File > Open, a drop and the recent files.
TEST(Application, AnOpeningNoticeShowsOnceTheFilesWindowIsUp) {
    enum class Road { CommandLine, FileOpen, Drop, RecentFiles };
    for (const Road road : {Road::CommandLine, Road::FileOpen, Road::Drop, Road::RecentFiles}) {
        SCOPED_TRACE(static_cast<int>(road));
        AppFixture f;
        test::FixtureFile file;
        file.channels = {test::RampChannel("Audio", 1000, 1000, 0.0f, 0.001f)};
        file.channels[0].duration = std::numeric_limits<double>::quiet_NaN();
        const std::string path = f.start + "/stated nothing.vcm";
        test::WriteNativeFixture(path, file);

        struct Seen {
            std::string text;
            bool mainWindowShown;
            bool fileWindowShown;
        };
        std::vector<Seen> seen;
        f.prompts.onMessage = [&](const std::string& text) {
            bool fileWindow = false;
            for (CChildFrame* frame : f.Frames())
                fileWindow = fileWindow || (frame->GetDocument().GetPathName() == path && frame->isVisible());
            seen.push_back({text, f.app->MainFrame()->isVisible(), fileWindow});
        };
        if (road == Road::CommandLine) {
            ASSERT_TRUE(f.app->InitInstance({QString::fromStdString(path)}));
        } else {
            ASSERT_TRUE(f.app->InitInstance({}));
            switch (road) {
            case Road::FileOpen:
                f.prompts.paths.push_back(path);
                f.app->OnFileOpen();
                break;
            case Road::Drop: emit f.app->MainFrame()->filesDropped({QString::fromStdString(path)}); break;
            case Road::RecentFiles: {
                QSettings().setValue(QStringLiteral("Recent File List/files"), QStringList{QString::fromStdString(path)});
                QMenu* fileMenu = f.app->MainFrame()->FileMenu();
                emit fileMenu->aboutToShow();
                QMenu* recent = nullptr;
                for (QAction* a : fileMenu->actions())
                    if (a->menu() && a->text() == QStringLiteral("Recent &Files"))
                        recent = a->menu();
                ASSERT_NE(recent, nullptr);
                ASSERT_FALSE(recent->actions().isEmpty());
                recent->actions().front()->trigger();
                break;
            }
            case Road::CommandLine: break;
            }
        }
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].text.rfind("Channel 1 (Audio) of this file gives no finite duration", 0), 0u)
            << seen[0].text;
        EXPECT_TRUE(seen[0].mainWindowShown);
        EXPECT_TRUE(seen[0].fileWindowShown);
        EXPECT_EQ(f.prompts.messages.back().busyDepth, 0);
        EXPECT_EQ(f.app->ExitInstance(), 0);
    }
}

TEST(Application, AFileNoReaderTakesEndsStartUpWithTheLoadFailure) {
    AppFixture f;
    const std::string path = f.start + "/notes.xyz";
    test::WriteAll(path, "");
    // The user agrees to read it as a generic file, which has nothing to read.
    bool offered = false;
    const ScopedDocumentDialogRunner answer([&offered](QDialog& d) {
        if (auto* generic = qobject_cast<CDialogGenericFileSelection*>(&d)) {
            offered = true;
            generic->YesButton()->click();
        }
        return d.result();
    });
    EXPECT_FALSE(f.app->InitInstance({QString::fromStdString(path)}));
    EXPECT_TRUE(offered);
    EXPECT_EQ(f.prompts.LastMessage(), kZeroLengthMessage);
}

TEST(Application, TheMainFrameTakesTheScreensAvailableArea) {
    // Shown not maximised stands for a window system that leaves the frame
    // where it was put (no window manager).
    for (const bool maximised : {false, true}) {
        SCOPED_TRACE(maximised ? "maximised" : "left as put");
        const std::string start = test::FreshTempDir();
        test::ScriptedPrompts prompts;
        platform::MemoryProfileStore profile;
        COrielApp::Options options = test::AppOptions(start, prompts, profile);
        options.showMaximized = maximised;
        COrielApp app(options);
        ASSERT_TRUE(app.InitInstance({}));
        CMainFrame* main = app.MainFrame();
        const QRect available = main->screen()->availableGeometry();
        EXPECT_TRUE(QTest::qWaitFor([&] { return main->frameGeometry() == available; }, 2000))
            << "frame " << main->frameGeometry().width() << " x " << main->frameGeometry().height() << ", screen "
            << available.width() << " x " << available.height();
        // The first document window, as wide as the desktop less 5, is
        // shown whole: no scroll bar hides its right side.
        QApplication::processEvents();
        EXPECT_FALSE(main->MdiArea()->horizontalScrollBar()->isVisible());
        EXPECT_EQ(app.ExitInstance(), 0);
    }
}

TEST(Application, HelpWithoutAPageSaysSo) {
    AppFixture f;
    ASSERT_TRUE(f.app->InitInstance({}));
    f.app->OnHelpTopics();
    EXPECT_EQ(f.prompts.LastMessage(), kNoHelpFile);
}

// Help > Help Topics as the user runs it, with a document window active
// (its own page) and without one: no page says so; a page that is there but
// that nothing could open is named, with the reason; one that opens brings
// no message.
TEST(Application, HelpTopicsNamesAPageItFoundButCouldNotOpen) {
    for (const bool withDocument : {true, false}) {
        SCOPED_TRACE(withDocument ? "a document window active" : "no document window");
        const std::string start = test::FreshTempDir();
        test::ScriptedPrompts prompts;
        platform::MemoryProfileStore profile;
        COrielApp::Options options = test::AppOptions(start, prompts, profile);
        bool launcher = false;
        std::vector<QString> opened;
        options.openPage = [&](const QString& page) {
            opened.push_back(page);
            return launcher;
        };
        COrielApp app(options);
        ASSERT_TRUE(app.InitInstance({}));
        if (!withDocument)
            for (QMdiSubWindow* w : app.MainFrame()->MdiArea()->subWindowList())
                w->close();
        ASSERT_EQ(app.ActiveChildFrame() != nullptr, withDocument);
        QAction* help = MenuCommandAt(*app.MainFrame()->menuBar(), QStringLiteral("Help > Help Topics"));
        ASSERT_NE(help, nullptr);
        const QString page = QString::fromStdString(start) + (withDocument ? "/ManualVOCM/HelpIndex_VOCM.htm"
                                                                           : "/Manual/HelpIndex.htm");

        help->trigger();
        EXPECT_EQ(prompts.LastMessage(), kNoHelpFile);
        EXPECT_TRUE(opened.empty());

        ASSERT_TRUE(QDir().mkpath(QFileInfo(page).absolutePath()));
        QFile file(page);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        help->trigger();
        ASSERT_FALSE(opened.empty());
        EXPECT_EQ(opened.back(), page);
        EXPECT_EQ(prompts.LastMessage(), "The help page \"" + page.toStdString() +
                                             "\" is there, but no program to open it was found (install xdg-utils).");

        launcher = true;
        const std::size_t told = prompts.messages.size();
        help->trigger();
        EXPECT_EQ(opened.back(), page);
        EXPECT_EQ(prompts.messages.size(), told);
        app.ExitInstance();
    }
}

// F1 through the desktop's opener: a stand-in for xdg-open first on the
// PATH, which fails as xdg-open does on a machine with no program for the
// page, then opens it. The failure names the page, the exit status and the
// opener's words; the open says nothing.
TEST(Application, HelpTellsWhyTheDesktopsOpenerFailed) {
    AppFixture f;
    const QString bin = QString::fromStdString(f.start) + QStringLiteral("/bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    const QString opener = bin + QStringLiteral("/xdg-open");
    const std::string opened = f.start + "/opened";
    const auto writeOpener = [&](const std::string& script) {
        test::WriteAll(opener.toStdString(), script);
        QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    writeOpener("#!/bin/sh\n"
                "echo \"/usr/bin/xdg-open: 882: lynx: not found\" >&2\n"
                "echo \"xdg-open: no method available for opening '$1'\" >&2\n"
                "exit 3\n");
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.toLocal8Bit() + ':' + path);
    struct RestorePath {
        QByteArray path;
        ~RestorePath() { qputenv("PATH", path); }
    } restore{path};

    ASSERT_TRUE(f.app->InitInstance({}));
    CMainFrame* main = f.app->MainFrame();
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    ASSERT_NE(f.app->ActiveChildFrame(), nullptr);
    const QString page = QString::fromStdString(f.start) + QStringLiteral("/ManualVOCM/HelpIndex_VOCM.htm");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(page).absolutePath()));
    test::WriteAll(page.toStdString(), "<html></html>");
    const std::string url = QUrl::fromLocalFile(page).toString(QUrl::FullyEncoded).toStdString();

    QTest::keyClick(f.Frames().front()->GetView(), Qt::Key_F1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.prompts.messages.empty(); }, 10000));
    EXPECT_EQ(f.prompts.LastMessage(), "The help page \"" + page.toStdString() +
                                           "\" could not be opened: xdg-open ended with exit status 3 "
                                           "(no method available for opening '" + url + "').");

    // An opener that cannot even be started is no missing xdg-utils.
    writeOpener("#!/nowhere/sh\n");
    QTest::keyClick(f.Frames().front()->GetView(), Qt::Key_F1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.prompts.messages.size() == 2; }, 10000));
    EXPECT_EQ(f.prompts.LastMessage().rfind("The help page \"" + page.toStdString() +
                                                "\" could not be opened: xdg-open could not be started (",
                                            0),
              0u)
        << f.prompts.LastMessage();

    writeOpener("#!/bin/sh\necho \"$1\" > '" + opened + "'\n");
    QTest::keyClick(f.Frames().front()->GetView(), Qt::Key_F1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return main->findChildren<QProcess*>().isEmpty(); }, 10000));
    EXPECT_EQ(test::ReadAll(opened), url + "\n");
    EXPECT_EQ(f.prompts.messages.size(), 2u) << f.prompts.LastMessage();
    EXPECT_EQ(f.app->ExitInstance(), 0);
}

TEST(Application, FileOpenStartsWithTheFilterLastChosen) {
    AppFixture f;
    const std::string recording = f.WriteRecording("take.vcm");
    ASSERT_TRUE(f.app->InitInstance({}));

    // The user picks "Wave files" and opens a native file: every reader is
    // still tried, and the pick is remembered.
    f.prompts.paths.push_back(recording);
    f.prompts.openFilters.push_back(2);
    f.app->OnFileOpen();
    ASSERT_EQ(f.Frames().size(), 2u);
    EXPECT_EQ(f.Frames().back()->GetDocument().GetPathName(), recording);

    f.prompts.openFilters.push_back(5);  // cancelled: the pick is not kept
    f.app->OnFileOpen();
    f.prompts.paths.push_back(recording);
    f.prompts.openFilters.push_back(0);  // a chooser that cannot say
    f.app->OnFileOpen();
    f.app->OnFileOpen();

    ASSERT_EQ(f.prompts.openRequests.size(), 4u);
    const int expected[] = {1, 2, 2, 2};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(f.prompts.openRequests[i].filterIndex, expected[i]) << "open " << i;
    EXPECT_EQ(f.app->State().openFilterIndex, 2);
}

QAction* FindAction(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

TEST(Menus, ZoomCommandsHaveTheirShortcutsAndNoShortcutServesTwoCommands) {
    AppFixture f;
    ASSERT_TRUE(f.app->InitInstance({QString::fromStdString(f.WriteRecording("take.vcm"))}));
    CMainFrame* main = f.app->MainFrame();

    const struct {
        const char* text;
        QKeySequence shortcut;
    } zoom[] = {
        {"In", QKeySequence(QStringLiteral("Ctrl+B"))},
        {"Out", QKeySequence(QStringLiteral("Ctrl+E"))},
        {"Selection", QKeySequence(QStringLiteral("Ctrl+Q"))},
        {"From Cursor for Duration", QKeySequence(QStringLiteral("Ctrl+W"))},
        {"Home", QKeySequence()},
        {"UnZoom", QKeySequence()},
    };
    const QList<QAction*> actions = main->ZoomMenu()->actions();
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(std::size(zoom)));
    for (std::size_t i = 0; i < std::size(zoom); ++i) {
        EXPECT_EQ(actions[i]->text(), QString::fromLatin1(zoom[i].text));
        EXPECT_EQ(actions[i]->shortcut(), zoom[i].shortcut) << zoom[i].text;
    }

    QAction* exit = FindAction(main->FileMenu(), QStringLiteral("E&xit"));
    ASSERT_NE(exit, nullptr);
    EXPECT_TRUE(exit->shortcuts().isEmpty());

    std::map<QString, QString> owner;
    std::function<void(QMenu*)> collect = [&](QMenu* menu) {
        for (QAction* a : menu->actions()) {
            if (a->menu())
                collect(a->menu());
            for (const QKeySequence& k : a->shortcuts()) {
                const auto [it, fresh] = owner.emplace(k.toString(), a->text());
                EXPECT_TRUE(fresh) << k.toString().toStdString() << " serves " << it->second.toStdString()
                                   << " and " << a->text().toStdString();
            }
        }
    };
    for (QAction* a : main->menuBar()->actions())
        if (a->menu())
            collect(a->menu());
    collect(f.Frames().front()->systemMenu());  // the document window's own menu
    EXPECT_GE(owner.size(), 4u);
}

TEST(Menus, ZoomShortcutsReachTheActiveView) {
    AppFixture f;
    ASSERT_TRUE(f.app->InitInstance({}));
    CMainFrame* main = f.app->MainFrame();
    main->resize(1000, 700);
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    // A look at the menus while only the empty document is open disables
    // them; a document with data brings the shortcuts back.
    emit main->ZoomMenu()->aboutToShow();
    emit main->FileMenu()->aboutToShow();
    ASSERT_FALSE(main->ZoomMenu()->actions().front()->isEnabled());
    CChildFrame* frame = f.app->OpenDocumentFile(QString::fromStdString(f.WriteRecording("take.vcm")));
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(f.app->ActiveChildFrame(), frame);
    COrielDoc& doc = frame->GetDocument();
    doc.settings.zoomDuration = 10.0;  // 220.5 samples
    for (int i = 0; i < doc.GetChannelCount(); ++i) {
        doc.Channel(i).selStartSample = 100;
        doc.Channel(i).selEndSample = 600;
        doc.Channel(i).markerSample = 50;
    }
    const CChannels& audio = doc.Channel(0);
    // Zoom > Selection and From Cursor for Duration ask for a selection and
    // a marker on the screen.
    frame->GetView()->selectionShown = true;
    frame->GetView()->markerShown = true;
    // Zoom > Out asks whether the window can scroll, which the scroll bar of
    // the reference channel tells.
    doc.Channel(0).timeReference = 1;

    const struct {
        Qt::Key key;
        double start, end;
    } presses[] = {
        {Qt::Key_B, 551.25, 1653.75},  // In: the middle half
        {Qt::Key_E, 0.0, 2205.0},      // Out: twice as wide, clamped
        {Qt::Key_Q, 100.0, 600.0},     // Selection
        {Qt::Key_W, 50.0, 270.5},      // From Cursor for Duration
    };
    for (const auto& p : presses) {
        QTest::keyClick(frame->GetView(), p.key, Qt::ControlModifier);
        EXPECT_DOUBLE_EQ(audio.shownStart, p.start) << QKeySequence(p.key).toString().toStdString();
        EXPECT_DOUBLE_EQ(audio.shownEnd, p.end) << QKeySequence(p.key).toString().toStdString();
    }
    EXPECT_TRUE(main->isVisible());  // Ctrl+Q did not end the program
    EXPECT_EQ(f.Frames().size(), 2u);  // nor Ctrl+W close the document
    EXPECT_TRUE(FindAction(main->FileMenu(), QStringLiteral("&Save"))->isEnabled());
}

// A 16-bit mono WAV of a 200 Hz tone, written field by field.
std::string WritePcm16Wav(const std::string& path, int rate, int frames) {
    std::string bytes;
    const auto u32 = [&bytes](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(char((v >> (8 * i)) & 0xFF));
    };
    const auto u16 = [&bytes](std::uint16_t v) {
        bytes.push_back(char(v & 0xFF));
        bytes.push_back(char(v >> 8));
    };
    bytes += "RIFF";
    u32(36 + std::uint32_t(frames) * 2);
    bytes += "WAVEfmt ";
    u32(16);
    u16(1);  // PCM
    u16(1);
    u32(std::uint32_t(rate));
    u32(std::uint32_t(rate) * 2);
    u16(2);
    u16(16);
    bytes += "data";
    u32(std::uint32_t(frames) * 2);
    for (int i = 0; i < frames; ++i)
        u16(std::uint16_t(std::int16_t(8000.0 * std::sin(2.0 * 3.14159265358979 * 200.0 * i / rate))));
    test::WriteAll(path, bytes);
    return path;
}

std::map<QString, bool> FileMenuLook(CMainFrame& main) {
    QMenu* file = main.FileMenu();
    emit file->aboutToShow();
    std::map<QString, bool> out;
    for (QAction* a : file->actions())
        if (!a->isSeparator() && !a->menu())
            out[a->text().remove(QLatin1Char('&'))] = a->isEnabled();
    emit file->aboutToHide();
    return out;
}

// The toolbar's buttons by tool tip, enabled or not, after an update.
std::map<QString, bool> ToolBarLook(CMainFrame& main) {
    UpdateToolBar(main);
    std::map<QString, bool> out;
    if (auto* bar = main.findChild<QToolBar*>(QStringLiteral("mainToolBar")))
        for (QAction* b : bar->actions())
            if (CommandOfButton(*b))
                out[b->toolTip()] = b->isEnabled();
    return out;
}

TEST(Menus, AnAnalysisWindowDisablesTheDocumentsSavesAndConfigurationCommands) {
    AppFixture f;
    const std::string wav = WritePcm16Wav(f.start + "/tone.wav", 11025, 11025);
    const std::string original = test::ReadAll(wav);
    ASSERT_TRUE(f.app->InitInstance({QString::fromStdString(wav)}));
    CMainFrame* main = f.app->MainFrame();
    main->activateWindow();  // shortcuts reach the active window only
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    ASSERT_EQ(f.Frames().size(), 1u);
    CChildFrame* child = f.Frames()[0];
    COrielView* view = child->GetView();
    COrielDoc& doc = child->GetDocument();
    for (int i = 0; i < doc.GetChannelCount(); ++i)
        doc.Channel(i).markerSample = 5000;
    view->markerShown = true;

    const QString blocked[] = {"Save", "Save As...", "Save Copy As...", "Save Selection As...",
                               "Export Channel as WAV...", "Load Configuration...", "Save Configuration..."};
    // On the main view the document's commands are there.
    const auto expectOnTheMainView = [&](const char* when) {
        const std::map<QString, bool> look = FileMenuLook(*main);
        for (const char* text : {"Save", "Save As...", "Save Copy As...", "Load Configuration...",
                                 "Save Configuration...", "Close"})
            EXPECT_TRUE(look.at(QString::fromLatin1(text))) << when << ": " << text;
        EXPECT_TRUE(ToolBarLook(*main).at("Save")) << when;
    };
    expectOnTheMainView("before");

    QMdiSubWindow* fft = view->OpenFFTLPCWindow();
    ASSERT_NE(fft, nullptr);
    view->OpenPitchWindow();
    QMdiSubWindow* pitch = main->MdiArea()->activeSubWindow();
    ASSERT_NE(pitch, fft);
    view->OnAnalysisSpectrogramAll();
    QMdiSubWindow* spectrogram = main->MdiArea()->activeSubWindow();
    ASSERT_NE(spectrogram, pitch);

    const struct {
        QMdiSubWindow* window;
        const char* name;
        bool screenDump;  // Save Screen As bmp... stays the main frame's
    } windows[] = {{fft, "FFT/LPC", false}, {pitch, "pitch", true}, {spectrogram, "spectrogram", true}};
    for (const auto& w : windows) {
        main->MdiArea()->setActiveSubWindow(w.window);
        ASSERT_EQ(main->MdiArea()->activeSubWindow(), w.window);
        const std::map<QString, bool> look = FileMenuLook(*main);
        for (const QString& text : blocked)
            EXPECT_FALSE(look.at(text)) << w.name << ": " << text.toStdString();
        EXPECT_EQ(look.at("Save Screen As bmp..."), w.screenDump) << w.name;
        // What the tables leave alone still reaches the document.
        EXPECT_TRUE(look.at("Close")) << w.name;
        EXPECT_TRUE(look.at("Revert To Default Configuration")) << w.name;
        const std::map<QString, bool> buttons = ToolBarLook(*main);
        EXPECT_FALSE(buttons.at("Save")) << w.name;
        EXPECT_FALSE(buttons.at("Save a Copy As")) << w.name;
        EXPECT_TRUE(buttons.at("Open")) << w.name;
    }

    // Ctrl+S in the pitch window leaves the file alone.
    main->MdiArea()->setActiveSubWindow(pitch);
    QTest::keyClick(main, Qt::Key_S, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(test::ReadAll(wav), original);
    EXPECT_TRUE(f.prompts.messages.empty());

    // Back on the main view they return.
    main->MdiArea()->setActiveSubWindow(child);
    expectOnTheMainView("after");

    // Close in an analysis window closes its document, every window of it.
    main->MdiArea()->setActiveSubWindow(spectrogram);
    FindAction(main->FileMenu(), QStringLiteral("&Close"))->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return main->MdiArea()->subWindowList().isEmpty(); }, 5000));
    EXPECT_EQ(f.app->ExitInstance(), 0);
}

TEST(Application, LoadConfigurationMovesTheOpenDocumentsFrameToTheStoredPlacement) {
    AppFixture f;
    ASSERT_TRUE(f.app->InitInstance({QString::fromStdString(f.WriteRecording("take.vcm"))}));
    f.app->MainFrame()->resize(1000, 700);
    CChildFrame* frame = f.Frames().front();
    auto& placement = f.app->State().settings.placements[kPlacementMainChild];

    const std::string copy = f.start + "/User_Configuration.cfg";
    placement = {30, 40, 500, 300};
    f.prompts.paths.push_back(copy);
    frame->GetDocument().OnFileSaveConfiguration();
    ASSERT_TRUE(platform::PathExists(copy));

    placement = {};
    frame->showMaximized();
    f.prompts.paths.push_back(copy);
    f.app->OnFileLoadConfiguration();
    EXPECT_TRUE(f.prompts.messages.empty()) << f.prompts.LastMessage();
    EXPECT_EQ(placement, (WindowPlacement{30, 40, 500, 300}));
    EXPECT_FALSE(frame->isMaximized());
    EXPECT_EQ(frame->geometry(), QRect(30, 40, 500, 300));
    EXPECT_TRUE(frame->isVisible());
}

// Quitting ends the event loop whichever tool windows float beside the
// frame, the record/play options among them: File > Exit and the frame's own
// close alike. A watchdog bounds the wait when the run would go on.
TEST(Application, QuittingEndsTheRunWhileTheRecordPlayOptionsAreShown) {
    const struct {
        const char* name;
        std::function<void(CMainFrame&)> quit;
    } ways[] = {
        {"File > Exit", [](CMainFrame& m) { FindAction(m.FileMenu(), QStringLiteral("E&xit"))->trigger(); }},
        {"closing the main window", [](CMainFrame& m) { m.close(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        AppFixture f;
        ASSERT_TRUE(f.app->InitInstance({}));
        CMainFrame* main = f.app->MainFrame();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
        f.Frames().front()->GetView()->OnOptionsRecordPlay();
        QWidget* options = f.app->State().acquisition.recordPlayFrame;
        ASSERT_NE(options, nullptr);
        ASSERT_TRUE(options->isVisible());

        bool timedOut = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&timedOut] {
            timedOut = true;
            QApplication::exit(1);
        });
        watchdog.start(5000);
        QTimer::singleShot(0, main, [&way, main] { way.quit(*main); });
        QApplication::exec();
        watchdog.stop();
        EXPECT_FALSE(timedOut) << "the run went on after the quit";
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(w->isVisible()) << w->metaObject()->className() << " still shown";
        EXPECT_EQ(f.app->ExitInstance(), 0);
    }
}

// Finds the About box once it runs, lets check look at it, then presses OK.
void PressOkInAboutBox(const std::function<void(CAboutDlg&)>& check) {
    QTimer::singleShot(0, [check] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* about = qobject_cast<CAboutDlg*>(w); about && about->isVisible()) {
                check(*about);
                about->OkButton()->click();
                return;
            }
        }
        ADD_FAILURE() << "no About box";
    });
}

TEST(Application, AboutBoxShowsTheVersionAndTheLinkAndClosesWithOk) {
    AppFixture f;
    ASSERT_TRUE(f.app->InitInstance({}));
    bool seen = false;
    PressOkInAboutBox([&](CAboutDlg& about) {
        seen = true;
        EXPECT_EQ(about.windowTitle(), QStringLiteral("About Vocomet"));
        EXPECT_GT(about.width(), QFontMetrics(QApplication::font()).horizontalAdvance(about.windowTitle()));
        EXPECT_EQ(about.VersionLabel()->text(), QStringLiteral("version: 2005"));
        const CLabel& link = *about.LinkLabel();
        EXPECT_EQ(link.text(), QString::fromLatin1(kWebAddress));
        EXPECT_TRUE(link.IsLink());
        EXPECT_TRUE(link.font().underline());
        EXPECT_EQ(link.palette().color(QPalette::WindowText), QColor(0, 0, 255));
        EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);
        EXPECT_EQ(about.OkButton()->text().remove(QLatin1Char('&')), QStringLiteral("OK"));
        for (QWidget* w : {static_cast<QWidget*>(about.VersionLabel()), static_cast<QWidget*>(about.LinkLabel())})
            EXPECT_GE(w->width(), w->sizeHint().width());  // no text cut off

        EXPECT_TRUE(test::KeepScreenshot(about, "about-box.png"));
    });
    f.app->OnHelpAbout();  // returns once OK closed the box
    EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace vocomet
