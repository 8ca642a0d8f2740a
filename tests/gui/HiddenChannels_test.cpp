// Hiding and showing channels through Options > Display as a user does it:
// what marks the recording changed, what closing it then asks and writes,
// and the label list that follows.

#include <QApplication>
#include <QMdiArea>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/shell/CChildFrame.h"
#include "ui/shell/CDialogOptionDisplay.h"
#include "ui/shell/CFormLabelView.h"
#include "ui/shell/CFrameLabelView.h"
#include "ui/shell/COrielView.h"
#include "ui/widgets/GridTableView.h"
#include "core/ApplicationState.h"
#include "core/COrielDoc.h"
#include "support/NativeFixtureWriter.h"
#include "support/ScriptedPrompts.h"
#include "support/TestPaths.h"

namespace vocomet {
namespace {

using platform::Answer;

test::FixtureLabel LabelAt(const std::string& text, double time) {
    test::FixtureLabel l;
    l.text = text;
    l.time = time;
    return l;
}

// A document window on a native file of three channels of one second at
// 8 kHz, "Audio", "Flow" and "EGG", the first and the last with labels.
class HiddenChannels : public ::testing::Test {
protected:
    void SetUp() override {
        app.tempFolder = test::FreshTempDir();
        test::FixtureFile file;
        file.layout = test::FixtureLayout::KovPcFloat24;
        file.channels.push_back(test::RampChannel("Audio", 8000.0, 8000, -0.5f, 0.0001f));
        file.channels.push_back(test::RampChannel("Flow", 8000.0, 8000, 0.0f, 0.00005f));
        file.channels.push_back(test::RampChannel("EGG", 8000.0, 8000, 0.5f, -0.0001f));
        file.channels[0].labels = {LabelAt("onset", 100.0)};
        file.channels[2].labels = {LabelAt("closed", 200.0), LabelAt("open", 800.0)};
        path = app.tempFolder + "/A4.vcm";
        test::WriteNativeFixture(path, file);
        bytes = test::ReadAll(path);

        auto doc = std::make_unique<COrielDoc>(app, prompts);
        ASSERT_TRUE(doc->OnOpenDocument(path));
        area.resize(1000, 700);
        area.show();
        child = new CChildFrame(std::move(doc));
        area.addSubWindow(child);
        child->resize(700, 500);
        child->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
        view = child->GetView();
    }

    COrielDoc& Doc() { return child->GetDocument(); }

    // Options > Display, `edit` applied to its table, then OK. False when
    // the dialog did not come (it is then closed).
    bool DisplayDialog(const std::function<void(CDialogOptionDisplay&)>& edit) {
        bool answered = false;
        QTimer poll;
        poll.setInterval(10);
        int tries = 0;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* dialog = qobject_cast<CDialogOptionDisplay*>(modal)) {
                poll.stop();
                edit(*dialog);
                answered = true;
                dialog->accept();
            } else if (++tries > 300 && modal) {
                poll.stop();
                modal->close();
            }
        });
        poll.start();
        view->OnOptionsDisplay();
        return answered;
    }

    bool SetShow(int channel, const char* flag) {
        return DisplayDialog([&](CDialogOptionDisplay& d) { d.Grid().SetCellByUser(channel, 1, flag); });
    }

    // Cuts the stretch from `first` to `end` samples out of every channel.
    void Cut(double first, double end) {
        for (int c = 0; c < Doc().GetChannelCount(); ++c) {
            CChannels& ch = Doc().Channel(c);
            ch.selStartSample = first;
            ch.selEndSample = end;
            ch.selStartTime = first * 1000.0 / ch.rate;
            ch.selEndTime = end * 1000.0 / ch.rate;
            ch.selLengthSamples = end - first;
            ch.selLengthTime = ch.selEndTime - ch.selStartTime;
        }
        Doc().selectionPresent = 1;
        view->OnEditCut();
    }

    // The channel's samples as the document holds them.
    std::vector<float> SamplesOf(int channel) {
        const CChannels& ch = Doc().Channel(channel);
        return std::vector<float>(ch.samples.data(), ch.samples.data() + static_cast<std::size_t>(ch.sampleCount));
    }

    // Closes the window as File > Close does; true when it went.
    bool Close() { return child->close(); }

    ApplicationState app;
    test::ScriptedPrompts prompts;
    std::string path;
    std::string bytes;  // the file as written
    QMdiArea area;
    CChildFrame* child = nullptr;
    COrielView* view = nullptr;
};

