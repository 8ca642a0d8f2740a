// Record/Play > Record in the whole application on a simulated device:
// while the device's record form is open the command and its toolbar
// button are disabled, also with the document's own window active again,
// and they come back once the form has gone; Save in the form leaves the
// recording's document in front.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "ui/acquisition/CFormRecordRendal.h"
#include "ui/acquisition/CFormRecordScope.h"
#include "ui/acquisition/CFormRecordScopeFrame.h"
#include "ui/widgets/CButtonST.h"
#include "ui/shell/CChildFrame.h"
#include "ui/shell/CMainFrame.h"
#include "ui/shell/COrielApp.h"
#include "ui/shell/MainToolBar.h"
#include "acquisition/CUSB2Thread.h"
#include "core/ApplicationState.h"
#include "core/COrielDoc.h"
#include "gui/AppTestOptions.h"
#include "platform/ProfileStore.h"
#include "support/ScriptedPrompts.h"
#include "support/TestPaths.h"

namespace vocomet {
namespace {

struct Device {
    const char* simulate;   // the profile's simulated device
    const char* formFrame;  // the object name of its record frame
};

void PrintTo(const Device& d, std::ostream* os) { *os << d.simulate; }

class RecordCommand : public ::testing::TestWithParam<Device> {
protected:
    void SetUp() override {
        profile.WriteString("USB Devices", "Simulate", GetParam().simulate);
        // Firmware for the audio box to boot from at start-up.
        std::ofstream(start + "/ada.ldr", std::ios::binary) << std::string(512, '\x5A');
        app = std::make_unique<COrielApp>(test::AppOptions(start, prompts, profile));
        ASSERT_TRUE(app->InitInstance({}));
        ASSERT_EQ(app->State().acquisition.ChooseDevice() == AcquisitionState::Device::AudioBox,
                  std::string(GetParam().simulate) == "audiobox");
        main = app->MainFrame();
        main->resize(1100, 800);
        main->show();
        document = app->NewDocument();
        ASSERT_NE(document, nullptr);
        record = main->findChild<QAction*>(QStringLiteral("recordAction"));
        ASSERT_NE(record, nullptr);
        for (QAction* b : main->findChild<QToolBar*>(QStringLiteral("mainToolBar"))->actions())
            if (CommandOfButton(*b) == record)
                button = b;
        ASSERT_NE(button, nullptr);
    }
    void TearDown() override {
        prompts.answers.assign(10, platform::Answer::No);
        if (app) {
            for (QMdiSubWindow* w : main->MdiArea()->subWindowList())
                w->close();
            app->ExitInstance();
        }
    }

    QMdiSubWindow* RecordFrame() const {
        return main->MdiArea()->findChild<QMdiSubWindow*>(QString::fromLatin1(GetParam().formFrame));
    }

    // The menu item as the opened menu shows it, and the toolbar button.
    void ExpectRecordEnabled(bool enabled, const char* when) {
        SCOPED_TRACE(when);
        main->MdiArea()->setActiveSubWindow(document);
        auto* menu = qobject_cast<QMenu*>(record->parent());
        ASSERT_NE(menu, nullptr);
        emit menu->aboutToShow();
        EXPECT_EQ(record->isEnabled(), enabled) << "menu";
        emit menu->aboutToHide();
        UpdateToolBar(*main);
        EXPECT_EQ(button->isEnabled(), enabled) << "toolbar";
    }

    std::string start = test::FreshTempDir();
    test::ScriptedPrompts prompts;
    platform::MemoryProfileStore profile;
    std::unique_ptr<COrielApp> app;
    CMainFrame* main = nullptr;
    QPointer<CChildFrame> document;
    QAction* record = nullptr;
    QAction* button = nullptr;
};

TEST_P(RecordCommand, IsDisabledWhileTheRecordFormIsOpen) {
    ExpectRecordEnabled(true, "before");
    record->trigger();
    QPointer<QMdiSubWindow> form;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (form = RecordFrame()) != nullptr; }, 5000)) << prompts.LastMessage();
    ExpectRecordEnabled(false, "form open");

    form->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.isNull(); }, 5000));
    ExpectRecordEnabled(true, "form closed");
}

// New, Record, Stop, Save: the recording's document comes forward, also
// when the user went to another document while it recorded; Save As then
// writes the recording.
TEST_P(RecordCommand, SaveLeavesTheRecordingsDocumentInFront) {
    QMdiArea* area = main->MdiArea();
    ASSERT_GE(area->subWindowList().size(), 2) << "the start-up document and the new one";
    QMdiSubWindow* other = area->subWindowList(QMdiArea::CreationOrder).front();
    ASSERT_NE(other, document.data());
    area->setActiveSubWindow(document);
    record->trigger();
    QPointer<QMdiSubWindow> form;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (form = RecordFrame()) != nullptr; }, 5000)) << prompts.LastMessage();

    // Record, a while, then the user looks at the other document and comes
    // back to the form to stop and save.
    const auto save = [&] {
        if (auto* scope = qobject_cast<CFormRecordScopeFrame*>(form.data())) {
            CFormRecordScope& f = *scope->Form();
            ASSERT_TRUE(QTest::qWaitFor([&] { return f.DrawnBlocks() >= 3; }, 10000));
            f.buttons[CFormRecordScope::kRecord]->click();
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return !f.RecordTimeText().isEmpty() && f.RecordTimeText() != QStringLiteral("0:0"); }, 20000));
            area->setActiveSubWindow(other);
            area->setActiveSubWindow(form);
            f.buttons[CFormRecordScope::kStop]->click();
            f.buttons[CFormRecordScope::kSave]->click();
        } else if (auto* rendal = qobject_cast<CFormRecordRendalFrame*>(form.data())) {
            CFormRecordRendal& f = *rendal->Form();
            ASSERT_TRUE(QTest::qWaitFor([&] { return f.BlocksDrawn() >= 3; }, 10000));
            f.OnRecord();
            EXPECT_TRUE(QTest::qWaitFor([&] { return f.Worker() && f.Worker()->BlocksWritten() >= 5; }, 20000));
            area->setActiveSubWindow(other);
            area->setActiveSubWindow(form);
            f.findChild<QAbstractButton*>(QStringLiteral("saveButton"))->click();
        } else {
            FAIL() << "no record form";
        }
    };
    save();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.isNull(); }, 5000));
    QApplication::processEvents();
    ASSERT_TRUE(document->GetDocument().IsDataLoaded());
    ASSERT_NE(area->activeSubWindow(), nullptr);
    EXPECT_EQ(area->activeSubWindow(), document.data()) << area->activeSubWindow()->windowTitle().toStdString();
    EXPECT_EQ(app->ActiveDocumentFrame(), document.data());
}

INSTANTIATE_TEST_SUITE_P(Devices, RecordCommand,
                         ::testing::Values(Device{"audiobox", "recordScopeFrame"},
                                           Device{"rendal", "recordRendalFrame"}),
                         [](const auto& info) { return std::string(info.param.simulate); });

}  // namespace
}  // namespace vocomet
