// The option dialogs as a user meets them: what they show, what they
// correct and refuse, Cancel, and the main view's commands around them.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "ui/analysis/COptionCalibration.h"
#include "ui/analysis/COptionEGG.h"
#include "ui/analysis/COptionEGGChannelAssign.h"
#include "ui/analysis/COptionFFTLPC.h"
#include "ui/analysis/COptionIntensitySmooth.h"
#include "ui/analysis/COptionLog.h"
#include "ui/analysis/COptionPitch.h"
#include "ui/analysis/COptionSpectrogram.h"
#include "ui/analysis/COptionZoom.h"
#include "analysis/AnalysisLimits.h"
#include "analysis/AnalysisServices.h"
#include "ui/shell/CDialogOptionDisplay.h"
#include "ui/shell/COrielApp.h"
#include "ui/shell/COrielView.h"
#include "ui/widgets/GridTableView.h"
#include "core/ApplicationState.h"
#include "core/COrielDoc.h"
#include "core/NativeReaders.h"
#include "gui/GuiTestSupport.h"
#include "support/NativeFixtureWriter.h"
#include "support/ScriptedPrompts.h"
#include "support/TestPaths.h"

namespace vocomet {
namespace {

// Each test gets a new document with three channels named "Audio", "None" and "Flow", each with a
// strip height of 100, plus a temporary folder and scripted prompts that record messages and
// beeps.
class OptionDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        // A new temporary folder per test keeps files written by one test out of the next.
        app.tempFolder = test::FreshTempDir();
        doc = std::make_unique<COrielDoc>(app, prompts);
        // Cleared after the document is built, so anything shown while constructing it is not
        // counted by the tests' message checks.
        prompts.messages.clear();
        doc->SetChannelCount(3);
        const char* names[] = {"Audio", "None", "Flow"};
        for (int i = 0; i < 3; ++i) {
            doc->Channel(i).name = names[i];
            // Later checks rely on 100: strip heights stay 100 after Cancel or a refused value,
            // and channel 1's strip top of 105 follows from it.
            doc->Channel(i).stripHeight = 100;
        }
    }

    // Keeps a screenshot under the given file name and reports a test failure if it cannot be
    // saved.
    void Shot(QWidget& w, const char* name) {
        EXPECT_TRUE(test::KeepScreenshot(w, name));
    }

    ApplicationState app;
    // Each dialog receives these prompts, so tests read its messages and beeps instead of showing
    // real message boxes.
    test::ScriptedPrompts prompts;
    std::unique_ptr<COrielDoc> doc;
};

