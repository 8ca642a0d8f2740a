// Every caption and value the record forms, the scope, the record/play
// options, the measurement log and the status window show is whole at the
// default font: each text is measured against the room its control gives it.

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QDir>
#include <QMainWindow>
#include <QMdiArea>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/CUSBThread.h"
#include "app/LogEntryBuilders.h"
#include "app/StatusTable.h"
#include "core/ApplicationState.h"
#include "core/COrielDoc.h"
#include "core/NativeReaders.h"
#include "gui/GuiTestSupport.h"
#include "platform/File.h"
#include "platform/usb/SimulatedRendal.h"
#include "support/NativeFixtureWriter.h"
#include "support/ScriptedPrompts.h"
#include "support/SettingsFile.h"
#include "support/TestPaths.h"
#include "ui/acquisition/CFormRecordPlay.h"
#include "ui/acquisition/CFormRecordRendal.h"
#include "ui/acquisition/CFormRecordScope.h"
#include "ui/acquisition/CFormRecordScopeFrame.h"
#include "ui/acquisition/CFrameRecordPlay.h"
#include "ui/acquisition/CScopeView.h"
#include "ui/shell/CFormControl.h"
#include "ui/shell/CFormLog.h"
#include "ui/shell/CFrameLog.h"
#include "ui/shell/CMainFrame.h"
#include "ui/shell/CStatusWindow.h"
#include "app/GridModel.h"
#include "ui/widgets/GridTableView.h"

using namespace std::chrono_literals;

namespace vocomet {
namespace {

std::string Listed(const std::vector<std::string>& cut) {
    std::string all;
    for (const std::string& c : cut)
        all += "\n  " + c;
    return all;
}

void Shoot(QWidget& w, const char* name) { test::KeepScreenshot(w, name); }

class WholeTexts : public ::testing::Test {
protected:
    void SetUp() override {
        app.tempFolder = test::FreshTempDir();
        mainWindow.setCentralWidget(area);
        mainWindow.resize(1100, 700);
    }

    ApplicationState app;
    test::ScriptedPrompts prompts;
    QMainWindow mainWindow;
    QMdiArea* area = new QMdiArea;
};

// The audio box's record-and-scope form at each rate (the frequency range
// list grows with it), on the simulated box.
TEST_F(WholeTexts, AudioBoxRecordForm) {
    test::SimulatedAudioBoxOnBus box(app);
    app.acquisition.hardwareChannelCount = 2;
    COrielDoc doc(app, prompts);
    mainWindow.show();
    WindowPlacement placement{};
    for (int rate : {11025, 44100}) {
        SCOPED_TRACE(rate);
        app.settings.recordingForm[kFormAudioBoxRate] = rate;
        auto* frame = new CFormRecordScopeFrame(doc, nullptr, app.acquisition.usbThread.get(), placement);
        area->addSubWindow(frame);
        frame->setGeometry(10, 10, 700, 400);
        ASSERT_TRUE(frame->Form()->OnInitialUpdate());
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        const std::vector<std::string> cut = test::CutTexts(*frame->Form());
        EXPECT_TRUE(cut.empty()) << Listed(cut);
        if (rate == 44100)
            Shoot(*frame, "whole-record-scope.png");
        delete frame;
    }
}

// The sixteen-channel record form, and the scope window, on the simulated
// system.
TEST_F(WholeTexts, SixteenChannelRecordFormAndScope) {
    SetChannelSetupDefaults(app.settings.channelSetup, 5);
    app.acquisition.rendalPresent = 1;
    app.acquisition.hardwareChannelCount = 5;
    ASSERT_TRUE(test::WriteStartupSettingsFile(app.ConfigurationFilePath(), app.settings));
    auto device = std::make_shared<platform::usb::SimulatedRendal>(0x05);
    auto bus = std::make_shared<platform::usb::SimulatedUsbBus>();
    platform::usb::ScopedUsbBus scope{bus};
    bus->Add(platform::usb::kRendalDeviceKind, device);
    COrielDoc doc(app, prompts);
    mainWindow.show();

    auto* frame = new CFormRecordRendalFrame(doc, prompts, nullptr);
    area->addSubWindow(frame);
    frame->setGeometry(0, 0, 1000, 600);
    frame->show();
    frame->Form()->OnInitialUpdate();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    std::vector<std::string> cut = test::CutTexts(*frame->Form());
    EXPECT_TRUE(cut.empty()) << "record form" << Listed(cut);
    Shoot(*frame, "whole-record-rendal.png");
    delete frame;

    QAction* command = InstallScopeWindowCommand(mainWindow, *area, app);
    command->trigger();
    CScopeChildFrame* scopeFrame = OpenScopeFrame(mainWindow);
    ASSERT_NE(scopeFrame, nullptr);
    scopeFrame->resize(600, 400);
    cut = test::CutTexts(*scopeFrame->View());
    EXPECT_TRUE(cut.empty()) << "scope" << Listed(cut);
    scopeFrame->close();
    device->StopClock();
}

// The record/play options in each of its hardware modes.
TEST_F(WholeTexts, RecordPlayOptions) {
    const struct {
        const char* mode;
        int audioBox, rendal, channels;
    } modes[] = {{"sound card", 0, 0, 0}, {"audio box", 1, 0, 2}, {"two channels", 0, 1, 2}, {"five channels", 0, 1, 5}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.mode);
        ApplicationState state;
        state.tempFolder = app.tempFolder;
        SetChannelSetupDefaults(state.settings.channelSetup, 0);
        state.acquisition.audioBoxPresent = m.audioBox;
        state.acquisition.rendalPresent = m.rendal;
        state.acquisition.hardwareChannelCount = m.channels;
        QWidget owner;
        CFrameRecordPlay* frame = CreateRecordPlayFrame(owner, state, prompts);
        ASSERT_NE(frame, nullptr);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        const std::vector<std::string> cut = test::CutTexts(*frame);
        EXPECT_TRUE(cut.empty()) << Listed(cut);
        delete frame;
    }
}

// The log at its default column widths with values of up to six digits
// before the point, as measuring a long recording gives them; an entry
// typed in by the user widens its column too.
TEST_F(WholeTexts, LogGrid) {
    CMainFrame frame;
    WindowPlacement placement{};
    CFrameLog* log = OnLogNew(frame, prompts, placement);
    ASSERT_NE(log, nullptr);
    const auto entry = [](const char* description, std::initializer_list<double> values) {
        LogEntry e;
        e.SetSource("vowels-speaker-02.wav");
        e.SetDescription(description);
        for (double v : values)
            e.AddValue(v);
        return e;
    };
    log->AddEntry(entry("Marker Entry: time ,Audio ", {1271.3, 0.25}));
    log->AddEntry(entry("FFT/LPC Marker Entry: freq., FFT_dB, F1, F2 ", {1699.5, -12.5, 1699.5, 2400.25}));
    log->AddEntry(entry("Duration Entry: start, end, duration ", {3599000.5, 3600250.75, 1250.25}));
    log->resize(900, 220);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(log));
    GridTableView* table = log->Form()->Table();
    std::vector<std::string> cut = test::CutTexts(*table);
    EXPECT_TRUE(cut.empty()) << Listed(cut);
    Shoot(*log, "whole-log-grid.png");

