/*
 * Edits an FftLpcSettings value for a given sampleRate. LoadControls copies values into the edits,
 * radio pairs and check boxes, and ReadControls copies them back through a local copy. Choosing a
 * size and pressing Default size first read the controls, change values, then reload them all, so
 * other typed edits survive. Typing a window or range above the rate's limit is corrected at once
 * with a warning. accept rounds the LPC order, reads, validates with the same limits and maps a
 * refused field number back to its control.
 */
#include "ui/analysis/COptionFFTLPC.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "analysis/AnalysisLimits.h"
#include "platform/UserPrompts.h"

namespace vocomet {

namespace {

// Adds the button to the exclusive group so that only one of each pair can be checked.
QRadioButton* Radio(const QString& text, QWidget* parent, QButtonGroup* group) {
    auto* r = new QRadioButton(text, parent);
    group->addButton(r);
    return r;
}

}  // namespace

COptionFFTLPC::COptionFFTLPC(platform::UserPrompts& prompts, QWidget* parent)
    : OptionDialogBase(QStringLiteral("FFT/LPC Option"), prompts, parent) {
    // Absolute, inches and colour 1, FFT index 0 with 256 points, the rest 0.
    for (int k = 0; k < FftLpcSettings::kValueCount; ++k)
        values.Value(k) = 0;
    values.points = 256;
    values.absoluteDisplay = 1;
    values.inches = 1;
    values.colour = 1;
    values.pictureWidth = 0.0;
    values.pictureHeight = 0.0;

    auto* top = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    top->addLayout(grid);
    grid->addWidget(new QLabel(QStringLiteral("Bandwidth (Window Length ) = "), this), 0, 0);
    m_size = new QComboBox(this);
    grid->addWidget(m_size, 0, 1, 1, 2);
    m_window = AddEdit(grid, 1, QStringLiteral("Applied window length (ms)  = "));
    m_step = AddEdit(grid, 2, QStringLiteral("Average step size (ms) = "));
    m_range = AddEdit(grid, 3, QStringLiteral("Frequency range (Hz) = "));

    auto* scale = new QButtonGroup(this);
    m_absolute = Radio(QStringLiteral("Absolute  (dB)  = "), this, scale);
    m_relative = Radio(QStringLiteral("Relative "), this, scale);
    m_db = new QLineEdit(this);
    m_db->setMaximumWidth(90);
    grid->addWidget(m_absolute, 4, 0);
    grid->addWidget(m_db, 4, 1);
    grid->addWidget(m_relative, 5, 0);

    m_freqGrid = new QCheckBox(QStringLiteral("Add Frequency grid with spacing (Hz) = "), this);
    m_freqSpacing = new QLineEdit(this);
    m_freqSpacing->setMaximumWidth(90);
    grid->addWidget(m_freqGrid, 6, 0);
    grid->addWidget(m_freqSpacing, 6, 1);
    m_powerGrid = new QCheckBox(QStringLiteral("Add Power grid with spacing (dB)       = "), this);
    m_powerSpacing = new QLineEdit(this);
    m_powerSpacing->setMaximumWidth(90);
    grid->addWidget(m_powerGrid, 7, 0);
    grid->addWidget(m_powerSpacing, 7, 1);

    auto* print = new QGroupBox(QStringLiteral("Print/BMP size"), this);
    auto* pg = new QGridLayout(print);
    auto* unit = new QButtonGroup(this);
    m_inches = Radio(QStringLiteral("inches"), print, unit);
    m_cm = Radio(QStringLiteral("cm"), print, unit);
    pg->addWidget(m_inches, 0, 0);
    pg->addWidget(m_cm, 0, 1);
    pg->addWidget(new QLabel(QStringLiteral("Width  = "), print), 1, 0);
    m_width = new QLineEdit(print);
    m_width->setMaximumWidth(90);
    pg->addWidget(m_width, 1, 1);
    pg->addWidget(new QLabel(QStringLiteral("Height ="), print), 2, 0);
    m_height = new QLineEdit(print);
    m_height->setMaximumWidth(90);
    pg->addWidget(m_height, 2, 1);
    auto* colour = new QButtonGroup(this);
    m_colour = Radio(QStringLiteral("Color"), print, colour);
    m_blackWhite = Radio(QStringLiteral("Black / White"), print, colour);
    pg->addWidget(m_colour, 3, 0);
    pg->addWidget(m_blackWhite, 3, 1);

    auto* lpc = new QGroupBox(QStringLiteral("LPC options"), this);
    auto* lg = new QGridLayout(lpc);
    lg->addWidget(new QLabel(QStringLiteral("LPC number of coefficients = "), lpc), 0, 0);
    m_lpc = new QLineEdit(lpc);
    m_lpc->setMaximumWidth(90);
    lg->addWidget(m_lpc, 0, 1);
    m_drawLpc = new QCheckBox(QStringLiteral("Draw LPC"), lpc);
    lg->addWidget(m_drawLpc, 1, 0);

    auto* groups = new QHBoxLayout;
    groups->addWidget(print);
    groups->addWidget(lpc);
    top->addLayout(groups);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* defaults = buttons->addButton(QStringLiteral("Default size"), QDialogButtonBox::ResetRole);
    top->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &COptionFFTLPC::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &COptionFFTLPC::reject);
    connect(defaults, &QPushButton::clicked, this, &COptionFFTLPC::OnDefaultSize);