// Builds each option dialog the way its callers would, filling in the document, values or channel
// names it needs, and checks the title and keeps a screenshot of each.
TEST_F(OptionDialogs, EveryDialogOpensWithItsTitle) {
    struct Case {
        std::function<std::unique_ptr<QDialog>()> make;
        const char* title;
        const char* shot;
    };
    // Each maker returns its dialog as a QDialog owned by a unique_ptr, so the loop shows and
    // closes every case the same way.
    const Case cases[] = {
        {[&] {
             auto d = std::make_unique<CDialogOptionDisplay>(prompts);
             d->document = doc.get();
             return std::unique_ptr<QDialog>(std::move(d));
         },
         "Display Option", "option-display.png"},
        {[&] {
             auto d = std::make_unique<COptionFFTLPC>(prompts);
             d->values = FftLpcDefaults(FftLpcSettings{}, 11025.0);
             return std::unique_ptr<QDialog>(std::move(d));
         },
         "FFT/LPC Option", "option-fftlpc.png"},
        {[&] { return std::unique_ptr<QDialog>(std::make_unique<COptionSpectrogram>(prompts)); },
         "Spectrogram Option", "option-spectrogram.png"},
        {[&] { return std::unique_ptr<QDialog>(std::make_unique<COptionPitch>(prompts)); }, "Pitch option",
         "option-pitch.png"},
        {[&] { return std::unique_ptr<QDialog>(std::make_unique<COptionLog>(prompts)); }, "Log Option",
         "option-log.png"},
        {[&] { return std::unique_ptr<QDialog>(std::make_unique<COptionZoom>(prompts)); }, "Zoom Option",
         "option-zoom.png"},
        {[&] { return std::unique_ptr<QDialog>(std::make_unique<COptionEGG>(prompts)); }, "EGG Option",
         "option-egg.png"},
        {[&] {
             auto d = std::make_unique<COptionEGGChannelAssign>(prompts);
             d->channelNames = {"Audio", "EGG"};
             return std::unique_ptr<QDialog>(std::move(d));
         },
         "EGG Channel Assign", "option-egg-channel.png"},
        {[&] {
             auto d = std::make_unique<COptionIntensitySmooth>(prompts);
             d->document = doc.get();
             return std::unique_ptr<QDialog>(std::move(d));
         },
         "Intensity/Smooth Options", "option-intensity.png"},
        {[&] {
             auto d = std::make_unique<COptionCalibration>(prompts);
             d->document = doc.get();
             return std::unique_ptr<QDialog>(std::move(d));
         },
         "Calibration Option", "option-calibration.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::unique_ptr<QDialog> d = c.make();
        d->show();
        // The title and screenshot are only meaningful once the window is on screen, so the case
        // stops here if that never happens.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
        EXPECT_EQ(d->windowTitle(), QString::fromLatin1(c.title));
        Shot(*d, c.shot);
        // Closing with reject keeps the document unchanged by the later cases.
        d->reject();
    }
    // Only opening and cancelling happened, so any message here means some dialog complained on
    // its own.
    EXPECT_TRUE(prompts.messages.empty());
}

// Title bars show the title in about the default font made bold, beside the
// window icon and three buttons; under a common window manager those took
// nine lines of that font's height besides the text before a title showed
// whole. Each dialog is that wide at least.
TEST_F(OptionDialogs, EveryDialogIsWideEnoughForItsWholeTitle) {
    // Measured against the bold application font, because title bars draw the title in about that
    // font.
    QFont bold = QApplication::font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    const auto egg = [&] {
        auto d = std::make_unique<COptionEGGChannelAssign>(prompts);
        d->channelNames = {"Audio", "EGG"};
        return std::unique_ptr<QDialog>(std::move(d));
    };
    const auto display = [&] {
        auto d = std::make_unique<CDialogOptionDisplay>(prompts);
        d->document = doc.get();
        return std::unique_ptr<QDialog>(std::move(d));
    };
    // The About box needs no prompts or document, so it is the only maker that captures nothing.
    const std::function<std::unique_ptr<QDialog>()> makers[] = {
        egg,
        [] { return std::unique_ptr<QDialog>(std::make_unique<CAboutDlg>()); },
        [&] { return std::unique_ptr<QDialog>(std::make_unique<COptionZoom>(prompts)); },
        [&] { return std::unique_ptr<QDialog>(std::make_unique<COptionLog>(prompts)); },
        [&] { return std::unique_ptr<QDialog>(std::make_unique<COptionEGG>(prompts)); },
        display,
    };
    for (const auto& make : makers) {
        std::unique_ptr<QDialog> d = make();
        d->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
        const QString title = d->windowTitle();
        // Example: a title that measures 200 pixels in a font 16 pixels high needs a dialog at
        // least 200 + 144 = 344 pixels wide.
        EXPECT_GE(d->width(), fm.horizontalAdvance(title) + 9 * fm.height()) << title.toStdString();
        d->reject();
    }
}

// Channel 0's row header is its name, while channels 1 and 2 show their numbers, not "None" and
// "Flow". Edits made in the table and the edits are lost on Cancel.
TEST_F(OptionDialogs, DisplayShowsARowPerChannelAndCancelChangesNothing) {
    // Starting with the time grid off lets the test see the spacing edit go from disabled to
    // enabled.
    doc->settings.display.pictureTimeGrid = 0;
    CDialogOptionDisplay d(prompts);
    d.document = doc.get();
    d.show();
    GridModel& grid = d.Grid();
    ASSERT_EQ(grid.GetRowCount(), 3);
    const QAbstractItemModel* model = d.Table()->model();
    EXPECT_EQ(model->headerData(0, Qt::Vertical).toString(), "Audio");
    EXPECT_EQ(model->headerData(1, Qt::Vertical).toString(), "1");
    EXPECT_EQ(model->headerData(2, Qt::Vertical).toString(), "2");
    // The spacing edit follows the time grid check at once.
    EXPECT_FALSE(d.SpacingEdit()->isEnabled());
    d.TimeGridCheck()->setChecked(true);
    EXPECT_TRUE(d.SpacingEdit()->isEnabled());

    // SetCellByUser edits the grid as typing would, so Cancel has real changes to throw away: a
    // new name for channel 0 and a height of 300 for channel 1.
    grid.SetCellByUser(0, 0, "Renamed");
    grid.SetCellByUser(1, 2, "300");
    d.WidthEdit()->setText("9");
    d.reject();
    EXPECT_EQ(doc->Channel(0).name, "Audio");
    EXPECT_EQ(doc->Channel(1).stripHeight, 100);
    EXPECT_EQ(doc->settings.display.pictureTimeGrid, 0);
    // 6.0 is the width the document started with; the "9" typed above must not reach it.
    EXPECT_EQ(doc->settings.display.pictureWidth, 6.0);
}

// A strip height of 0 in channel 2's row is refused with one message, and the dialog stays open
// with no result; a valid 60 is then accepted and stored.
TEST_F(OptionDialogs, DisplayRefusesAZeroStripHeightAndStaysOpen) {
    CDialogOptionDisplay d(prompts);
    d.document = doc.get();
    d.show();
    d.Grid().SetCellByUser(2, 2, "0");
    d.accept();
    EXPECT_TRUE(d.isVisible());
    // A result of 0 means the dialog was neither accepted nor rejected; accept() returned without
    // closing.
    EXPECT_EQ(d.result(), 0);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(doc->Channel(2).stripHeight, 100);
    d.Grid().SetCellByUser(2, 2, "60");
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(doc->Channel(2).stripHeight, 60);
}

// At 11025 Hz the size list has nine entries from 32 to 8192 points. Each label is the rate over
// the size, 11025 / 32 ≈ 344 Hz and 11025 / 8192 ≈ 1 Hz. Index 3 is selected by default.
TEST_F(OptionDialogs, FftLpcListsSizesAndCorrectsWindowRangeAndOrder) {
    COptionFFTLPC d(prompts);
    d.sampleRate = 11025.0;
    d.values = FftLpcDefaults(FftLpcSettings{}, 11025.0);
    d.show();
    ASSERT_EQ(d.SizeList()->count(), 9);
    EXPECT_EQ(d.SizeList()->itemText(0), "  344  Hz  (  32 pts)");
    EXPECT_EQ(d.SizeList()->itemText(8), "  1  Hz   (8192 pts)");
    EXPECT_EQ(d.SizeList()->currentIndex(), 3);

    // An applied window longer than the FFT beeps and is set to the longest.
    QTest::keyClicks(d.AppliedWindowEdit(), "0");  // 230
    // The edit checks each keystroke, so the text is cut back to 23 without waiting for OK.
    EXPECT_EQ(d.AppliedWindowEdit()->text(), "23");
    EXPECT_EQ(prompts.beeps, 1);
    EXPECT_EQ(prompts.LastMessage(), kAppliedWindowAdjusted);

    // A range beyond the window's limit is set to the limit the window accepts.
    d.RangeEdit()->clear();
    // Typed one key at a time, so the range is corrected while it is being entered, as with the
    // applied window.
    QTest::keyClicks(d.RangeEdit(), "6000");
    EXPECT_EQ(d.RangeEdit()->text(), "5000");
    EXPECT_EQ(prompts.LastMessage(), kDisplayFrequencyAdjusted);

    // An odd order is made even; one beyond the window's limit is refused.
    d.LpcOrderEdit()->setText("15");
    // Called directly to run what finishing the order edit does; 15 is rounded down to the even
    // 14.
    d.OnLpcOrderDone();
    EXPECT_EQ(d.LpcOrderEdit()->text(), "14");
    // 22 is past the upper limit of 20 that the message below gives for 11025 Hz, so OK must
    // refuse it with exactly one new message.
    d.LpcOrderEdit()->setText("22");
    const std::size_t shown = prompts.messages.size();
    d.accept();
    EXPECT_EQ(d.result(), 0);
    ASSERT_EQ(prompts.messages.size(), shown + 1);
    EXPECT_EQ(prompts.LastMessage(), "Please enter an integer between 4 and 20.");

    // 13 is in range but odd, so accepting stores it made even, as 12.
    d.LpcOrderEdit()->setText("13");
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.values.lpcOrder, 12);
    // The range corrected to 5000 earlier is still stored on OK.
    EXPECT_EQ(d.values.topFrequencyHz, 5000);
}

