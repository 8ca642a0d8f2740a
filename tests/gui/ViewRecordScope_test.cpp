// Record/Play > Record in the whole application on a simulated device:
// while the device's record form is open the command and its toolbar
// button are disabled, also with the document's own window active again,
// and they come back once the form has gone.

#include <QAction>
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

#include "ui/shell/CChildFrame.h"
#include "ui/shell/CMainFrame.h"
#include "ui/shell/COrielApp.h"
#include "ui/shell/MainToolBar.h"
#include "core/ApplicationState.h"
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

INSTANTIATE_TEST_SUITE_P(Devices, RecordCommand,
                         ::testing::Values(Device{"audiobox", "recordScopeFrame"},
                                           Device{"rendal", "recordRendalFrame"}),
                         [](const auto& info) { return std::string(info.param.simulate); });

}  // namespace
}  // namespace vocomet
