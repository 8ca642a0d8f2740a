/*
 * Helpers for the GUI analysis tests: OpenSpeech speaks a sentence with espeak-ng into the test
 * folder, opens it as a document, and puts that document's window into the fixture's main frame.
 * ClosingProgress stands in for a computation's progress to close its window mid-run.
 * ExpectReadoutsWhole checks a window's captions and read-outs for fit and overlap. LogRows reads
 * the log window's row count.
 */
#include "gui/SpeechWindowFixture.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QStyle>

#include <memory>
#include <vector>

#include "ui/shell/CFormLog.h"
#include "ui/shell/CFrameLog.h"
#include "core/WaveFile.h"
#include "support/TestPaths.h"

namespace vocomet::test {

bool ClosingProgress::AbortRequested() {
    // The first poll while the window exists closes it and runs deferred deletes at once, so the
    // window is deleted inside the computation. QPointer then reads null, and each later poll is
    // counted. No poll ever asks for an abort.
    if (m_window) {
        m_window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } else {
        ++*m_pollsAfterClose;
    }
    return false;
}

bool SpeakToWav(const std::string& wavPath, const std::string& text) {
    // Output is discarded, and only a zero exit status counts as success.
    return RunCommand("espeak-ng -w '" + wavPath + "' '" + text + "' >/dev/null 2>&1") == 0;
}

void SpeechDocumentWindow::OpenSpeech(const std::function<void(COrielDoc&)>& adjust) {
    if (!HaveTool("espeak-ng"))
        GTEST_SKIP() << "espeak-ng is not installed";
    folder = FreshTempDir();
    app.tempFolder = folder;
    ASSERT_TRUE(SpeakToWav(folder + "/speech.wav", "We were away a year ago, and the bird sang all day."));
    auto document = std::make_unique<COrielDoc>(app, prompts);
    RegisterWaveFormats(document->Formats());
    ASSERT_TRUE(document->OnOpenDocument(folder + "/speech.wav"));
    doc = document.get();
    // adjust runs before the child frame exists, so the window is built from the adjusted
    // settings. The child frame then takes ownership of the document.
    if (adjust)
        adjust(*doc);
    child = new CChildFrame(std::move(document));
    frame.MdiArea()->addSubWindow(child);
    frame.resize(1100, 900);
    frame.show();
    child->show();
    view = child->GetView();
}

void ExpectReadoutsWhole(QWidget* window, const std::map<QString, QString>& widest) {
    const QRect client = window->rect();
    std::vector<std::pair<std::string, QRect>> boxes;
    for (QLabel* caption : window->findChildren<QLabel*>()) {
        const QRect r(caption->mapTo(window, QPoint(0, 0)), caption->size());
        const std::string name = caption->text().toStdString();
        EXPECT_TRUE(client.contains(r)) << name;
        EXPECT_LE(caption->fontMetrics().horizontalAdvance(caption->text()), caption->contentsRect().width()) << name;
        boxes.emplace_back(name, r);
    }
    for (QLineEdit* field : window->findChildren<QLineEdit*>()) {
        const QRect r(field->mapTo(window, QPoint(0, 0)), field->size());
        const auto w = widest.find(field->objectName());
        const QString text = w != widest.end() ? w->second : field->text();
        const std::string name = field->objectName().toStdString() + " " + text.toStdString();
        EXPECT_TRUE(client.contains(r)) << name;
        const int frameWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
        // The text must fit inside the field less two frame widths and a further 4 pixels.
        EXPECT_LE(field->fontMetrics().horizontalAdvance(text), field->width() - 2 * frameWidth - 4) << name;
        boxes.emplace_back(name, r);
    }
    EXPECT_FALSE(boxes.empty());
    // Every caption and read-out is compared pairwise; no two rectangles may intersect.
    for (std::size_t a = 0; a < boxes.size(); ++a)
        for (std::size_t b = a + 1; b < boxes.size(); ++b)
            EXPECT_FALSE(boxes[a].second.intersects(boxes[b].second)) << boxes[a].first << " / " << boxes[b].first;
}

int SpeechDocumentWindow::LogRows() {
    // Returns -1 when no log window exists, so that case is told apart from a log with no rows.
    return frame.LogFrame() ? frame.LogFrame()->Form()->Grid().GetRowCount() : -1;
}

}  // namespace vocomet::test