// What the focused control shows selected: an edit's text, or that of the
// line of an editable list.
QString SelectedTextOf(QWidget* w) {
    // A plain line edit reports its own selection.
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->selectedText();
    // An editable combo box's selection lives in its internal line edit; a list that cannot be
    // edited has none, and an empty string is returned.
    if (auto* box = qobject_cast<QComboBox*>(w); box && box->lineEdit())
        return box->lineEdit()->selectedText();
    return {};
}

// Whichever dialog refuses a value, the focus is on the control that holds
// it, edit or table cell, with the refused text selected.
TEST_F(OptionDialogs, ARefusedValueIsFocusedAndSelected) {
    // Each case pairs a dialog with a way to put a value it refuses into one control, and the text
    // expected to end up selected there.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QDialog>()> make;
        // Puts the refused value in; the control that holds it.
        std::function<QWidget*(QDialog&)> enter;
        const char* refused;
    };
    const auto fft = [&] {
        auto d = std::make_unique<COptionFFTLPC>(prompts);
        d->sampleRate = 11025.0;
        d->values = FftLpcDefaults(FftLpcSettings{}, 11025.0);
        return std::unique_ptr<QDialog>(std::move(d));
    };
    const auto display = [&] {
        auto d = std::make_unique<CDialogOptionDisplay>(prompts);
        d->document = doc.get();
        return std::unique_ptr<QDialog>(std::move(d));
    };
    const auto intensity = [&] {
        auto d = std::make_unique<COptionIntensitySmooth>(prompts);
        d->document = doc.get();
        return std::unique_ptr<QDialog>(std::move(d));
    };
    // Covers a limit tied to the sample rate, crossed pitch limits, text that is not a number, and
    // values refused in table cells of two dialogs.
    const Case cases[] = {
        {"FFT/LPC order beyond the rate", fft,
         [](QDialog& d) {
             QLineEdit* e = static_cast<COptionFFTLPC&>(d).LpcOrderEdit();
             e->setText("22");
             return e;
         },
         "22"},
        {"pitch limits crossed",
         [&] {
             auto d = std::make_unique<COptionPitch>(prompts);
             d->values = PitchDefaults(PitchSettings{});
             return std::unique_ptr<QDialog>(std::move(d));
         },
         [](QDialog& d) {
             QLineEdit* e = static_cast<COptionPitch&>(d).CalculationLowEdit();
             e->setText("600");
             return e;
         },
         "600"},
        {"log step not a number", [&] { return std::unique_ptr<QDialog>(std::make_unique<COptionLog>(prompts)); },
         [](QDialog& d) {
             QLineEdit* e = static_cast<COptionLog&>(d).FrameStepEdit();
             e->setText("abc");
             return e;
         },
         "abc"},
        {"display width not a number", display,
         [](QDialog& d) {
             QLineEdit* e = static_cast<CDialogOptionDisplay&>(d).WidthEdit();
             e->setText("x1");
             return e;
         },
         "x1"},
        {"display strip height zero", display,
         [](QDialog& d) {
             auto& dialog = static_cast<CDialogOptionDisplay&>(d);
             dialog.Grid().SetCellByUser(2, 2, "0");
             // For table cells the returned control is the table itself; the focus check below
             // accepts a cell editor inside it.
             return static_cast<QWidget*>(dialog.Table());
         },
         "0"},
        {"intensity window too long", intensity,
         [](QDialog& d) {
             auto& dialog = static_cast<COptionIntensitySmooth&>(d);
             dialog.Grid().SetCellByUser(0, 1, "40000");
             return static_cast<QWidget*>(dialog.Table());
         },
         "40000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.messages.clear();
        std::unique_ptr<QDialog> d = c.make();
        d->show();
        // Activating the window and waiting for it matters: QApplication::focusWidget() is null
        // unless the dialog is the active window.
        d->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
        QWidget* control = c.enter(*d);
        d->accept();
        EXPECT_EQ(d->result(), 0);
        EXPECT_EQ(prompts.messages.size(), 1u);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        // When the refusal opens a cell editor, focus is on a child of the table, so being a
        // descendant also counts.
        EXPECT_TRUE(focus == control || control->isAncestorOf(focus)) << focus->metaObject()->className();
        // The refused text must be selected so the user's next keystrokes replace it.
        EXPECT_EQ(SelectedTextOf(focus), QString::fromLatin1(c.refused));
        // Each case is cancelled after the check, so the shared document keeps its channels for
        // the next case.
        d->reject();
    }
}

