/*
 * Implements the owner-drawn button: setters store look options, colour slots and icons and ask
 * for a repaint, the hover flag follows enter, leave, focus, activation and enable events for flat
 * buttons only, and a click toggles the check or opens the URL. Each paint takes State(), lets
 * ButtonLookOf choose the frame, border, background slot, icon and caption colour, lets
 * PlaceButtonImage and CentreButtonCaption place the icon and caption, then draws them inside the
 * shrinking item rectangle. sizeHint adds fixed padding to the caption's and icon's sizes.
 */
#include "ui/widgets/CButtonST.h"

#include <QDesktopServices>
#include <QEnterEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QUrl>
#include <algorithm>

#include "ui/widgets/QtText.h"
#include "ui/widgets/PixelRects.h"

namespace vocomet {

namespace {

// The third and fourth members are x+width and y+height, so x=2, width=5 gives 2 and 7.
platform::Rect ToRect(const QRect& r) {
    return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

// A one-pixel 3D rectangle: topLeft colour on the top and left edges,
// bottomRight colour on the bottom and right ones.
void Draw3dRect(QPainter& dc, const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
    // An empty rectangle draws nothing; otherwise the last column would fall left of the first.
    if (r.width() <= 0 || r.height() <= 0)
        return;
    const int l = r.x();
    const int t = r.y();
    // rr and b are the last pixel column and row: x=0, width=10 gives rr=9.
    const int rr = r.x() + r.width() - 1;
    const int b = r.y() + r.height() - 1;
    dc.setPen(topLeft);
    // The top and left lines stop one pixel short, so the bottom-right colour owns the top-right
    // and bottom-left corners.
    dc.drawLine(l, t, rr - 1, t);
    dc.drawLine(l, t, l, b - 1);
    dc.setPen(bottomRight);
    dc.drawLine(rr, t, rr, b);
    dc.drawLine(l, b, rr, b);
}

}  // namespace

CButtonST::CButtonST(QWidget* parent) : CButtonST(QString(), parent) {}

CButtonST::CButtonST(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    // The four slots start from the palette; no repaint is needed before the widget is shown.
    SetDefaultColors(false);
    setAttribute(Qt::WA_Hover, true);
    // First in line: a check box has toggled before the form hears the click.
    connect(this, &QAbstractButton::clicked, this, &CButtonST::OnClicked);
}

void CButtonST::PreSubclassWindow(bool defaultPushButton, bool checkBox) {
    m_defaultButton = defaultPushButton;
    m_checkBoxMode = checkBox;
    update();
}

void CButtonST::SetAlign(int alignment) {
    // Values outside kButtonImageLeft..kButtonImageRight keep the old alignment.
    if (alignment >= kButtonImageLeft && alignment <= kButtonImageRight)
        m_align = alignment;
    update();
}

int CButtonST::SetColor(int slot, platform::ColorRef colour, bool repaint) {
    if (slot < 0 || slot > kButtonForegroundOut)
        return 3;
    m_colours[static_cast<std::size_t>(slot)] = colour;
    if (repaint)
        update();
    return 0;
}

int CButtonST::SetDefaultColors(bool repaint) {
    const platform::ColorRef face = ToColorRef(palette().color(QPalette::Button));
    const platform::ColorRef text = ToColorRef(palette().color(QPalette::ButtonText));
    m_colours = {face, text, face, text};
    if (repaint)
        update();
    return 0;
}

void CButtonST::SetFontHeight(int height) {
    QFont f = font();
    // Heights of zero or below become 1 pixel. The size hint depends on the font, hence
    // updateGeometry; repaint draws at once instead of queuing.
    f.setPixelSize(std::max(1, height));
    setFont(f);
    updateGeometry();
    repaint();
}

int CButtonST::SetIconHandles(const QIcon& in, const QIcon& out) {
    // Both icons and the size are cleared first, so a rejected in icon leaves the button with no
    // icon at all.
    m_inIcon = QIcon();
    m_outIcon = QIcon();
    m_iconSize = QSize();
    if (in.isNull() || in.availableSizes().isEmpty()) {
        update();
        // An in icon that lists no sizes returns 0 yet stays dropped, as does its out icon.
        return in.isNull() ? 1 : 0;
    }
    m_inIcon = in;
    m_outIcon = out;
    const QList<QSize> sizes = in.availableSizes();
    // The widest listed size wins and its height comes with it; of equal widths the first listed
    // is kept.
    m_iconSize = *std::max_element(sizes.begin(), sizes.end(),
                                   [](const QSize& a, const QSize& b) { return a.width() < b.width(); });
    updateGeometry();
    update();
    return 0;
}

int CButtonST::SetIcon(const QString& inResource, const QString& outResource) {
    // An empty out path gives a null out icon, so State reports hasOutIcon false.
    return SetIconHandles(QIcon(inResource), outResource.isEmpty() ? QIcon() : QIcon(outResource));
}

void CButtonST::SetStaticEdge(bool on) {
    m_staticEdge = on;
    updateGeometry();
    update();
}

void CButtonST::SetTooltipText(const QString& text, bool activate) {
    if (text.isEmpty())
        return;
    m_tooltip = text;
    // When not activated the text is still stored for TooltipText, but Qt shows none.
    setToolTip(activate ? text : QString());
}

void CButtonST::SetCheck(int state, bool repaint) {
    // Outside check-box mode the call is ignored and GetCheck keeps its value.
    if (!m_checkBoxMode)
        return;
    m_checked = state != 0;
    if (repaint)
        update();
}

void CButtonST::SetFlat(bool flat) {
    m_flat = flat;
    update();
}

void CButtonST::SetDrawBorder(bool on) {
    m_drawBorder = on;
    update();
}

void CButtonST::SetFlatFocus(bool on) {
    m_flatFocus = on;
    update();
}

void CButtonST::SetNormalTextColor(platform::ColorRef colour) {
    m_normalText = colour;
    update();
}

void CButtonST::SetURL(const QString& url) {
    m_url = url;
}

void CButtonST::OnClicked() {
    // This slot is connected in the constructor, before any form's, so the form reads the toggled
    // state; a check box never opens the URL.
    if (m_checkBoxMode) {
        m_checked = !m_checked;
        update();
    } else if (!m_url.isEmpty()) {
        QDesktopServices::openUrl(QUrl(m_url));
    }
}

ButtonState CButtonST::State() const {
    ButtonState s;
    s.flat = m_flat;
    s.hover = m_hover;
    // isDown is true only while the press is held over the button.
    s.selected = isDown();
    s.focused = hasFocus();
    s.disabled = !isEnabled();
    s.defaultButton = m_defaultButton;
    s.checkBoxMode = m_checkBoxMode;
    s.checked = m_checked;
    s.drawBorder = m_drawBorder;
    s.flatFocus = m_flatFocus;
    s.hasOutIcon = !m_outIcon.isNull();
    return s;
}

QSize CButtonST::sizeHint() const {
    const QFontMetrics fm(font());
    const QSize textSize = text().isEmpty() ? QSize() : fm.size(0, text());
    // Example: a 40x14 caption gives 52x24; a 16x16 icon at the left makes it 74x24, above makes
    // it 52x40; a static edge adds 2 to each.
    int w = textSize.width() + 12;
    int h = textSize.height() + 10;
    if (!m_inIcon.isNull()) {
        if (m_align == kButtonImageTop) {
            w = std::max(w, m_iconSize.width() + 12);
            h += m_iconSize.height();
        } else {
            w += m_iconSize.width() + 6;
            h = std::max(h, m_iconSize.height() + 6);
        }
    }
    if (m_staticEdge) {
        w += 2;
        h += 2;
    }
    return {w, h};
}

void CButtonST::CancelHover() {
    // Only flat buttons take the hover look, so others never need it dropped.
    if (m_flat && m_hover) {
        m_hover = false;
        update();
    }
}

void CButtonST::enterEvent(QEnterEvent* event) {
    QPushButton::enterEvent(event);
    if (!m_flat)
        return;
    // A press that started elsewhere and is dragged in does not raise it.
    if ((event->buttons() & Qt::LeftButton) && !m_hover)
        return;
    m_hover = true;
    update();
}

void CButtonST::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    CancelHover();
}

void CButtonST::focusOutEvent(QFocusEvent* event) {
    QPushButton::focusOutEvent(event);
    CancelHover();
}

void CButtonST::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    // Losing activation or being disabled drops the hover look, as leaving does.
    if ((event->type() == QEvent::ActivationChange && !isActiveWindow()) ||
        (event->type() == QEvent::EnabledChange && !isEnabled()))
        CancelHover();
    // Border and engraved text colours are read from the palette at paint time.
    if (event->type() == QEvent::PaletteChange)
        update();
}

