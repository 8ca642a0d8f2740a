/*
 * Checks that a freshly built main frame shows up titled "Vocomet" with an MDI area holding no
 * sub-windows, then grabs the frame and keeps the image as a screenshot. The wait for exposure
 * comes before the grab, so the image reflects a painted window of the frame's width.
 */
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMdiArea>
#include <QTest>
#include <gtest/gtest.h>

#include "ui/shell/CMainFrame.h"
#include "support/TestPaths.h"
#include "gui/GuiTestSupport.h"

namespace vocomet {
namespace {

TEST(MainFrame, StartsWithAnEmptyMdiAreaAndSavesAScreenshot) {
    CMainFrame frame;
    frame.resize(800, 600);
    frame.show();
    // Grabbing before the window is exposed could give an unpainted image, so the test stops here
    // if exposure never comes.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));

    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Vocomet"));
    ASSERT_NE(frame.MdiArea(), nullptr);
    EXPECT_TRUE(frame.MdiArea()->subWindowList().isEmpty());

    // A null image would mean the grab failed, so the width check and the saved screenshot depend
    // on the assertion that follows.
    QImage shot = frame.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.width(), frame.width());
    EXPECT_TRUE(test::KeepScreenshot(shot, "main-frame.png"));
}

}  // namespace
}  // namespace vocomet
