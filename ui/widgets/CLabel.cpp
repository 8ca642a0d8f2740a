/*
 * Keeps the label's look in a log-font record and a colour: each setter changes one of them,
 * rebuilds the QFont or the palette from it and repaints. SetLink flips mouse transparency, so
 * presses reach the label only as a link; a left press then emits linkOpened and opens the text as
 * a local file when that path exists, otherwise as a typed address.
 */
#include "ui/widgets/CLabel.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPalette>
#include <QUrl>

#include "ui/widgets/QtText.h"

namespace vocomet {

CLabel::CLabel(QWidget* parent) : QLabel(parent) {
    m_textColour = ToColorRef(palette().color(QPalette::WindowText));
    // The desktop's default font at a cell height of 12 pixels.
    m_logFont = ToLogFont(QApplication::font());
    // A positive height is the cell height; SetFontSize stores a negative one, the character
    // height.
    m_logFont.height = 12;
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    // Until it becomes a link, clicks belong to the parent window.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    ReconstructFont();
    Redraw();
}

CLabel& CLabel::SetText(const QString& text) {
    setText(text);
    return *this;
}

CLabel& CLabel::SetTextColor(platform::ColorRef colour) {
    m_textColour = colour;
    Redraw();
    return *this;
}

CLabel& CLabel::SetFontSize(int size) {
    m_logFont.height = -size;
    ReconstructFont();
    Redraw();
    return *this;
}

CLabel& CLabel::SetFontItalic(bool italic) {
    m_logFont.italic = italic ? 1 : 0;
    ReconstructFont();
    Redraw();
    return *this;
}

CLabel& CLabel::SetFontUnderline(bool underline) {
    m_logFont.underline = underline ? 1 : 0;
    ReconstructFont();
    Redraw();
    return *this;
}

CLabel& CLabel::SetLink(bool link) {
    m_notify = link;
    setAttribute(Qt::WA_TransparentForMouseEvents, !link);
    return *this;
}

CLabel& CLabel::SetLinkCursor(const QCursor& cursor) {
    m_linkCursor = cursor;
    setCursor(cursor);
    return *this;
}

void CLabel::ReconstructFont() { setFont(ToQFont(m_logFont)); }

void CLabel::Redraw() {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, ToQColor(m_textColour));
    // QLabel draws its text in WindowText, so the colour goes through the palette; repaint draws
    // at once.
    setPalette(p);
    repaint();
}

void CLabel::mousePressEvent(QMouseEvent* event) {
    if (m_notify && event->button() == Qt::LeftButton) {
        const QString target = text();
        emit linkOpened(target);
        const QUrl url = QFileInfo::exists(target) ? QUrl::fromLocalFile(target) : QUrl::fromUserInput(target);
        QDesktopServices::openUrl(url);
    }
    // The base press handler runs after the link has been opened.
    QLabel::mousePressEvent(event);
}

}  // namespace vocomet