void CButtonST::paintEvent(QPaintEvent*) {
    QPainter dc(this);
    const QPalette& pal = palette();
    const ButtonState state = State();
    const ButtonLook look = ButtonLookOf(state);
    dc.setFont(font());

    QRect item = rect();
    // The static edge is outermost and sunken (dark above and left); everything else is drawn one
    // pixel inside it.
    if (m_staticEdge) {
        Draw3dRect(dc, item, pal.color(QPalette::Dark), pal.color(QPalette::Light));
        item.adjust(1, 1, -1, -1);
    }
    // client is the area inside the static edge but outside the black frame; PlaceButtonImage gets
    // both it and item.
    const QRect client = item;
    if (look.blackFrame) {
        dc.setPen(Qt::black);
        dc.setBrush(Qt::NoBrush);
        // A one-pixel pen outlines width+1 pixels, so the rectangle is trimmed by one to stay
        // inside.
        dc.drawRect(item.adjusted(0, 0, -1, -1));
        item.adjust(1, 1, -1, -1);
    }

    // Background and border.
    dc.fillRect(item, ToQColor(m_colours[static_cast<std::size_t>(look.backgroundSlot)]));
    const QColor highlight = pal.color(QPalette::Light);
    const QColor light = pal.color(QPalette::Midlight);
    const QColor shadow = pal.color(QPalette::Dark);
    const QColor darkShadow = pal.color(QPalette::Shadow);
    // Classic3D draws two rings, the outer with highlight and dark shadow, the inner with midlight
    // and shadow.
    switch (look.border) {
    case ButtonBorder::Sunken:
        Draw3dRect(dc, item, shadow, highlight);
        break;
    case ButtonBorder::Raised:
        Draw3dRect(dc, item, highlight, shadow);
        break;
    case ButtonBorder::ShadowFrame:
        dc.setPen(shadow);
        dc.setBrush(Qt::NoBrush);
        dc.drawRect(item.adjusted(0, 0, -1, -1));
        break;
    case ButtonBorder::Classic3D:
        Draw3dRect(dc, item, highlight, darkShadow);
        Draw3dRect(dc, item.adjusted(1, 1, -1, -1), light, shadow);
        break;
    case ButtonBorder::None:
        break;
    }

    // Image and caption places.
    const bool hasCaption = !text().isEmpty();
    // Without an icon the caption may use the whole inner rectangle.
    platform::Rect caption = ToRect(item);
    if (!m_inIcon.isNull()) {
        const ButtonPlacement place = PlaceButtonImage(ToRect(item), ToRect(client), m_iconSize.width(),
                                                       m_iconSize.height(), hasCaption, m_align, look.shifted);
        caption = place.caption;
        const QIcon& icon = look.outIcon ? m_outIcon : m_inIcon;
        // A disabled button lets QIcon draw its greyed mode.
        icon.paint(&dc, ToQRect(place.image), Qt::AlignCenter, state.disabled ? QIcon::Disabled : QIcon::Normal);
    }
    if (hasCaption) {
        QRect captionRect = ToQRect(caption);
        // The shifted look moves the caption one pixel down and right, as a pressed button does.
        if (look.shifted)
            captionRect.translate(1, 1);
        const int flags = Qt::TextWordWrap | Qt::AlignHCenter | Qt::AlignTop;
        // The wrapped caption is measured inside its rectangle so CentreButtonCaption can centre
        // the whole text block.
        const QRect measured = dc.fontMetrics().boundingRect(captionRect, flags, text());
        const QRect at =
            ToQRect(CentreButtonCaption(ToRect(captionRect), measured.width(), measured.height()));
        if (state.disabled) {
            // Engraved: highlight one pixel down and right, shadow above it.
            dc.setPen(highlight);
            dc.drawText(at.translated(1, 1), flags, text());
            dc.setPen(shadow);
            dc.drawText(at, flags, text());
        } else {
            // captionIn selects the foreground-in slot; otherwise the caption uses the separate
            // normal text colour.
            dc.setPen(ToQColor(look.captionIn ? m_colours[kButtonForegroundIn] : m_normalText));
            dc.drawText(at, flags, text());
        }
    }

    if (look.focusRect) {
        QPen dotted(Qt::black, 1, Qt::DotLine);
        dc.setPen(dotted);
        dc.setBrush(Qt::NoBrush);
        // The dotted focus rectangle sits three pixels inside the item, trimmed one more on the
        // right and bottom for the pen.
        dc.drawRect(item.adjusted(3, 3, -4, -4));
    }
}

}  // namespace vocomet
