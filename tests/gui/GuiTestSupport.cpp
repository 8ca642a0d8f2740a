/*
 * Helpers shared by the GUI tests. Screenshots are written only when VOCOMET_SCREENSHOTS names a
 * folder. CutTexts walks a widget tree and, by widget type, compares the pixels each visible text
 * needs with the room it has after its parents clip it, collecting one line for each shortfall.
 * ProcessPendingEvents flushes posted work and deferred deletes. AttachStatusWindow connects a
 * status window to a view and document the way the main frame does. SimulatedAudioBoxOnBus puts a
 * clocked simulated box on its own bus, starts the application's USB worker, and stops both in a
 * fixed order.
 */
#include "gui/GuiTestSupport.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "acquisition/CUSBThread.h"
#include "ui/shell/COrielView.h"
#include "ui/shell/CStatusWindow.h"

namespace vocomet::test {

bool KeepScreenshot(const QImage& image, const char* name) {
    const QString folder = qEnvironmentVariable("VOCOMET_SCREENSHOTS");
    // With no folder set, nothing is written and the call reports success, so ordinary runs still
    // pass.
    if (folder.isEmpty())
        return true;
    QDir().mkpath(folder);
    // QImage::save picks the format from the suffix of the name.
    return image.save(folder + QStringLiteral("/") + QString::fromLatin1(name));
}

// grab renders the widget as it is now, even if it is not on the screen.
bool KeepScreenshot(QWidget& widget, const char* name) { return KeepScreenshot(widget.grab().toImage(), name); }

namespace {

// The widest line of a text, in whole pixels: a text is cut (or elided)
// when its exact width, not its rounded one, is more than its room.
int WidthOf(const QFont& font, const QString& text) {
    const QFontMetricsF fm(font);
    double widest = 0.0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    // Rounded up, so a line measuring 40.2 px needs 41; rounding down would let a text cut by a
    // fraction of a pixel pass.
    return static_cast<int>(std::ceil(widest));
}

void Check(std::vector<std::string>& cut, const QWidget& w, const QString& text, int needs, int has) {
    // Nothing is recorded when the text fits exactly (needs equal to has).
    if (needs > has)
        cut.push_back(std::string(w.metaObject()->className()) + " '" + text.toStdString() + "': needs " +
                      std::to_string(needs) + " pixels, has " + std::to_string(has));
}

void CheckTable(std::vector<std::string>& cut, const QTableView& table) {
    const QAbstractItemModel* model = table.model();
    // A table with no model has nothing to check.
    if (!model)
        return;
    const QHeaderView* header = table.horizontalHeader();
    // An item view's text stands a focus frame's margin and a pixel in from
    // either side of its cell.
    const int margin = table.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &table) + 1;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (table.isColumnHidden(c))
            continue;
        // A column caption is checked against the header's own size hint for that section, not
        // against measured text.
        if (!header->isHidden())
            Check(cut, *header, model->headerData(c, Qt::Horizontal).toString(), header->sectionSizeHint(c),
                  header->sectionSize(c));
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex index = model->index(r, c);
            const QString text = index.data(Qt::DisplayRole).toString();
            // Empty cells are skipped. With a focus-frame margin of 2 the margin here is 3, so a
            // 50 px text needs a 56 px cell.
            if (!text.isEmpty())
                Check(cut, table, text, WidthOf(table.font(), text) + 2 * margin, table.visualRect(index).width());
        }
    }
}

// Pixels of a widget's width that its parents cut off.
int CutByParents(const QWidget& w) {
    QRect shown = w.rect();
    // Each step moves the rectangle into the parent's coordinates and clips it to the parent. The
    // walk stops at a top-level window. A 100 px widget at x 250 in a 300 px parent keeps 50, so
    // 50 are lost.
    for (const QWidget* p = &w; p->parentWidget() && !p->isWindow(); p = p->parentWidget()) {
        shown.translate(p->pos());
        shown &= p->parentWidget()->rect();
    }
    // An empty intersection is treated as zero shown width, so the whole width counts as lost.
    return w.width() - std::max(shown.width(), 0);
}

