// What the two device record forms share: they hold Record back while they
// exist, and only then (a form that fails while it is being made leaves
// Record free); their zoom arrows do what the captions beside them say.

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <new>
#include <utility>
#include <vector>

#include "acquisition/AcquisitionState.h"
#include "acquisition/CUSBThread.h"
#include "gui/FailingAllocation.h"
#include "gui/GuiTestSupport.h"
#include "ui/acquisition/CFormRecordRendal.h"
#include "ui/acquisition/CFormRecordScope.h"
#include "ui/acquisition/CFormRecordScopeFrame.h"
#include "core/ApplicationState.h"
#include "core/COrielDoc.h"
#include "platform/usb/SimulatedRendal.h"
#include "support/ScriptedPrompts.h"
#include "support/SettingsFile.h"
#include "support/TestPaths.h"

namespace vocomet {
namespace {

TEST(RecordForms, AFormThatCannotBeMadeLeavesRecordFree) {
    if (!test::AllocationFailuresAvailable())
        GTEST_SKIP() << "the sanitizer's runtime owns operator new";
    ApplicationState app;
    app.tempFolder = test::FreshTempDir();
    test::ScriptedPrompts prompts;
    COrielDoc doc(app, prompts);
    const AcquisitionState& acquisition = app.acquisition;
    const std::pair<const char*, std::function<void()>> forms[] = {
        {"audio box",
         [&] {
             CFormRecordScope form(doc, nullptr, nullptr);
             EXPECT_TRUE(acquisition.RecordingBusy());
         }},
        {"sixteen channels",
         [&] {
             CFormRecordRendal form(doc, prompts);
             EXPECT_TRUE(acquisition.RecordingBusy());
         }},
    };
    for (const auto& [name, make] : forms) {
        SCOPED_TRACE(name);
        make();
        EXPECT_EQ(acquisition.recordFormsOpen, 0);
        // Out of memory once the form holds Record back.
        test::FailAllocationOnceAbove(acquisition.recordFormsOpen);
        EXPECT_THROW(make(), std::bad_alloc);
        test::DisarmAllocationFailure();
        EXPECT_EQ(acquisition.recordFormsOpen, 0);
        EXPECT_FALSE(acquisition.RecordingBusy());
    }
}

// The zoom arrow a user takes for the one beside a caption: on the
// caption's row, the nearest to it (in the form's coordinates).
QToolButton* ArrowBeside(QWidget& form, const QString& caption) {
    const auto rectIn = [&form](const QWidget* w) { return QRect(w->mapTo(&form, QPoint(0, 0)), w->size()); };
    const QLabel* label = nullptr;
    for (const QLabel* l : form.findChildren<QLabel*>())
        if (l->isVisible() && l->text() == caption)
            label = l;
    if (!label)
        return nullptr;
    const QRect c = rectIn(label);
    QToolButton* nearest = nullptr;
    int nearestGap = INT_MAX;
    for (QToolButton* b : form.findChildren<QToolButton*>()) {
        const QRect r = rectIn(b);
        if (!b->isVisible() || r.bottom() < c.top() || r.top() > c.bottom())
            continue;
        const int gap = r.left() > c.right() ? r.left() - c.right() : c.left() - r.right();
        if (gap >= 0 && gap < nearestGap) {
            nearest = b;
            nearestGap = gap;
        }
    }
    return nearest;
}

// Pixels one block takes across a scrolling pane the zoom has just cleared:
// drawn blocks lie side by side from the pane's right edge, so the trace on
// the pane's row `y` (form coordinates, between the pane's left and right
// edges, which are frame lines) starts blocks x width from the right.
double PixelsPerBlock(QWidget& form, int left, int right, int y, int blocks) {
    const QImage shown = form.grab().toImage();
    int x = left + 1;
    while (x < right && shown.pixelColor(x, y) == QColor(Qt::white))
        ++x;
    return static_cast<double>(right - x + 1) / blocks;
}

void Shoot(QWidget& w, const QString& name) { test::KeepScreenshot(w, name.toLatin1().constData()); }

// In both record forms the arrow beside "In" zooms in (fewer blocks across
// the pane, each drawn wider) and the arrow beside "Out" zooms out.
TEST(RecordForms, TheArrowBesideInZoomsInAndTheOneBesideOutZoomsOut) {
    ApplicationState app;
    app.tempFolder = test::FreshTempDir();
    test::ScriptedPrompts prompts;
    QMainWindow mainWindow;
    auto* area = new QMdiArea;
    mainWindow.setCentralWidget(area);
    mainWindow.resize(1100, 700);
    mainWindow.show();

    // What a click shows: the pane's width in pixels, and the pixels each
    // block takes in it once a few blocks are drawn after the click.
    struct Form {
        const char* name;
        QWidget* widget;
        int paneWidth;
        std::function<double()> clickedAndDrawn;
    };
    const auto check = [&](Form form) {
        SCOPED_TRACE(form.name);
        QToolButton* in = ArrowBeside(*form.widget, QStringLiteral("In"));
        QToolButton* out = ArrowBeside(*form.widget, QStringLiteral("Out"));
        ASSERT_NE(in, nullptr);
        ASSERT_NE(out, nullptr);
        ASSERT_NE(in, out);
        // 64 blocks across at first: In halves them, Out doubles them.
        const struct {
            QToolButton* arrow;
            int blocksAcross;
            const char* shot;
        } clicks[] = {{in, 32, "in"}, {out, 64, nullptr}, {out, 128, "out"}};
        for (const auto& c : clicks) {
            c.arrow->click();
            EXPECT_DOUBLE_EQ(form.clickedAndDrawn(), form.paneWidth / c.blocksAcross) << c.blocksAcross;
            if (c.shot)
                Shoot(*form.widget->parentWidget(),
                      QStringLiteral("zoom-%1-%2.png").arg(QString::fromLatin1(form.name), QString::fromLatin1(c.shot)));
        }
    };

    {  // the sixteen-channel form, its blocks given by hand
        SetChannelSetupDefaults(app.settings.channelSetup, 5);
        app.acquisition.rendalPresent = 1;
        app.acquisition.hardwareChannelCount = 5;
        ASSERT_TRUE(test::WriteStartupSettingsFile(app.ConfigurationFilePath(), app.settings));
        auto device = std::make_shared<platform::usb::SimulatedRendal>(0x05);
        auto bus = std::make_shared<platform::usb::SimulatedUsbBus>();
        platform::usb::ScopedUsbBus scope{bus};
        bus->Add(platform::usb::kRendalDeviceKind, device);
        COrielDoc doc(app, prompts);
        auto* frame = new CFormRecordRendalFrame(doc, prompts, nullptr);
        area->addSubWindow(frame);
        frame->setGeometry(0, 0, 1000, 600);
        frame->show();
        CFormRecordRendal& form = *frame->Form();
        form.OnInitialUpdate();
        QTest::qWait(300);  // sampling has started (the device sends nothing)
        const std::vector<std::uint8_t> silence(32 * 1024, 0);
        form.DrawBlock(silence.data(), silence.size());
        const QRect area = form.PanesArea();
        const QRect pane = form.Panes().front().translated(area.topLeft());
        check({"rendal", &form, area.width(), [&] {
                   form.DrawBlock(silence.data(), silence.size());  // lays the panes out anew
                   for (int k = 0; k < 3; ++k)
                       form.DrawBlock(silence.data(), silence.size());
                   return PixelsPerBlock(form, pane.left(), pane.right(), pane.center().y(), 3);
               }});
        delete frame;
    }
    app.acquisition.rendalPresent = 0;

    {  // the audio box's form, its blocks streamed by the box at its rate
        test::SimulatedAudioBoxOnBus box(app);
        box.Box().PaceStreams();
        app.acquisition.hardwareChannelCount = 2;
        COrielDoc doc(app, prompts);
        WindowPlacement placement{};
        auto* frame = new CFormRecordScopeFrame(doc, nullptr, app.acquisition.usbThread.get(), placement);
        area->addSubWindow(frame);
        frame->setGeometry(10, 10, 700, 400);
        CFormRecordScope& form = *frame->Form();
        ASSERT_TRUE(form.OnInitialUpdate());
        frame->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.DrawnBlocks() >= 1; }, 10000));
        // The scrolling pane: x 40 to the width - 200, its one waveform strip
        // 100 pixels high from y 170.
        const int paneWidth = form.width() - 240;
        check({"audiobox", &form, paneWidth, [&] {
                   const int before = form.DrawnBlocks();
                   EXPECT_TRUE(QTest::qWaitFor([&] { return form.DrawnBlocks() >= before + 3; }, 10000));
                   return PixelsPerBlock(form, 40, 40 + paneWidth - 1, 170 + 50, form.DrawnBlocks() - before);
               }});
        delete frame;
    }
}

}  // namespace
}  // namespace vocomet