    // activated fires only on a user choice, so setting the index in LoadControls does not
    // re-enter OnSizeChosen.
    connect(m_size, &QComboBox::activated, this, &COptionFFTLPC::OnSizeChosen);
    // textEdited fires only on user typing, so the SetInt corrections in the handlers do not call
    // them again.
    connect(m_window, &QLineEdit::textEdited, this, &COptionFFTLPC::OnAppliedWindowChanged);
    connect(m_range, &QLineEdit::textEdited, this, &COptionFFTLPC::OnRangeChanged);
    connect(m_lpc, &QLineEdit::editingFinished, this, &COptionFFTLPC::OnLpcOrderDone);
    // Any of the three switches enables or disables its own edit.
    connect(m_absolute, &QRadioButton::toggled, this, [this] { EnableEdits(); });
    connect(m_freqGrid, &QCheckBox::toggled, this, [this] { EnableEdits(); });
    connect(m_powerGrid, &QCheckBox::toggled, this, [this] { EnableEdits(); });
}

void COptionFFTLPC::showEvent(QShowEvent* event) {
    if (!m_initialised)
        OnInitDialog();
    OptionDialogBase::showEvent(event);
}

void COptionFFTLPC::OnInitDialog() {
    m_initialised = true;
    m_size->clear();
    // The size labels depend on sampleRate, so the caller must set it before the first show.
    for (int i = 0; i < kFftSizeCount; ++i)
        m_size->addItem(QString::fromStdString(FftSizeLabel(i, sampleRate)));
    LoadControls();
}

void COptionFFTLPC::LoadControls() {
    const FftLpcSettings& v = values;
    // A stored index outside the list is shown as the nearest end.
    m_size->setCurrentIndex(std::clamp(v.sizeIndex, 0, kFftSizeCount - 1));
    SetInt(m_window, v.windowMs);
    SetInt(m_step, v.averageStepMs);
    SetInt(m_range, v.topFrequencyHz);
    SetPair(m_absolute, m_relative, v.absoluteDisplay != 0);
    SetInt(m_db, v.dbRange);
    SetPair(m_inches, m_cm, v.inches != 0);
    SetDouble(m_width, values.pictureWidth);
    SetDouble(m_height, values.pictureHeight);
    SetPair(m_colour, m_blackWhite, v.colour != 0);
    m_freqGrid->setChecked(v.frequencyGrid != 0);
    SetInt(m_freqSpacing, v.frequencyGridStepHz);
    m_powerGrid->setChecked(v.levelGrid != 0);
    SetInt(m_powerSpacing, v.levelGridStepDb);
    SetInt(m_lpc, v.lpcOrder);
    m_drawLpc->setChecked(v.drawLpc != 0);
    // Called explicitly because setChecked emits no toggled when the state does not change, which
    // would leave the edits' enabled state stale.
    EnableEdits();
}

