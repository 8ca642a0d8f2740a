/*
 * Implements the modal label editor. It copies a label's text, font, colour, justification and
 * marker-line flag into fields, shows them in controls on the first show, and copies them back
 * only when OK's text check passes. The justification radios and the font button change the fields
 * directly, while the text and the line flag travel through DoDataExchange. OK and Enter in the
 * text box both run accept, so a refused text keeps the dialog open. Callers can replace the
 * message prompts and the font chooser.
 */
#include "ui/shell/CLabelEntry.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/LabelEntryText.h"
#include "ui/shell/LabelFont.h"
#include "ui/widgets/QtText.h"
#include "ui/shell/QtUserPrompts.h"

namespace vocomet {

namespace {

// Cancelling the font dialog returns nullopt before any colour is asked for.
std::optional<CLabelEntry::FontChoice> ChooseWithDialogs(QWidget* parent, const QFont& font, const QColor& colour) {
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, parent, QStringLiteral("Font"));
    if (!ok)
        return std::nullopt;
    // The text colour belongs to the font's effects; cancelling the colour
    // keeps the one the label had.
    const QColor c = QColorDialog::getColor(colour, parent, QStringLiteral("Color"));
    return CLabelEntry::FontChoice{chosen, c.isValid() ? c : colour};
}

}  // namespace

CLabelEntry::CLabelEntry(QWidget* parent) : QDialog(parent) { Build(); }

CLabelEntry::CLabelEntry(const std::string& text, const platform::LogFontA& font, int justification, QWidget* parent)
    : QDialog(parent), m_text(text), m_font(font), m_justification(justification) {
    Build();
}

CLabelEntry::CLabelEntry(const LABEL& label, QWidget* parent)
    : QDialog(parent),
      m_text(label.Text()),
      m_addLine(label.markerLine != 0 ? 1 : 0),
      m_font(label.font),
      m_colour(label.colour),
      m_justification(label.anchoring) {
    Build();
}

void CLabelEntry::Build() {
    setWindowTitle(QStringLiteral("Label entry"));
    setModal(true);

    m_prompt = new QLabel(QString::fromLatin1(kLabelEntryPrompt), this);
    m_edit = new QPlainTextEdit(this);
    // Tab moves the focus instead of inserting a tab; the event filter gives Enter its meaning.
    m_edit->setTabChangesFocus(true);
    m_edit->setMinimumSize(280, 90);
    m_edit->installEventFilter(this);
    m_prompt->setBuddy(m_edit);

    m_fontButton = new QPushButton(QStringLiteral("Font"), this);
    // Not auto-default, so focusing it never makes it the button that Enter presses.
    m_fontButton->setAutoDefault(false);
    connect(m_fontButton, &QPushButton::clicked, this, &CLabelEntry::OnFont);

    auto* group = new QGroupBox(QStringLiteral("Justification"), this);
    m_addLineBox = new QCheckBox(QStringLiteral("Add line"), group);
    // The three radios share the group box as parent, which makes them mutually exclusive; clicked
    // fires only for user clicks, not for setChecked in SetRadios.
    m_leftRadio = new QRadioButton(QStringLiteral("Left"), group);
    m_centerRadio = new QRadioButton(QStringLiteral("Center"), group);
    m_rightRadio = new QRadioButton(QStringLiteral("Right"), group);
    connect(m_leftRadio, &QRadioButton::clicked, this, &CLabelEntry::OnLeft);
    connect(m_centerRadio, &QRadioButton::clicked, this, &CLabelEntry::OnCenter);
    connect(m_rightRadio, &QRadioButton::clicked, this, &CLabelEntry::OnRight);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_addLineBox);
    groupLayout->addWidget(m_leftRadio);
    groupLayout->addWidget(m_centerRadio);
    groupLayout->addWidget(m_rightRadio);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CLabelEntry::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CLabelEntry::reject);

    auto* left = new QVBoxLayout;
    left->addWidget(m_prompt);
    left->addWidget(m_edit, 1);
    auto* fontRow = new QHBoxLayout;
    fontRow->addWidget(m_fontButton);
    fontRow->addStretch(1);
    left->addLayout(fontRow);

    auto* right = new QVBoxLayout;
    right->addWidget(buttons);
    right->addWidget(group);
    right->addStretch(1);

    auto* top = new QHBoxLayout(this);
    top->addLayout(left, 1);
    top->addLayout(right);
}

