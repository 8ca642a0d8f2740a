/*
 * Tests the label list window that a document view opens: a CFrameLabelView in the same MDI area
 * whose CFormLabelView holds a GridModel with one row per label of the shown channels (channel,
 * text, time) and a read-only GridTableView over it. The LabelList fixture writes a native file
 * with three labelled channels, opens it in a COrielDoc, and puts it in a CChildFrame. The tests
 * reach the list through the view's menu handler or OpenLabelList. They cover the window placement
 * kept in ApplicationState settings, zooming the main view to a row, header sorting, the
 * LabelListSink hook that label mode reports through, refilling, and closing the list with its
 * document.
 */
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

#include "app/LabelListRows.h"
#include "ui/shell/CChildFrame.h"
#include "ui/shell/CFormLabelView.h"
#include "ui/shell/CFrameLabelView.h"
#include "ui/shell/CLabelEntry.h"
#include "ui/shell/COrielView.h"
#include "ui/widgets/GridTableView.h"
#include "core/ApplicationState.h"
#include "core/COrielDoc.h"
#include "core/NativeReaders.h"
#include "support/NativeFixtureWriter.h"
#include "support/ScriptedPrompts.h"
#include "support/TestPaths.h"
#include "gui/GuiTestSupport.h"

namespace vocomet {
namespace {

// Ignores KeepScreenshot's result; these tests keep the image without checking that it was
// written.
void SaveScreenshot(QWidget& w, const char* name) { test::KeepScreenshot(w, name); }

test::FixtureLabel FixtureLabelAt(const std::string& text, double time) {
    test::FixtureLabel l;
    l.text = text;
    l.time = time;
    return l;
}

// A document window on a native file of three channels of two seconds,
// each with labels.
class LabelList : public ::testing::Test {
protected:
    // Audio and EGG have 20000 samples at 10000 per second and Flow 10000 at 5000, so each channel
    // lasts two seconds.
    void SetUp() override {
        app.tempFolder = test::FreshTempDir();
        test::FixtureFile file;
        file.layout = test::FixtureLayout::KovPcFloat;
        file.channels.push_back(test::RampChannel("Audio", 10000.0, 20000, -1.0f, 1.0f / 10000));
        file.channels.push_back(test::RampChannel("EGG", 10000.0, 20000, 0.5f, -1.0f / 20000));
        file.channels.push_back(test::RampChannel("Flow", 5000.0, 10000, 0.0f, 1.0f / 10000));
        // The vowel time carries many decimals, to show that the grid keeps the double exactly.
        file.channels[0].labels = {FixtureLabelAt("onset", 250.0), FixtureLabelAt("vowel", 1234.56789012345)};
        file.channels[1].labels = {FixtureLabelAt("closure", 700.0)};
        file.channels[2].labels = {FixtureLabelAt("caf\xE9", 1500.0)};
        path = app.tempFolder + "/labels.vcm";
        test::WriteNativeFixture(path, file);

        // The document is opened before CChildFrame takes ownership of it; the child frame is then
        // reparented into the MDI area.
        auto doc = std::make_unique<COrielDoc>(app, prompts);
        RegisterNativeReaders(doc->Formats());
        ASSERT_TRUE(doc->OnOpenDocument(path));
        area.resize(1000, 700);
        area.show();
        child = new CChildFrame(std::move(doc));
        area.addSubWindow(child);
        child->resize(600, 400);
        child->show();
        // Waits until the area is exposed so that geometry checks see real sizes.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
        view = child->GetView();
    }

    COrielDoc& Doc() { return child->GetDocument(); }