// A recording at 44.1 kHz opens with settings made for 22050 Hz: the FFT/LPC
// dialog takes back the values it opens with, and the settings file stays as
// it was.
TEST_F(OptionDialogs, FftLpcOfAFastRecordingTakesWhatItOpensWith) {
    // The settings file is read before opening the recording, to prove that opening it writes
    // nothing there.
    const std::string settingsFile = app.ConfigurationFilePath();
    const std::string before = test::ReadAll(settingsFile);
    test::FixtureFile file;
    file.layout = test::FixtureLayout::KovPcFloat;
    file.channels.push_back(test::RampChannel("Audio", 44100.0, 4410, -1.0f, 2.0f / 4410));
    const std::string path = app.tempFolder + "/fast.vcm";
    test::WriteNativeFixture(path, file);
    COrielDoc recording(app, prompts);
    // Without registering the native readers the document has no format that can open the fixture
    // file.
    RegisterNativeReaders(recording.Formats());
    // On failure the last prompt message is printed, which usually says why the file could not be
    // opened.
    ASSERT_TRUE(recording.OnOpenDocument(path)) << prompts.LastMessage();
    ASSERT_EQ(recording.settings.sampleRate, 44100.0);
    EXPECT_EQ(test::ReadAll(settingsFile), before);

    COptionFFTLPC d(prompts);
    d.sampleRate = recording.settings.sampleRate;
    // The dialog starts from the FFT/LPC settings the opened document holds at 44100 Hz.
    d.values = recording.settings.fftLpc;
    d.show();
    // Accepting unchanged values must pass every check; any message means the dialog refused
    // settings the document already holds.
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted) << prompts.LastMessage();
    EXPECT_TRUE(prompts.messages.empty());
}

