/*
 * Tests the generic-file, channel-select and file-channel-select dialogs, first on their own and
 * then through a document whose hooks open them. ScriptedPrompts records every message, beep and
 * save request, and answers save prompts from its queued paths. Answering turns a callback into a
 * DocumentDialogRunner, and ScopedDocumentDialogRunner puts that runner in place for the
 * document's dialogs while it lives. The tests that need sox build their audio files with it and
 * are skipped when it is missing.
 */
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "core/COrielDoc.h"
#include "ui/documents/CDialogChannelSelect.h"
#include "ui/documents/CDialogFileChannelSelect.h"
#include "ui/documents/CDialogGenericFileSelection.h"
#include "ui/documents/DocumentDialogs.h"
#include "support/DocumentFixture.h"
#include "support/ScriptedPrompts.h"
#include "support/TestPaths.h"

namespace vocomet {
namespace {

// A runner that answers each dialog the document shows as a user would:
// shown, then answered; a dialog of another kind fails the test.
template <typename Dialog>
DocumentDialogRunner Answering(std::function<void(Dialog&)> answer) {
    // The lambda keeps its own copy of the callback. qobject_cast returns null when the document
    // shows a dialog of another class.
    return [answer](QDialog& d) {
        auto* typed = qobject_cast<Dialog*>(&d);
        if (!typed) {
            ADD_FAILURE() << "unexpected dialog " << d.windowTitle().toStdString();
            // Returning Rejected makes the document take a wrong dialog as a cancel, so the test
            // fails and carries on instead of reading answers from the wrong widgets.
            return static_cast<int>(QDialog::Rejected);
        }
        // The dialog is shown before the callback runs so that focus and enabled states behave as
        // they do on screen. result() then gives back whatever the callback's accept(), reject()
        // or button click set.
        typed->show();
        answer(*typed);
        typed->hide();
        return typed->result();
    };
}

void SaveGrab(QWidget& w, const char* name) {
    // adjustSize lays the widget out at its preferred size before grab() paints it into a pixmap.
    // The file type follows from the .png name.
    w.adjustSize();
    // Kept in the test's folder, to look at.
    w.grab().save(QString::fromStdString(test::FreshTempDir() + "/" + name));
}

// ---- the generic-file dialog --------------------------------------------------------------

TEST(GenericFileDialog, ShowsTheAnswersAndKeepsEachPairExclusive) {
    test::ScriptedPrompts prompts;
    CDialogGenericFileSelection d(prompts);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Generic File Selection"));
    // Default answers appear as header 0, rate 10000, integer binary, 16 bit and high byte first.
    d.SetAnswers(GenericFileAnswers{});
    SaveGrab(d, "generic_file_dialog.png");
    EXPECT_EQ(d.HeaderEdit()->text(), QStringLiteral("0"));
    EXPECT_EQ(d.RateEdit()->text(), QStringLiteral("10000"));
    EXPECT_TRUE(d.BinaryButton()->isChecked());
    EXPECT_TRUE(d.SixteenBitButton()->isChecked());
    EXPECT_TRUE(d.HighByteFirstButton()->isChecked());
    EXPECT_TRUE(d.LowByteFirstButton()->isEnabled());
    EXPECT_EQ(d.BinaryButton()->text(), QStringLiteral("Interger binary"));
    EXPECT_EQ(d.YesButton()->text(), QStringLiteral("Yes"));

    // "8 bit" greys out the byte order; "16 bit" brings it back.
    d.EightBitButton()->click();
    // The bit-size buttons form an exclusive pair, so clicking "8 bit" unchecks "16 bit" and also
    // disables both byte-order buttons.
    EXPECT_FALSE(d.SixteenBitButton()->isChecked());
    EXPECT_FALSE(d.LowByteFirstButton()->isEnabled());
    EXPECT_FALSE(d.HighByteFirstButton()->isEnabled());
    d.SixteenBitButton()->click();
    EXPECT_TRUE(d.HighByteFirstButton()->isEnabled());
    d.LowByteFirstButton()->click();
    d.AsciiButton()->click();
    EXPECT_FALSE(d.BinaryButton()->isChecked());
    EXPECT_TRUE(d.SixteenBitButton()->isChecked());  // the other pairs are untouched

    // The spaces around 44 show that the header field is trimmed before it is read as an integer.
    d.HeaderEdit()->setText(QStringLiteral(" 44 "));
    d.RateEdit()->setText(QStringLiteral("22050"));
    // Valid fields let accept() close the dialog with Accepted and no message.
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(prompts.messages.empty());
    const GenericFileAnswers& a = d.Answers();
    EXPECT_EQ(a.headerBytes, 44);
    EXPECT_EQ(a.sampleRate, 22050);
    // Each pair of buttons is stored as 0 or 1, with 1 meaning the first choice: binary, 16 bit,
    // high byte first.
    EXPECT_EQ(a.integerBinary, 0);
    EXPECT_EQ(a.sixteenBit, 1);
    EXPECT_EQ(a.highByteFirst, 0);

    // Answers given in are shown as given.
    GenericFileAnswers eight;
    // Setting all three to 0 checks the second button of each pair. The byte order stays checked
    // but is disabled, because 8 bit is chosen.
    eight.sixteenBit = 0;
    eight.integerBinary = 0;
    eight.highByteFirst = 0;
    d.SetAnswers(eight);
    EXPECT_TRUE(d.EightBitButton()->isChecked());
    EXPECT_TRUE(d.AsciiButton()->isChecked());
    EXPECT_TRUE(d.LowByteFirstButton()->isChecked());
    EXPECT_FALSE(d.LowByteFirstButton()->isEnabled());
}

TEST(GenericFileDialog, RefusesValuesNoFileCanHave) {
    // Each case gives the two typed texts, the one refusal message expected, and whether focus
    // goes back to the header field (true) or to the rate field.
    const struct {
        const char* header;
        const char* rate;
        const char* message;
        bool headerFocused;
    } cases[] = {
        {"-1", "10000", "The header size must be 0 bytes or more.", true},
        {"0", "0", "The sample rate must be more than 0 Hz.", false},
        {"0", "-44100", "The sample rate must be more than 0 Hz.", false},
        {"12b", "10000", "Please enter an integer.", true},
        {"", "10000", "Please enter an integer.", true},
        {"0", "8000.5", "Please enter an integer.", false},
        {"0", "99999999999", "Please enter an integer.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.header) + " / " + c.rate);
        test::ScriptedPrompts prompts;
        CDialogGenericFileSelection d(prompts);
        // The window has to be active for hasFocus() to report the focused field after a refusal.
        d.show();
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        d.HeaderEdit()->setText(QString::fromLatin1(c.header));
        d.RateEdit()->setText(QString::fromLatin1(c.rate));
        d.accept();
        // A refused accept() leaves the dialog open. For example, "99999999999" does not fit an
        // int, so it is refused as "Please enter an integer." and not as a rate.
        EXPECT_TRUE(d.isVisible());  // still open
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_EQ(prompts.LastMessage(), c.message);
        // Each refusal gives exactly one message and one beep.
        EXPECT_EQ(prompts.beeps, 1);
        EXPECT_EQ(d.HeaderEdit()->hasFocus(), c.headerFocused);
        // Closes this case's dialog before the loop makes the next one.
        d.reject();
    }
}

// ---- the channel selection dialogs --------------------------------------------------------

QStringList Items(QComboBox* list) {
    // Collects the combo box's entries in list order.
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    return items;
}

TEST(ChannelSelectDialog, ListsTheDocumentsChannelsAndReturnsTheChosenOne) {
    CDialogChannelSelect d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Data Channel Select"));
    // Each name gets a "(Cha n) " prefix with n counted from 1. The second argument is the index
    // preselected.
    d.SetChannels({"Mic", "EGG", "Flow"}, 0);
    SaveGrab(d, "channel_select_dialog.png");
    EXPECT_EQ(Items(d.List()), (QStringList{"(Cha 1) Mic", "(Cha 2) EGG", "(Cha 3) Flow"}));
    EXPECT_EQ(d.List()->currentIndex(), 0);
    EXPECT_EQ(d.Selection(), 0);
    d.List()->setCurrentIndex(2);
    EXPECT_EQ(d.Selection(), 2);
    EXPECT_EQ(d.SelectedText(), QStringLiteral("(Cha 3) Flow"));

    // The preselection is clamped to the list; names are Windows-1252 text.
    d.SetChannels({"Mic", "D\xE9\x62it"}, 7);
    // The preselection of 7 is clamped to the last index, 1. The byte E9 in the name comes out as
    // é.
    EXPECT_EQ(d.Selection(), 1);
    EXPECT_EQ(d.SelectedText(), QStringLiteral("(Cha 2) D\u00E9bit"));
    std::vector<std::string> twenty(20, "c");
    d.SetChannels(twenty, -4);
    EXPECT_EQ(d.List()->count(), 20);
    // A negative preselection is clamped to 0, and all 20 entries are listed.
    EXPECT_EQ(d.Selection(), 0);
}

TEST(FileChannelSelectDialog, ListsEveryChannelOfTheFile) {
    CDialogFileChannelSelect d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Select channels"));
    // Entries read "Channel #n" counted from 1. Without a second argument the first entry is
    // selected.
    d.SetChannelCount(4);
    SaveGrab(d, "file_channel_select_dialog.png");
    EXPECT_EQ(Items(d.List()), (QStringList{"Channel #1", "Channel #2", "Channel #3", "Channel #4"}));
    EXPECT_EQ(d.Selection(), 0);
    d.SetChannelCount(14, 20);
    EXPECT_EQ(d.List()->count(), 14);
    EXPECT_EQ(d.List()->itemText(13), QStringLiteral("Channel #14"));
    // The requested preselection of 20 is clamped to the last of the 14 entries, index 13.
    EXPECT_EQ(d.Selection(), 13);
    d.List()->setCurrentIndex(11);
    EXPECT_EQ(d.Selection(), 11);
}

// ---- the dialogs behind a document --------------------------------------------------------

class DocumentDialogsTest : public test::DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        // Routes the fixture document's hooks to the real dialogs, with this test's prompts for
        // their messages.
        InstallDocumentDialogs(doc->Hooks(), prompts, nullptr);
    }
};

TEST_F(DocumentDialogsTest, ExportsTheSecondChannelOfAStereoFileChosenInTheDialog) {
    if (!test::HaveTool("sox"))
        GTEST_SKIP() << "sox is not installed";
    const std::string source = PathIn("stereo.wav");
    // Makes a 50 ms, 16 kHz, 16-bit stereo file whose channels differ: a 300 Hz sine in the first
    // and a 120 Hz sawtooth in the second.
    ASSERT_EQ(test::RunCommand("sox -V1 -n -r 16000 -c 2 -b 16 '" + source +
                               "' synth 0.05 sine 300 sawtooth 120 vol 0.7"),
              0);
    ASSERT_TRUE(doc->OnOpenDocument(source));
    ASSERT_EQ(doc->GetChannelCount(), 2);

    // Records how many entries the dialog listed, which shows that both channels were offered.
    int shownCount = 0;
    const ScopedDocumentDialogRunner answer1(Answering<CDialogChannelSelect>([&shownCount](CDialogChannelSelect& d) {
        shownCount = d.List()->count();
        d.List()->setCurrentIndex(1);
        d.accept();
    }));
    const std::string out = PathIn("second.wav");
    // The path the scripted save prompt answers with.
    prompts.paths.push_back(out);
    doc->OnFileExportChannelAsWave();
    EXPECT_EQ(shownCount, 2);
    ASSERT_EQ(prompts.saveRequests.size(), 1u);
    // The default name carries the chosen channel's name.
    EXPECT_EQ(prompts.saveRequests[0].initialPath, "Export_stereo_" + doc->Channel(1).name);

    test::ScriptedPrompts otherPrompts;
    // A second document with its own prompts reads the exported file back. Being mono, it has a
    // single channel.
    COrielDoc back(app, otherPrompts);
    ASSERT_TRUE(back.OnOpenDocument(out));
    ASSERT_EQ(back.GetChannelCount(), 1);
    const CChannels& written = back.Channel(0);
    const CChannels& second = doc->Channel(1);
    ASSERT_EQ(written.sampleCount, second.sampleCount);
    ASSERT_GT(written.sampleCount, 0.0);
    // The sample count is a double, so it is cast for the loop. Every sample must match exactly.
    for (int k = 0; k < static_cast<int>(second.sampleCount); ++k) {
        float a = 0, b = 0;
        ASSERT_TRUE(written.ReadSample(k, a));
        ASSERT_TRUE(second.ReadSample(k, b));
        ASSERT_EQ(a, b) << "sample " << k;
    }
    // The first channel differs: it really is the second one.
    float first = 0, w = 0;
    ASSERT_TRUE(doc->Channel(0).ReadSample(10, first));
    ASSERT_TRUE(written.ReadSample(10, w));
    EXPECT_NE(first, w);

    // Cancel ends the export without asking for a file.
    const ScopedDocumentDialogRunner answer2(
        Answering<CDialogChannelSelect>([](CDialogChannelSelect& d) { d.reject(); }));
    // answer1 is still alive here, so the test relies on the newest scoped runner, the cancelling
    // one, being the one that answers.
    doc->OnFileExportChannelAsWave();
    // Still one request: cancelling the dialog skipped the save prompt.
    EXPECT_EQ(prompts.saveRequests.size(), 1u);
}

TEST_F(DocumentDialogsTest, TheFileChannelDialogPicksTheAiffChannelToRead) {
    if (!test::HaveTool("sox"))
        GTEST_SKIP() << "sox is not installed";
    const std::string path = PathIn("four.aiff");
    // Four channels of sines at 8000 Hz for 20 ms, which gives 160 frames.
    ASSERT_EQ(test::RunCommand("sox -V1 -n -r 8000 -c 4 -b 16 '" + path +
                               "' synth 0.02 sine 300 sine 500 sine 700 sine 900"),
              0);
    // The same file, channel by channel, as sox reads it.
    int shownCount = 0;
    const ScopedDocumentDialogRunner answer3(
        Answering<CDialogFileChannelSelect>([&shownCount](CDialogFileChannelSelect& d) {
            shownCount = d.List()->count();
            // Index 2 is the third channel, the same one sox's "remix 3" extracts below as raw
            // 32-bit floats.
            d.List()->setCurrentIndex(2);
            d.accept();
        }));
    ASSERT_TRUE(doc->OnOpenDocument(path));
    EXPECT_EQ(shownCount, 4);
    const std::string third = PathIn("third.f32");
    ASSERT_EQ(test::RunCommand("sox -V1 '" + path + "' -t f32 '" + third + "' remix 3"), 0);
    const std::string bytes = test::ReadAll(third);
    // Raw f32 holds 4 bytes per sample, so 160 samples make 640 bytes.
    ASSERT_EQ(doc->Channel(0).sampleCount, static_cast<double>(bytes.size() / 4));
    for (std::size_t k = 0; k < bytes.size() / 4; ++k) {
        float v = 0;
        // memcpy reads each float out of the string's bytes without an unaligned float access.
        std::memcpy(&v, bytes.data() + 4 * k, 4);
        ASSERT_EQ(doc->Channel(0).samples[k], v) << "sample " << k;
    }

    // Cancel ends the open.
    const ScopedDocumentDialogRunner answer4(
        Answering<CDialogFileChannelSelect>([](CDialogFileChannelSelect& d) { d.reject(); }));
    test::ScriptedPrompts otherPrompts;
    COrielDoc other(app, otherPrompts);
    // A fresh document needs its own dialog hooks for the cancelling runner to be reached through
    // it.
    InstallDocumentDialogs(other.Hooks(), otherPrompts, nullptr);
    EXPECT_FALSE(other.OnOpenDocument(path));
    // A cancelled open fails without any message.
    EXPECT_TRUE(otherPrompts.messages.empty());
}

TEST_F(DocumentDialogsTest, AnUnknownFileIsReadAsTheGenericDialogSays) {
    const std::string path = PathIn("numbers.txt");
    // Three lines, the last with no line ending. All three must still be read as samples.
    test::WriteAll(path, "100\r\n-200\r\n300");
    const ScopedDocumentDialogRunner answer5(Answering<CDialogGenericFileSelection>([](CDialogGenericFileSelection& d) {
        d.AsciiButton()->click();
        d.RateEdit()->setText(QStringLiteral("500"));
        // The Yes button accepts the dialog as OK would.
        d.YesButton()->click();
    }));
    ASSERT_TRUE(doc->OnOpenDocument(path));
    EXPECT_EQ(doc->GetFileTypeCode(), kFileTypeAscii);
    EXPECT_EQ(doc->settings.genericAnswers.sampleRate, 500);
    EXPECT_EQ(doc->Channel(0).rate, 500.0);
    ASSERT_EQ(doc->Channel(0).sampleCount, 3.0);
    // ASCII values are read as 16-bit integers and divided by 32768, so 300 becomes about 0.00916.
    EXPECT_EQ(doc->Channel(0).samples[2], 300.0f / 32768.0f);

    const ScopedDocumentDialogRunner answer6(
        Answering<CDialogGenericFileSelection>([](CDialogGenericFileSelection& d) { d.reject(); }));
    // Cancelling makes the open fail and leaves the document's earlier channel as it was.
    EXPECT_FALSE(doc->OnOpenDocument(path));
    EXPECT_EQ(doc->Channel(0).rate, 500.0);  // the document is as it was
}

}  // namespace
}  // namespace vocomet