void CheckWidget(std::vector<std::string>& cut, const QWidget& w) {
    const QFontMetrics fm = w.fontMetrics();
    const int lost = CutByParents(w);
    if (const auto* label = qobject_cast<const QLabel*>(&w)) {
        // Wrapped or rich text has no single-line width to measure, so such labels are skipped.
        if (label->text().isEmpty() || label->wordWrap() || label->textFormat() == Qt::RichText)
            return;
        const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                          -label->margin());
        // A negative indent counts as none. Parent clipping is taken off the width checks only,
        // not the height checks.
        Check(cut, w, label->text(), WidthOf(label->font(), label->text()) + std::max(label->indent(), 0),
              room.width() - lost);
        // The required height is one font line per text line: two newlines give three lines.
        Check(cut, w, label->text(), fm.height() * static_cast<int>(label->text().count(QLatin1Char('\n')) + 1),
              room.height());
    } else if (const auto* box = qobject_cast<const QComboBox*>(&w)) {
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.editable = box->isEditable();
        option.frame = box->hasFrame();
        // The room is the style's edit field, which leaves out the frame and the drop-down arrow.
        const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        // The entry is drawn a pixel in from either side of the field.
        for (int i = 0; i < box->count(); ++i)
            Check(cut, w, box->itemText(i), WidthOf(box->font(), box->itemText(i)) + 2, field.width() - lost);
        // An editable combo also has its current text checked against its line edit, with 2 px on
        // each side.
        if (box->isEditable())
            Check(cut, w, box->currentText(), WidthOf(box->font(), box->currentText()) + 4,
                  box->lineEdit()->contentsRect().width());
    } else if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(&w)) {
        const QLineEdit* edit = spin->findChild<QLineEdit*>();
        // The value is measured only when the spin box has a line edit child to measure against.
        if (edit)
            Check(cut, w, spin->text(), WidthOf(spin->font(), spin->text()) + 4, edit->contentsRect().width());
    } else if (const auto* group = qobject_cast<const QGroupBox*>(&w)) {
        // A group box title is given 8 px less than the box's width.
        Check(cut, w, group->title(), WidthOf(group->font(), group->title()), group->width() - 8 - lost);
    } else if (qobject_cast<const QCheckBox*>(&w) || qobject_cast<const QRadioButton*>(&w)) {
        const auto* button = static_cast<const QAbstractButton*>(&w);
        // The size hint is used because it covers the check or radio indicator as well as the
        // text.
        Check(cut, w, button->text(), button->sizeHint().width(), button->width() - lost);
        Check(cut, w, button->text(), fm.height(), button->height());
    } else if (const auto* push = qobject_cast<const QPushButton*>(&w)) {
        if (!push->text().isEmpty())
            Check(cut, w, push->text(), WidthOf(push->font(), push->text()) + 4,
                  push->contentsRect().width() - lost);
    } else if (const auto* table = qobject_cast<const QTableView*>(&w)) {
        CheckTable(cut, *table);
    }
}

}  // namespace

std::vector<std::string> CutTexts(const QWidget& root) {
    std::vector<std::string> cut;
    // The root is checked even when it is hidden; its children are checked only if they would be
    // visible with it.
    CheckWidget(cut, root);
    for (const QWidget* child : root.findChildren<QWidget*>())
        if (child->isVisibleTo(&root))
            CheckWidget(cut, *child);
    return cut;
}

void ProcessPendingEvents() {
    QCoreApplication::sendPostedEvents();
    // Names DeferredDelete, so objects handed to deleteLater are destroyed here, before the final
    // processEvents.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

::testing::AssertionResult AttachStatusWindow(CStatusWindow& status, COrielView& view, COrielDoc& doc,
                                              bool onScreen) {
    // Without a form there is nothing to show, so the view is not connected.
    if (!status.CreateFormControl())
        return ::testing::AssertionFailure() << "the status window made no form";
    if (onScreen) {
        status.resize(760, 160);
        status.show();
        // Waits for the window to appear, so tests that read its painting see drawn pixels.
        if (!QTest::qWaitForWindowExposed(&status))
            return ::testing::AssertionFailure() << "the status window was never shown";
    }
    status.ShowDocument(&view, &doc);
    // Set after ShowDocument, so the view's read-outs go only to a window that is already showing
    // this document.
    view.statusWindow = &status;
    return ::testing::AssertionSuccess();
}

// The members build the box, then the bus, then the scope around the bus, so both exist before
// this body adds the box to the bus.
SimulatedAudioBoxOnBus::SimulatedAudioBoxOnBus(ApplicationState& app, std::chrono::milliseconds blockTime)
    : m_app(app) {
    m_bus->Add(platform::usb::kAudioBoxDeviceKind, m_box);
    m_box->StartClock(blockTime);
    m_app.acquisition.audioBoxPresent = 1;
    m_app.acquisition.usbThread = std::make_unique<CUSBThread>();
    // The worker is started only after the box is on the bus, its clock is running and it is
    // marked present.
    m_app.acquisition.usbThread->Start();
}

SimulatedAudioBoxOnBus::~SimulatedAudioBoxOnBus() {
    // Stops the worker before the clock. After this body, the scope, the bus and the box are
    // destroyed in the reverse order of their declaration.
    m_app.acquisition.usbThread.reset();
    m_box->StopClock();
}

}  // namespace vocomet::test
