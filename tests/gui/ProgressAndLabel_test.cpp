/*
 * Exercises the progress dialog and the label widget through real painting and input. The bar
 * tests grab the dialog as an image and read pixel colours at fractions of the bar's width, so
 * they check what is drawn rather than internal state. Abort tests feed clicks and keys with QTest
 * and read AbortRequested, while ClickCounter and a QAction count what reached the main window
 * underneath. The label tests cover the font setters and link clicks, with UrlSink standing in for
 * the desktop's https handler.
 */
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QUrl>
#include <QWidget>
#include <gtest/gtest.h>

#include "ui/widgets/CLabel.h"
#include "ui/widgets/CProgressDialog.h"
#include "ui/widgets/QtText.h"
#include "support/TestPaths.h"
#include "gui/GuiTestSupport.h"

namespace vocomet {
namespace {

// Samples the bar's middle row at a fraction of its width from the left; e.g. a bar at left 10 and
// 200 wide with fraction 0.25 gives x = 10 + 50 = 60.
QColor PixelAtFraction(CProgressDialog& d, double fraction) {
    const QImage img = d.grab().toImage();
    const QRect bar = d.BarRect();
    const int x = bar.left() + static_cast<int>(bar.width() * fraction);
    return img.pixelColor(x, bar.center().y());
}

TEST(ProgressDialog, BarFillsRedFromTheLeftAndOnlyGrows) {
    CProgressDialog d;
    d.SetProgressText(QStringLiteral("Reading: a.vcm"));
    d.show();
    const QColor red(255, 0, 0), grey(200, 200, 200);

    // Half of the total: the first quarter must be red and the third quarter still grey.
    d.ShowProgress(100, 50);
    EXPECT_EQ(PixelAtFraction(d, 0.25), red);
    EXPECT_EQ(PixelAtFraction(d, 0.75), grey);
    d.ShowProgress(100, 20);  // going back leaves the longer part standing
    // 0.4 lies past the new 20% but inside the earlier 50%, so red here shows the fill did not
    // shrink.
    EXPECT_EQ(PixelAtFraction(d, 0.4), red);
    d.ShowProgress(100, 100);
    // Sampled just short of the right end, where a full bar must still be red.
    EXPECT_EQ(PixelAtFraction(d, 0.97), red);
    d.ShowProgress(100, 0);
    // Unlike the drop to 20, a value of zero does empty the bar again.
    EXPECT_EQ(PixelAtFraction(d, 0.25), grey);
    d.ShowProgress(0, 5);  // no total: nothing to show, nothing divided by zero
    EXPECT_TRUE(d.BarIsGrey());
    d.SetFraction(7.0);  // clamped
    // 7.0 is reported as 1.0, the whole bar.
    EXPECT_DOUBLE_EQ(d.FilledFraction(), 1.0);
}

TEST(ProgressDialog, ALeftClickOrEscapeRequestsTheAbort) {
    CProgressDialog d;
    d.show();
    EXPECT_FALSE(d.AbortRequested());
    // Only the left button counts; a right click leaves the flag clear.
    QTest::mouseClick(&d, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_FALSE(d.AbortRequested());
    QTest::mouseClick(&d, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(d.AbortRequested());

    CProgressDialog e;
    e.show();
    QTest::keyClick(&e, Qt::Key_Escape);
    EXPECT_TRUE(e.AbortRequested());
    EXPECT_TRUE(e.isVisible());  // the caller closes it, not the key
}

TEST(ProgressDialog, CaptionIsBlankAndEveryTextFitsTheWindow) {
    CProgressDialog d;
    // An empty title would make the window system show the program's name.
    EXPECT_FALSE(d.windowTitle().isEmpty());
    // The title is whitespace only: not empty, yet it shows as a blank caption.
    EXPECT_TRUE(d.windowTitle().trimmed().isEmpty());

    // A short name, a long one, and one of about 400 characters meant to be wider than any screen.
    const QString names[] = {QStringLiteral("a.vcm"), QStringLiteral("voice_clinic_2005-03-14_take_2.vcm"),
                             QString(400, QLatin1Char('x')) + QStringLiteral(".vcm")};
    for (const QString& name : names) {
        const QString full = QStringLiteral("Reading: ") + name;
        d.SetProgressText(full);
        d.show();
        // Both rows must be wide enough for their text's advance, at least one line high, and
        // inside the dialog.
        for (const CLabel* label : {&d.PromptLabel(), &d.TextLabel()}) {
            const QFontMetrics fm(label->font());
            EXPECT_GE(label->width(), fm.horizontalAdvance(label->text())) << label->text().toStdString();
            EXPECT_GE(label->height(), fm.height());
            EXPECT_TRUE(d.rect().contains(label->geometry())) << label->text().toStdString();
        }
        // What the screen cannot hold is shortened in the middle, and the
        // whole text is one hover away.
        if (name.size() < 100) {
            EXPECT_EQ(d.TextLabel().text(), full);
        } else {
            // The long name must not push the dialog past the screen's available width.
            EXPECT_LE(d.width(), d.screen()->availableGeometry().width());
            EXPECT_TRUE(d.TextLabel().text().startsWith(QStringLiteral("Reading: x")));
            EXPECT_TRUE(d.TextLabel().text().endsWith(QStringLiteral("x.vcm")));
            EXPECT_EQ(d.TextLabel().toolTip(), full);
        }
        // The rows do not overlap: prompt, text, bar from the top.
        EXPECT_LE(d.PromptLabel().geometry().bottom(), d.TextLabel().geometry().top());
        EXPECT_LE(d.TextLabel().geometry().bottom(), d.BarRect().top());
        EXPECT_TRUE(d.rect().contains(d.BarRect()));
    }
    EXPECT_EQ(d.PromptLabel().text(), QStringLiteral("Press mouse to Cancel"));
    EXPECT_EQ(d.PromptLabel().font().pixelSize(), 16);

    d.SetProgressText(QStringLiteral("Reading: ") + names[1]);
    d.ShowProgress(100, 40);
    EXPECT_TRUE(test::KeepScreenshot(d, "progress-dialog.png"));
}

class ClickCounter : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

TEST(ProgressDialog, APressOnAnyWindowCancelsAndOtherInputWaitsUntilItCloses) {
    ClickCounter main;
    main.resize(300, 200);
    int triggered = 0;
    QAction shortcut(&main);
    shortcut.setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    // An application-wide shortcut fires whichever window has focus, so it stays at zero only
    // because the dialog holds input back.
    shortcut.setShortcutContext(Qt::ApplicationShortcut);
    QObject::connect(&shortcut, &QAction::triggered, [&] { ++triggered; });
    main.addAction(&shortcut);
    main.show();
    main.activateWindow();  // shortcuts need an active window
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));

    // Held by pointer so that reset() can close the dialog in the middle of the test.
    auto d = std::make_unique<CProgressDialog>(&main);
    d->show();
    QTest::mouseClick(&main, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_FALSE(d->AbortRequested());
    QTest::keyClick(&main, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(d->AbortRequested());
    QTest::mouseClick(&main, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(d->AbortRequested());
    // The left click set the abort flag but never reached the main window.
    EXPECT_EQ(main.presses, 0);  // no command ran under the loop
    EXPECT_EQ(triggered, 0);

    d.reset();  // the caller closes it: input flows again
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    QTest::mouseClick(&main, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::keyClick(&main, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(main.presses, 1);
    EXPECT_EQ(triggered, 1);
}

// Registered as the https handler; QDesktopServices calls the slot by the name "open", so the slot
// name and the string passed to setUrlHandler must match.
class UrlSink : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

TEST(Label, FontSettersAndChaining) {
    CLabel l;
    // The desktop's default face, 12 pixels of cell height.
    EXPECT_EQ(l.GetLogFont().faceName, ToCp1252(QApplication::font().family()));
    EXPECT_EQ(l.GetLogFont().height, 12);
    EXPECT_EQ(l.font().family(), QApplication::font().family());
    l.SetFontSize(16).SetFontItalic(true).SetFontUnderline(true).SetTextColor(platform::Rgb(1, 2, 3));
    // Once a size is set, the stored height is the negative of it, while the default above stays
    // positive; the Qt font still reports 16 pixels.
    EXPECT_EQ(l.GetLogFont().height, -16);
    EXPECT_EQ(l.font().pixelSize(), 16);
    EXPECT_TRUE(l.font().italic());
    EXPECT_TRUE(l.font().underline());
    EXPECT_EQ(l.palette().color(QPalette::WindowText), QColor(1, 2, 3));
}

TEST(Label, ClicksOpenOnlyLinksAndOtherwiseReachTheParent) {
    UrlSink sink;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &sink, "open");
    ClickCounter parent;
    parent.resize(200, 50);
    auto* label = new CLabel(&parent);
    label->setGeometry(0, 0, 200, 50);
    label->SetText(QStringLiteral("https://example.org/help"));
    parent.show();

    // Without SetLink the label passes the press on to its parent and opens nothing.
    QTest::mouseClick(&parent, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(parent.presses, 1);
    EXPECT_TRUE(sink.opened.isEmpty());

    label->SetLink(true);
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_EQ(sink.opened.size(), 1);
    EXPECT_EQ(sink.opened.front().toString(), QStringLiteral("https://example.org/help"));
    // Removed so that no later test sends https addresses to this sink after it is gone.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

}  // namespace
}  // namespace vocomet

#include "ProgressAndLabel_test.moc"