// A lower limit of 600 above the default upper limit is refused. After that is fixed, text in the
// step edit is still refused, and only numbers in both edits are stored on OK.
TEST_F(OptionDialogs, PitchRefusesALowerLimitAboveTheUpper) {
    COptionPitch d(prompts);
    d.values = PitchDefaults(PitchSettings{});
    d.show();
    d.CalculationLowEdit()->setText("600");
    d.accept();
    EXPECT_EQ(d.result(), 0);
    EXPECT_EQ(prompts.LastMessage(), "The lower calculation limit must be below the upper one.");
    // Focus is checked only when some widget has focus; with an inactive window there is none to
    // check.
    EXPECT_TRUE(d.CalculationLowEdit()->hasFocus() || !QApplication::focusWidget());
    d.CalculationLowEdit()->setText("75");
    d.StepEdit()->setText("abc");
    d.accept();
    EXPECT_EQ(d.result(), 0);
    d.StepEdit()->setText("5");
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.values.lowerLimitHz, 75.0);
    EXPECT_EQ(d.values.stepMs, 5.0);
}

// The list holds the channel names followed by its own "None". Picking the channel named "None"
// gives index 1, while picking the list's last entry gives -1 for no channel.
TEST_F(OptionDialogs, EggChannelIsTakenByPositionNotByName) {
    struct Case {
        int choose, expected;
    };
    // Channel 1 is named "None"; the list's own "None" is the last entry.
    for (const Case c : {Case{1, 1}, Case{3, -1}, Case{0, 0}}) {
        // A new dialog per case, so each starts from channel 2 being selected.
        COptionEGGChannelAssign d(prompts);
        d.channelNames = {"Audio", "None", "Flow"};
        d.channel = 2;
        d.show();
        // Three channel names plus the list's own "None" make four entries.
        EXPECT_EQ(d.List()->count(), 4);
        EXPECT_EQ(d.List()->currentIndex(), 2);
        d.List()->setCurrentIndex(c.choose);
        d.accept();
        EXPECT_EQ(d.channel, c.expected) << c.choose;
    }
    // With one channel and no channel assigned (-1), the selection is the list's "None" at index
    // 1, right after the single name.
    COptionEGGChannelAssign none(prompts);
    none.channelNames = {"Audio"};
    none.channel = -1;
    none.show();
    EXPECT_EQ(none.List()->currentIndex(), 1);
}