bool COptionFFTLPC::ReadControls() {
    FftLpcSettings r = values;
    // An empty list gives -1, read as index 0; points always follow from the index.
    r.sizeIndex = std::max(m_size->currentIndex(), 0);
    r.points = FftPointsOfIndex(r.sizeIndex);
    // Reads stop at the first edit that does not hold a number; values is replaced only after
    // every read succeeds.
    if (!ReadInt(m_window, r.windowMs) || !ReadInt(m_step, r.averageStepMs) || !ReadInt(m_range, r.topFrequencyHz))
        return false;
    r.absoluteDisplay = m_absolute->isChecked() ? 1 : 0;
    if (!ReadInt(m_db, r.dbRange))
        return false;
    r.inches = m_inches->isChecked() ? 1 : 0;
    if (!ReadDouble(m_width, r.pictureWidth) || !ReadDouble(m_height, r.pictureHeight))
        return false;
    r.colour = m_colour->isChecked() ? 1 : 0;
    r.frequencyGrid = m_freqGrid->isChecked() ? 1 : 0;
    if (!ReadInt(m_freqSpacing, r.frequencyGridStepHz))
        return false;
    r.levelGrid = m_powerGrid->isChecked() ? 1 : 0;
    if (!ReadInt(m_powerSpacing, r.levelGridStepDb) || !ReadInt(m_lpc, r.lpcOrder))
        return false;
    r.drawLpc = m_drawLpc->isChecked() ? 1 : 0;
    values = r;
    return true;
}

void COptionFFTLPC::EnableEdits() {
    m_db->setEnabled(m_absolute->isChecked());
    m_freqSpacing->setEnabled(m_freqGrid->isChecked());
    m_powerSpacing->setEnabled(m_powerGrid->isChecked());
}

void COptionFFTLPC::OnSizeChosen(int index) {
    if (!ReadControls())
        return;
    // The new size also resets the applied window to that size's largest allowed window before the
    // reload.
    values.sizeIndex = std::clamp(index, 0, kFftSizeCount - 1);
    values.points = FftPointsOfIndex(values.sizeIndex);
    values.windowMs = MaxAppliedWindowMs(values.points, sampleRate);
    LoadControls();
}

void COptionFFTLPC::OnAppliedWindowChanged() {
    bool ok = false;
    // A non-number is ignored here and reported by ReadControls on OK. Only a value above the
    // current size's maximum is replaced.
    const int typed = m_window->text().trimmed().toInt(&ok);
    const int maxWindow = MaxAppliedWindowMs(FftPointsOfIndex(m_size->currentIndex()), sampleRate);
    if (!ok || typed <= maxWindow)
        return;
    m_prompts.Beep();
    m_prompts.Message(kAppliedWindowAdjusted, platform::Buttons::Ok, platform::Icon::Warning);
    SetInt(m_window, maxWindow);
}

void COptionFFTLPC::OnRangeChanged() {
    bool ok = false;
    const int typed = m_range->text().trimmed().toInt(&ok);
    // The window's own limit, so the adjusted range is one it accepts.
    const int maxRange = MaxAnalysisFrequency(sampleRate);
    if (!ok || typed <= maxRange)
        return;
    m_prompts.Beep();
    m_prompts.Message(kDisplayFrequencyAdjusted, platform::Buttons::Ok, platform::Icon::Warning);
    SetInt(m_range, maxRange);
}

void COptionFFTLPC::OnLpcOrderDone() {
    bool ok = false;
    // Rewrites a typed number as EvenLpcOrder returns it; text that is not a number is left for
    // ReadControls.
    const int typed = m_lpc->text().trimmed().toInt(&ok);
    if (ok)
        SetInt(m_lpc, EvenLpcOrder(typed));
}

void COptionFFTLPC::OnDefaultSize() {
    // Reads first so FftLpcDefaults starts from what is currently typed. A failed read leaves
    // everything as it was.
    if (!ReadControls())
        return;
    values = FftLpcDefaults(values, sampleRate);
    LoadControls();
}

// Turns a refusal's field number into the control to focus. Numbers without a control here give
// nullptr.
QWidget* COptionFFTLPC::FieldWidget(int field) const {
    switch (field) {
    case 0: return m_size;
    case 2: return m_window;
    case 3: return m_step;
    case 4: return m_range;
    case 6: return m_db;
    case 10: return m_freqSpacing;
    case 12: return m_powerSpacing;
    case 13: return m_lpc;
    case kFftLpcWidthField: return m_width;
    case kFftLpcHeightField: return m_height;
    default: return nullptr;
    }
}

void COptionFFTLPC::accept() {
    // Adjusts the LPC order first so the checked order is the adjusted one, even when
    // editingFinished has not fired yet.
    OnLpcOrderDone();
    if (!ReadControls())
        return;
    // ReadControls has already stored the read values, so after a refusal values holds them while
    // the dialog stays open.
    if (const auto refusal = ValidateFftLpcOptions(values, sampleRate)) {
        Refuse(FieldWidget(refusal->field), refusal->message);
        return;
    }
    OptionDialogBase::accept();
}

}  // namespace vocomet