    GridModel& grid = log->Form()->Grid();
    grid.SetCellByUser(0, grid.GetColumnCount() - 1, "creaky voice, second half of the vowel");
    grid.SetCellByUser(1, 2, "123456789.5");
    QApplication::processEvents();
    cut = test::CutTexts(*table);
    EXPECT_TRUE(cut.empty()) << "after the user's edits" << Listed(cut);

    // A log read from a file is measured afresh.
    const std::string path = app.tempFolder + "/log.txt";
    prompts.paths = {path};
    ASSERT_EQ(log->Form()->SaveLogAs(), 1);
    ASSERT_TRUE(log->Form()->OpenLogFile(path));
    QApplication::processEvents();
    cut = test::CutTexts(*table);
    EXPECT_TRUE(cut.empty()) << "read back" << Listed(cut);
    EXPECT_TRUE(log->PromptSaveAndClose());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A table measures a new text only when it may be wider than its column's
// widest so far; whatever came before, every column stays as wide as each
// text it holds, cell by cell (as the status window's values change) and
// row by row (as the log takes a batch), in a font whose digits are alike
// wide and, where one is installed, in one whose digits are not.
TEST_F(WholeTexts, ColumnsKeepUpWithEveryText) {
    QFont uneven;
    for (const QString& family : QFontDatabase::families()) {
        const QFontMetricsF fm{QFont(family)};
        for (char d = '1'; d <= '9' && uneven.family() != family; ++d)
            if (fm.horizontalAdvance(QLatin1Char(d)) != fm.horizontalAdvance(QLatin1Char('0')))
                uneven = QFont(family);
        if (uneven.family() == family)
            break;
    }
    const double inf = std::numeric_limits<double>::infinity();
    // In the order they come: a text as long as a narrower one before it,
    // numbers as wide as earlier ones but with other digits, a number that
    // rounds up to one more digit, minus signs on zeros, infinities, and
    // numbers too large for a double to tell their digits apart.
    const std::vector<GridCell> texts = {std::string("iiii"), std::string("WWWW"), std::string("take1"),
                                         std::string("take8"), std::string("1111"), std::string("0000")};
    const std::vector<GridCell> numbers = {1.0,    inf,     -0.0,  -inf,          1.111, 8.888,
                                           9.9996, 5.0,     -0.0004, -1.5,         -11.111, 888.8,
                                           111.1,  -888.8,  1e14,   1e15,          1e16,    9e15,
                                           std::nan(""), std::int32_t{7}, std::int32_t{-88888}, 1111.1, 99999.9996};
    for (const bool unevenDigits : {false, true}) {
        if (unevenDigits && uneven.family().isEmpty())
            break;
        SCOPED_TRACE(unevenDigits ? "digits of several widths" : "digits alike wide");
        for (const bool batch : {false, true}) {
            SCOPED_TRACE(batch ? "rows added in one batch" : "one cell changed at a time");
            GridModel grid;
            GridColumn text;
            text.caption = "T";
            text.width = 10;
            grid.AppendColumn(text);
            GridColumn number;
            number.kind = GridColumnKind::Number;
            number.caption = "N";
            number.width = 10;
            grid.AppendColumn(number);
            grid.SetColumnMask(1, "#####.###");
            GridTableView table(grid);
            if (unevenDigits)
                table.setFont(uneven);
            table.SetWidenToTexts(true);
            table.resize(600, 300);
            table.show();
            std::vector<std::string> seen[2];
            const auto check = [&] {
                for (int c = 0; c < 2; ++c)
                    for (const std::string& t : seen[c])
                        EXPECT_GE(table.columnWidth(c), table.CellWidthFor(QString::fromStdString(t)))
                            << "column " << c << " is too narrow for '" << t << "'";
            };
            if (batch) {
                grid.SetRedraw(false);
                for (std::size_t i = 0; i < std::max(texts.size(), numbers.size()); ++i) {
                    const int row = grid.AppendRow({i < texts.size() ? texts[i] : GridCell{},
                                                    i < numbers.size() ? numbers[i] : GridCell{}});
                    seen[0].push_back(grid.FormatCell(row, 0));
                    seen[1].push_back(grid.FormatCell(row, 1));
                }
                grid.SetRedraw(true);
                check();
                continue;
            }
            grid.AppendRow();
            for (std::size_t i = 0; i < std::max(texts.size(), numbers.size()); ++i) {
                for (int c = 0; c < 2; ++c) {
                    const std::vector<GridCell>& cells = c == 0 ? texts : numbers;
                    if (i >= cells.size())
                        continue;
                    grid.SetCell(0, c, cells[i]);
                    seen[c].push_back(grid.FormatCell(0, c));
                }
                check();
            }
        }
    }
}

// The status window of a recording with an uncalibrated and a calibrated
// channel, its intensity, velocity and acceleration columns shown.
TEST_F(WholeTexts, StatusWindow) {
    test::FixtureFile file;
    file.layout = test::FixtureLayout::KovPcFloat;
    file.channels.push_back(test::RampChannel("Audio", 44100.0, 4410, -1.0f, 0.001f));
    file.channels.push_back(test::RampChannel("Oral pressure", 11025.0, 1102, 0.5f, -0.001f));
    file.channels[0].unit = "normalized";
    file.channels[1].unit = "cmH2O";
    file.channels[1].gain = 20;
    file.channels[1].reference = 2.5;
    const std::string path = app.tempFolder + "/two.vcm";
    test::WriteNativeFixture(path, file);
    COrielDoc doc(app, prompts);
    RegisterNativeReaders(doc.Formats());
    ASSERT_TRUE(doc.OnOpenDocument(path));
    CChannels& pressure = doc.Channel(1);
    pressure.intensityValid = pressure.velocityValid = pressure.accelerationValid = 1;
    pressure.drawIntensity = pressure.drawVelocity = pressure.drawAcceleration = 1;

    CStatusWindow window;
    ASSERT_TRUE(window.CreateFormControl());
    window.resize(760, 160);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const int view = 1;
    window.ShowDocument(&view, &doc);
    window.ShowCursorTime(&view, 1234.5);
    window.ShowCursorValue(&view, 0, kStatusValue, -0.987654);
    window.ShowCursorValue(&view, 1, kStatusValue, 12.345);
    window.ShowCursorValue(&view, 1, kStatusIntensity, 71.25);
    QApplication::processEvents();
    GridTableView* table = window.Form()->Table();
    EXPECT_GE(table->columnWidth(kStatusUnit), 50);
    const std::vector<std::string> cut = test::CutTexts(window);
    EXPECT_TRUE(cut.empty()) << Listed(cut);
    Shoot(window, "whole-status-window.png");
}

}  // namespace
}  // namespace vocomet