    ApplicationState app;
    test::ScriptedPrompts prompts;
    std::string path;
    QMdiArea area;
    CChildFrame* child = nullptr;
    COrielView* view = nullptr;
};

TEST_F(LabelList, OpensOnANativeFileWithTheLabelsOfTheShownChannels) {
    // Hiding EGG drops its closure label from the list, leaving three rows.
    Doc().Channel(1).show = 0;
    EXPECT_EQ(view->hooks.labelList(), nullptr);
    view->OnLabelsViewLabels();  // the menu command
    CFrameLabelView* frame = view->labelListFrame;
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(view->hooks.labelList(), static_cast<LabelListSink*>(frame));
    EXPECT_EQ(frame->mdiArea(), &area);
    // The title joins a "Labels:: " prefix to the document's file name.
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Labels:: labels.vcm"));
    // The first placement, and it is remembered.
    EXPECT_EQ(frame->geometry(), QRect(20, 20, 450, 450));
    // The stored placement is x, y, width and height, in that order.
    EXPECT_EQ(app.settings.placements[kPlacementLabelList], (WindowPlacement{20, 20, 450, 450}));

    GridModel& grid = frame->Form()->Grid();
    ASSERT_EQ(grid.GetRowCount(), 3);
    EXPECT_EQ(grid.GetCellText(0, 0), "Audio");
    EXPECT_EQ(grid.GetCellText(0, 1), "onset");
    EXPECT_EQ(std::get<double>(grid.GetCell(1, 2)), 1234.56789012345);
    EXPECT_EQ(grid.GetCellText(2, 0), "Flow");
    // The single-byte label text appears in UTF-8 form in the grid.
    EXPECT_EQ(grid.GetCellText(2, 1), "caf\xC3\xA9");
    // The table shows the rows, read-only.
    GridTableView* table = frame->Form()->Table();
    EXPECT_EQ(table->model()->rowCount(), 3);
    EXPECT_EQ(table->model()->index(2, 1).data().toString(), QString::fromUtf8("caf\xC3\xA9"));
    EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    // The table reaches further down than the Zoom button, so the rows are not hidden behind the
    // form's controls.
    EXPECT_GT(table->geometry().bottom(), frame->Form()->ZoomButton()->geometry().bottom());
    SaveScreenshot(*frame, "label-list.png");

    // Opening again brings the same window forward.
    area.setActiveSubWindow(child);
    // OpenLabelList returns the existing frame and makes it the active window instead of adding a
    // second list.
    EXPECT_EQ(OpenLabelList(*view), frame);
    EXPECT_EQ(area.activeSubWindow(), frame);
    int lists = 0;
    for (QMdiSubWindow* w : area.subWindowList())
        lists += qobject_cast<CFrameLabelView*>(w) != nullptr;
    EXPECT_EQ(lists, 1);

    // A moved list remembers where it went.
    frame->move(40, 60);
    // Moving the frame updates the stored placement at once, not only when it closes.
    EXPECT_EQ(app.settings.placements[kPlacementLabelList][0], 40);
    EXPECT_EQ(app.settings.placements[kPlacementLabelList][1], 60);

    // Closing it clears the view's link; the next open uses the stored placement.
    frame->close();
    // close() defers deletion; flushing DeferredDelete runs the frame's destruction, which clears
    // the view's pointer and hook.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view->labelListFrame, nullptr);
    EXPECT_EQ(view->hooks.labelList(), nullptr);
    CFrameLabelView* again = OpenLabelList(*view);
    EXPECT_EQ(again->geometry().topLeft(), QPoint(40, 60));

    // Load Configuration puts the open list where the settings say.
    app.settings.placements[kPlacementLabelList] = {100, 110, 300, 200};
    // ApplyWindowPlacements moves the list that is already open to the placement in the settings.
    view->ApplyWindowPlacements();
    EXPECT_EQ(again->geometry(), QRect(100, 110, 300, 200));
}

TEST_F(LabelList, ZoomScrollsTheMainViewToTheSelectedRow) {
    CFrameLabelView* frame = OpenLabelList(*view);
    CFormLabelView* form = frame->Form();
    // A 200 ms zoom window centred on a label at 700 gives 600 to 800.
    Doc().settings.zoomDuration = 200.0;

    // No row selected: the message, and the view stays where it was.
    const double start = Doc().Channel(0).shownStartTime;
    const double end = Doc().Channel(0).shownEndTime;
    QTest::mouseClick(form->ZoomButton(), Qt::LeftButton);
    EXPECT_EQ(prompts.LastMessage(), "Select a row the label view and then zoom to the label.");
    EXPECT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(Doc().Channel(0).shownStartTime, start);
    EXPECT_EQ(Doc().Channel(0).shownEndTime, end);

    // The "closure" row, picked with the mouse.
    GridTableView* table = form->Table();
    // Row 2 is the closure label because rows follow channel order: Audio's two labels, then EGG's
    // one.
    const QRect cell = table->visualRect(table->model()->index(2, 1));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(form->Grid().NextSelected(-1), 2);
    QTest::mouseClick(form->ZoomButton(), Qt::LeftButton);
    EXPECT_EQ(prompts.messages.size(), 1u);
    // The zoom applies to every channel, not only to EGG, which the label belongs to.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(Doc().Channel(i).shownStartTime, 600.0, 0.5);
        EXPECT_NEAR(Doc().Channel(i).shownEndTime, 800.0, 0.5);
    }
}

TEST_F(LabelList, HeaderClickSortsAndTheViewsChangesReachTheRows) {
    CFrameLabelView* frame = OpenLabelList(*view);
    CFormLabelView* form = frame->Form();
    GridModel& grid = form->Grid();
    QHeaderView* header = form->Table()->horizontalHeader();

    // A click on the time column's header sorts by time ascending, and a second click reverses the
    // order.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(2) + 5, header->height() / 2));
    // Ascending: onset at 250 comes first, then closure at 700.
    EXPECT_EQ(std::get<double>(grid.GetCell(0, 2)), 250.0);
    EXPECT_EQ(std::get<double>(grid.GetCell(1, 2)), 700.0);
    EXPECT_EQ(grid.GetSelectedCount(), 0);  // the header click selects nothing
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(2) + 5, header->height() / 2));
    // Descending: the label at 1500 leads.
    EXPECT_EQ(std::get<double>(grid.GetCell(0, 2)), 1500.0);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);

    // What label mode reports, through the view's hook.
    LabelListSink* sink = view->hooks.labelList();
    ASSERT_EQ(sink, static_cast<LabelListSink*>(frame));
    LABEL added;
    added.SetText("new");
    added.time = 10.0;
    sink->AddLabel("EGG", added);
    EXPECT_EQ(grid.GetCellText(grid.GetRowCount() - 1, 1), "new");
    LABEL moved = added;
    moved.time = 20.0;
    // ModifyLabel is given the old label, the new one and the channel name, and rewrites that
    // row's time.
    sink->ModifyLabel(added, moved, "EGG");
    EXPECT_EQ(std::get<double>(grid.GetCell(grid.GetRowCount() - 1, 2)), 20.0);
    sink->DeleteLabel(moved, "EGG");
    // Deleting brings the count back to the four fixture labels.
    EXPECT_EQ(grid.GetRowCount(), 4);

    // A refill after edits mirrors the channels again, in their order.
    Doc().Channel(0).RemoveAllLabels();
    // After Audio's labels are removed, the refill rebuilds the rows in channel order and drops
    // the sort indicator.
    frame->RefreshLabels();
    ASSERT_EQ(grid.GetRowCount(), 2);
    EXPECT_EQ(grid.GetCellText(0, 1), "closure");
    EXPECT_FALSE(header->isSortIndicatorShown());
}

TEST_F(LabelList, ClosingTheDocumentsWindowClosesItsList) {
    QPointer<CFrameLabelView> frame = OpenLabelList(*view);
    // The modified flag is cleared so that closing the document window asks nothing.
    Doc().SetModifiedFlag(false);
    child->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Flushed twice, so that deletions posted while the first flush runs are carried out too.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.isNull());
    EXPECT_TRUE(area.subWindowList().isEmpty());
}

TEST(LabelEntryLook, Screenshot) {
    LABEL label;
    label.SetText("vowel onset");
    label.anchoring = LABEL::kAnchorCentre;
    // Centre anchoring checks the centre radio; the screenshot records the dialog's layout.
    CLabelEntry d(label);
    d.show();
    SaveScreenshot(d, "label-entry.png");
    EXPECT_TRUE(d.CenterRadio()->isChecked());
}

}  // namespace
}  // namespace vocomet