void CLabelEntry::showEvent(QShowEvent* event) {
    // Runs only on the first show, so fields set after construction are used and a reshown dialog
    // keeps what was typed.
    if (!m_initDone)
        OnInitDialog();
    QDialog::showEvent(event);
}

void CLabelEntry::OnInitDialog() {
    m_initDone = true;
    DoDataExchange(false);
    SetRadios(m_justification);
    m_edit->setFocus();
    // The text offered (the label's own, or the last one entered) is
    // selected, so that typing replaces it rather than writing in front of it.
    m_edit->selectAll();
}

void CLabelEntry::SetRadios(int justification) {
    // Any value but center or right counts as left.
    m_leftState = justification != kCenter && justification != kRight ? 1 : 0;
    m_centerState = justification == kCenter ? 1 : 0;
    m_rightState = justification == kRight ? 1 : 0;
    m_leftRadio->setChecked(m_leftState != 0);
    m_centerRadio->setChecked(m_centerState != 0);
    m_rightRadio->setChecked(m_rightState != 0);
}

void CLabelEntry::OnLeft() {
    SetRadios(kLeft);
    m_justification = kLeft;
}

void CLabelEntry::OnCenter() {
    SetRadios(kCenter);
    m_justification = kCenter;
}

void CLabelEntry::OnRight() {
    SetRadios(kRight);
    m_justification = kRight;
}

void CLabelEntry::OnFont() {
    const QFont shown = ToQFont(m_font);
    // A chooser set by the caller replaces the dialogs.
    const FontChooser choose = m_fontChooser ? m_fontChooser : FontChooser(ChooseWithDialogs);
    const std::optional<FontChoice> choice = choose(this, shown, ToQColor(m_colour));
    if (!choice)
        return;
    // The choice is merged into the existing font record rather than replacing it, with the font
    // shown before as the reference.
    m_font = MergeChosenFont(m_font, shown, choice->font);
    // An invalid colour from a custom chooser keeps the old colour.
    if (choice->colour.isValid())
        m_colour = ToColorRef(choice->colour);
}

bool CLabelEntry::DoDataExchange(bool save) {
    if (!save) {
        // The stored text goes through LabelTextToEdit before it is shown; on OK, the typed text
        // is turned back into bytes by the check below.
        m_edit->setPlainText(QString::fromStdString(LabelTextToEdit(m_text)));
        m_addLineBox->setChecked(m_addLine != 0);
        return true;
    }
    const LabelEntryCheck check = CheckLabelEntryText(m_edit->toPlainText().toStdString());
    if (check.status != LabelEntryCheck::Ok) {
        // Neither field changes on refusal, so the line flag also stays as it was.
        Say(check.message);
        m_edit->setFocus();
        m_edit->selectAll();
        return false;
    }
    // The checked bytes are stored, not the typed text.
    m_text = check.bytes;
    m_addLine = m_addLineBox->isChecked() ? 1 : 0;
    return true;
}

void CLabelEntry::accept() {
    // Both the OK button and Enter in the text box come through here.
    if (DoDataExchange(true))
        QDialog::accept();
}

void CLabelEntry::ApplyTo(LABEL& label) const {
    label.SetText(m_text);
    label.font = m_font;
    label.colour = m_colour;
    label.anchoring = m_justification;
    // The value is always 0 or 1, so the narrowing cast keeps it intact.
    label.markerLine = static_cast<std::int8_t>(m_addLine);
}

void CLabelEntry::Say(const std::string& text) {
    // Injected prompts take precedence; otherwise a temporary prompt helper is parented to the
    // dialog.
    if (m_prompts) {
        m_prompts->Message(text, platform::Buttons::Ok, platform::Icon::Warning, "");
        return;
    }
    QtUserPrompts prompts;
    prompts.SetParent(this);
    prompts.Message(text, platform::Buttons::Ok, platform::Icon::Warning, "");
}

bool CLabelEntry::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Both the main Return key and the keypad Enter count.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() & Qt::ControlModifier) {
                m_edit->insertPlainText(QStringLiteral("\n"));
            } else {
                // accept may refuse the text and leave the dialog open.
                accept();
            }
            // The key is consumed, so the edit never inserts its own line break for these keys.
            return true;
        }
    }
    // Every other key and watched object is handled as usual.
    return QDialog::eventFilter(watched, event);
}

}  // namespace vocomet