// After OK the dialog stores channel 1's new value in the document and writes the changed fields
// into the settings file. The file's first 1736 bytes stay as they were.
TEST_F(OptionDialogs, CalibrationOkStoresAndPatchesTheSettingsFile) {
    const std::string path = app.ConfigurationFilePath();
    const std::string before = test::ReadAll(path);
    // Guards the fixed offsets read below: the file must have the size the document wrote with its
    // defaults.
    ASSERT_EQ(before.size(), 2976u);  // the document wrote its defaults
    COptionCalibration d(prompts);
    d.document = doc.get();
    d.show();
    d.Grid().SetCellByUser(1, 1, "2.5");
    // SetCellText fills the unit cell without the checks a user's edit goes through; the text must
    // still reach the file.
    d.Grid().SetCellText(1, 5, "cm H2O");
    d.accept();
    ASSERT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(doc->Channel(1).calA, 2.5);
    const std::string after = test::ReadAll(path);
    double a = 0.0;
    // memcpy copies the eight bytes into a double, avoiding a misaligned read or type punning on
    // the string's buffer.
    std::memcpy(&a, after.data() + 1736 + 8, 8);
    EXPECT_EQ(a, 2.5);
    // "cm H2O" has six characters; the seventh byte compared is the NUL that ends it in the file.
    EXPECT_EQ(after.substr(2248 + 32, 7), std::string("cm H2O\0", 7));
    EXPECT_EQ(after.substr(0, 1736), before.substr(0, 1736));
}

// 40000 is past the largest allowed window of 32767, so OK is refused with the range. Cancel then
// leaves channel 0's intensity window at its value of 30.
TEST_F(OptionDialogs, IntensityRefusesABadCellAndCancelKeepsTheChannels) {
    COptionIntensitySmooth d(prompts);
    d.document = doc.get();
    d.show();
    d.Grid().SetCellByUser(0, 1, "40000");
    d.accept();
    EXPECT_EQ(d.result(), 0);
    EXPECT_EQ(prompts.LastMessage(), "Please enter an integer between 1 and 32767.");
    d.reject();
    EXPECT_EQ(doc->Channel(0).intensityWindow, 30.0);
}

// A 0/1 choice cell takes what the user types into it, in place of the
// value it held, whichever key ends the typing: a 0 or 1 is stored on OK,
// anything else is refused there with the allowed values, on that cell, and
// the channel keeps its flag.
TEST_F(OptionDialogs, TypingIntoAChoiceCellIsTakenOrRefused) {
    // Each case types into one cell of channel 1's row, commits with Return or Tab, checks the
    // cell, then presses OK.
    struct Case {
        int column;  // 3 Abs/Rel, 4 Do
        int before;
        const char* typed;
        Qt::Key commit;
        int after;  // the channel's flag after OK; -1: refused
    };
    // Accepted cases type 0 or 1 into either column; refused ones type 7, 10 and x, and 10 shows
    // that a two-key entry is not cut to its first digit.
    const Case cases[] = {
        {4, 0, "1", Qt::Key_Return, 1}, {4, 0, "1", Qt::Key_Tab, 1},   {4, 1, "0", Qt::Key_Return, 0},
        {3, 0, "1", Qt::Key_Return, 1}, {4, 0, "7", Qt::Key_Return, -1}, {4, 1, "10", Qt::Key_Tab, -1},
        {3, 0, "x", Qt::Key_Return, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " in column " + std::to_string(c.column));
        prompts.messages.clear();
        // A reference to the channel's own flag, so its value after OK is read straight from the
        // document.
        int& flag = c.column == 4 ? doc->Channel(1).smoothingOn : doc->Channel(1).relativeIntensity;
        flag = c.before;
        COptionIntensitySmooth d(prompts);
        d.document = doc.get();
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        GridTableView* table = d.Table();
        const QModelIndex cell = table->model()->index(1, c.column);
        // The table needs focus and a current cell so the first typed key starts editing that
        // cell.
        table->setFocus();
        table->setCurrentIndex(cell);
        // The first key opens the cell's editor; the rest go where the user's would.
        for (const char* k = c.typed; *k; ++k)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : table, *k);
        // Fails here if typing opened no editor on the cell, since the commit key would otherwise
        // go elsewhere.
        ASSERT_NE(table->indexWidget(cell), nullptr);
        // Sent to whatever holds focus, which should be the cell's editor, as the user's key would
        // be.
        QTest::keyClick(QApplication::focusWidget(), c.commit);
        // The editor may close after the key event returns, so the test waits up to two seconds
        // for it to go away.
        ASSERT_TRUE(QTest::qWaitFor([&] { return table->indexWidget(cell) == nullptr; }, 2000));
        // Whatever was typed stays in the cell even when it is not 0 or 1; checking waits for OK.
        EXPECT_EQ(d.Grid().GetCellText(1, c.column), c.typed);
        EXPECT_TRUE(d.isVisible());
        // Ending the typing must not bring up a message; refusal happens only on OK.
        EXPECT_TRUE(prompts.messages.empty());

        d.accept();
        if (c.after >= 0) {
            EXPECT_EQ(d.result(), QDialog::Accepted);
            EXPECT_EQ(flag, c.after);
            EXPECT_TRUE(prompts.messages.empty()) << prompts.LastMessage();
        } else {
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(flag, c.before);
            EXPECT_EQ(prompts.LastMessage(), "Please enter an integer between 0 and 1.");
            // On refusal the table's current cell moves back to the refused one, so the user sees
            // which value to fix.
            EXPECT_EQ(table->currentIndex(), cell);
            // Rejected so the dialog closes before the next case builds a new one.
            d.reject();
        }
    }
}