// Only what the recording's file holds makes the dialog an edit.
TEST_F(HiddenChannels, OnlyChangesOfTheRecordingMarkItModified) {
    const struct {
        const char* name;
        int column;  // -1: nothing changed
        const char* value;
        bool modifies;
    } cases[] = {
        {"OK alone", -1, "", false},    {"hide", 1, "0", false},        {"intensity curve", 4, "1", false},
        {"rename", 0, "Larynx", true},  {"strip height", 2, "60", true}, {"reference line", 3, "0", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Doc().SetModifiedFlag(false);
        ASSERT_TRUE(DisplayDialog([&](CDialogOptionDisplay& d) {
            if (c.column >= 0)
                d.Grid().SetCellByUser(2, c.column, c.value);
        }));
        EXPECT_EQ(Doc().IsModified(), c.modifies);
        SetShow(2, "1");
    }
    EXPECT_TRUE(prompts.messages.empty()) << prompts.LastMessage();
}

TEST_F(HiddenChannels, HidingAChannelAsksNothingAtCloseAndLeavesTheFileAlone) {
    ASSERT_TRUE(SetShow(2, "0"));
    EXPECT_EQ(Doc().Channel(2).show, 0);
    EXPECT_FALSE(Doc().IsModified());
    EXPECT_TRUE(Close());
    EXPECT_TRUE(prompts.messages.empty()) << prompts.LastMessage();
    EXPECT_TRUE(test::ReadAll(path) == bytes);
}

// Close -> Yes after an edit: the save names the hidden channel; Cancel
// keeps the window open and the file as it was, OK writes the shown ones.
TEST_F(HiddenChannels, ClosingAfterAnEditNamesTheHiddenChannelBeforeTheSave) {
    ASSERT_TRUE(SetShow(2, "0"));
    Cut(1000, 2000);
    ASSERT_TRUE(Doc().IsModified());
    const std::vector<float> audio = SamplesOf(0);
    const std::vector<float> flow = SamplesOf(1);
    ASSERT_EQ(audio.size(), 7000u);

    const std::vector<std::string> asked = {
        "Save Changes to ' A4.vcm ' before closing ?",
        "Channel 3 (EGG) is hidden and will not be written\n\n\"A4.vcm\" will hold only the shown channels."};
    prompts.answers = {Answer::Yes, Answer::Cancel};
    EXPECT_FALSE(Close());
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(prompts.messages[0].text, asked[0]);
    EXPECT_EQ(prompts.messages[1].text, asked[1]);
    EXPECT_TRUE(test::ReadAll(path) == bytes);
    EXPECT_TRUE(Doc().IsModified());

    prompts.messages.clear();
    prompts.answers = {Answer::Yes, Answer::Ok};
    EXPECT_TRUE(Close());
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(prompts.messages[1].text, asked[1]);
    COrielDoc back(app, prompts);
    ASSERT_TRUE(back.OnOpenDocument(path));
    ASSERT_EQ(back.GetChannelCount(), 2);
    EXPECT_EQ(back.Channel(0).name, "Audio");
    EXPECT_EQ(back.Channel(1).name, "Flow");
    for (std::size_t k = 0; k < audio.size(); ++k) {
        ASSERT_EQ(back.Channel(0).samples[k], audio[k]) << k;
        ASSERT_EQ(back.Channel(1).samples[k], flow[k]) << k;
    }
}

TEST_F(HiddenChannels, TheLabelListHoldsTheLabelsOfTheShownChannels) {
    view->OnLabelsViewLabels();
    CFrameLabelView* list = view->labelListFrame;
    ASSERT_NE(list, nullptr);
    const QAbstractItemModel* rows = list->Form()->Table()->model();
    const auto listed = [&] {
        std::vector<std::string> out;
        for (int r = 0; r < rows->rowCount(); ++r)
            out.push_back(rows->index(r, 0).data().toString().toStdString() + " " +
                          rows->index(r, 1).data().toString().toStdString());
        return out;
    };
    using Rows = std::vector<std::string>;
    ASSERT_EQ(listed(), (Rows{"Audio onset", "EGG closed", "EGG open"}));

    ASSERT_TRUE(SetShow(2, "0"));
    EXPECT_EQ(listed(), (Rows{"Audio onset"}));
    // A cut while EGG is hidden fills the list again; showing EGG brings
    // its labels back.
    Cut(4000, 5000);
    ASSERT_TRUE(SetShow(2, "1"));
    EXPECT_EQ(listed(), (Rows{"Audio onset", "EGG closed", "EGG open"}));
    EXPECT_TRUE(prompts.messages.empty()) << prompts.LastMessage();
}

}  // namespace
}  // namespace vocomet