// Runs the view's option commands with dialogs that give scripted answers, and checks the document
// and the settings file after each.
TEST_F(OptionDialogs, MainViewCommandsUpdateTheDocumentAndTheSettingsFile) {
    const std::string path = app.ConfigurationFilePath();
    COrielView view(*doc);
    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Set on the view below, so each command receives these answers instead of opening a dialog.
    test::AnsweringOptionDialogs dialogs;
    bool calibrationOk = false;
    // The callback changes a strip height whether or not it reports OK, so only the view's
    // handling of the result decides whether the document is marked.
    dialogs.calibration = [&calibrationOk](COrielDoc& d) {
        d.Channel(0).stripHeight = 40;
        return calibrationOk;
    };
    view.optionDialogs = &dialogs;

    // An odd order of 17 is returned as the dialog's answer; the command stores it made even, as
    // 16.
    FftLpcSettings v = doc->settings.fftLpc;
    v.lpcOrder = 17;
    dialogs.fft = v;
    view.OnOptionsFFTLPC();
    EXPECT_EQ(doc->settings.fftLpc.lpcOrder, 16);
    std::int32_t stored = 0;
    // The stored order is read back from the file at a fixed offset as a 32-bit integer.
    std::memcpy(&stored, test::ReadAll(path).data() + 1164, 4);
    EXPECT_EQ(stored, 16);

    // Display: after the dialog's OK the file takes the display fields and
    // the document is modified.
    doc->SetModifiedFlag(false);
    // The display state captured before the edits is what the view compares against when applying
    // them.
    const std::vector<DisplayChannelState> before = DisplayStateOf(*doc);
    doc->settings.display.timeGridStepMs = 123;
    doc->Channel(0).stripHeight = 70;
    ASSERT_TRUE(view.IsInitialUpdateDone());
    // With heights of 100 channel 1's strip starts at 105: channel 0's 100 plus 5. After channel 0
    // drops to 70 it starts at 75.
    EXPECT_EQ(doc->Channel(1).strip.top, 105);
    view.ApplyDisplayOptions(before);
    // Lets any layout work queued by applying the options run before the strip position is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(doc->Channel(1).strip.top, 75);  // laid out again with the new height
    EXPECT_TRUE(doc->IsModified());
    std::memcpy(&stored, test::ReadAll(path).data() + 1080, 4);
    EXPECT_EQ(stored, 123);

    // Calibration: only OK re-lays out the strips and marks the document.
    doc->SetModifiedFlag(false);
    view.OnOptionsCalibration();
    // The answer was not OK, so the height change made by the callback does not mark the document.
    EXPECT_FALSE(doc->IsModified());
    calibrationOk = true;
    view.OnOptionsCalibration();
    EXPECT_TRUE(doc->IsModified());
    // Accepting calibration lays out the strips again, so the view must also need a redraw.
    EXPECT_TRUE(view.NeedsRedraw());
}

}  // namespace
}  // namespace vocomet
