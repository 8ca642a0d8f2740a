/*
 * Builds the pitch options dialog and moves a PitchSettings between it and its edits, check boxes
 * and radio pairs. The first show loads values into the controls. OK reads every control into a
 * copy and commits it to values only when every edit parses. It then asks ValidatePitchOptions,
 * and on a refusal points at the offending widget instead of closing. Defaults reads the controls
 * the same way, passes the result to PitchDefaults and loads what comes back, while the two grid
 * boxes enable or disable their spacing edits whenever they toggle.
 */
#include "ui/analysis/COptionPitch.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

#include "analysis/AnalysisLimits.h"

namespace vocomet {

namespace {

// Narrow edit for the paired range fields and the grid spacings, which sit in the grid's later
// columns beside a label.
QLineEdit* SmallEdit(QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setMaximumWidth(70);
    return e;
}

}  // namespace

COptionPitch::COptionPitch(platform::UserPrompts& prompts, QWidget* parent)
    : OptionDialogBase(QStringLiteral("Pitch option"), prompts, parent) {
    auto* top = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    top->addLayout(grid);
    m_window = AddEdit(grid, 0, QStringLiteral("Window length (ms)  = "));
    m_step = AddEdit(grid, 1, QStringLiteral("Step size (ms)           = "));
    grid->addWidget(new QLabel(QStringLiteral("Calculation range (Hz)  = "), this), 2, 0);
    m_calcLow = SmallEdit(this);
    m_calcHigh = SmallEdit(this);
    grid->addWidget(m_calcLow, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("to"), this), 2, 2);
    grid->addWidget(m_calcHigh, 2, 3);
    grid->addWidget(new QLabel(QStringLiteral("Display range (Hz)        = "), this), 3, 0);
    m_displayLow = SmallEdit(this);
    m_displayHigh = SmallEdit(this);
    grid->addWidget(m_displayLow, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("to"), this), 3, 2);
    grid->addWidget(m_displayHigh, 3, 3);
    m_deviation = AddEdit(grid, 4, QStringLiteral("Frequency deviation (Hz) = "));
    m_threshold = AddEdit(grid, 5, QStringLiteral("Tracking threshold (%)     = "));
    m_freqGrid = new QCheckBox(QStringLiteral("Add Frequency grid with spacing (Hz) = "), this);
    m_freqSpacing = SmallEdit(this);
    grid->addWidget(m_freqGrid, 6, 0);
    grid->addWidget(m_freqSpacing, 6, 1);
    m_timeGrid = new QCheckBox(QStringLiteral("Add Time grid with spacing (ms)          = "), this);
    m_timeSpacing = SmallEdit(this);
    grid->addWidget(m_timeGrid, 7, 0);
    grid->addWidget(m_timeSpacing, 7, 1);
    auto* note = new QLabel(QStringLiteral("Note: A value of 0 will make the time grids adjust automatically to the zoomed window."), this);
    note->setWordWrap(true);
    // The note spans all four columns so it wraps under both range pairs instead of widening the
    // first column.
    grid->addWidget(note, 8, 0, 1, 4);

    auto* adds = new QHBoxLayout;
    m_addAudio = new QCheckBox(QStringLiteral("Add audio"), this);
    m_addIntensity = new QCheckBox(QStringLiteral("Add Intensity"), this);
    m_addLabels = new QCheckBox(QStringLiteral("Add Labels"), this);
    adds->addWidget(m_addAudio);
    adds->addWidget(m_addIntensity);
    adds->addWidget(m_addLabels);
    top->addLayout(adds);

    auto* print = new QGridLayout;
    top->addLayout(print);
    // Each radio pair gets its own exclusive group, so choosing a colour mode never clears the
    // unit choice or the reverse.
    auto* colour = new QButtonGroup(this);
    m_colour = new QRadioButton(QStringLiteral("Color"), this);
    m_blackWhite = new QRadioButton(QStringLiteral("Black White"), this);
    colour->addButton(m_colour);
    colour->addButton(m_blackWhite);
    auto* unit = new QButtonGroup(this);
    m_inches = new QRadioButton(QStringLiteral("Inches"), this);
    m_cm = new QRadioButton(QStringLiteral("cm"), this);
    unit->addButton(m_inches);
    unit->addButton(m_cm);
    print->addWidget(m_colour, 0, 0);
    print->addWidget(m_blackWhite, 0, 1);
    print->addWidget(m_inches, 1, 0);
    print->addWidget(m_cm, 1, 1);
    m_width = AddEdit(print, 2, QStringLiteral("width  = "));
    m_height = AddEdit(print, 3, QStringLiteral("heigth = "));
    print->setColumnStretch(2, 1);

    auto* method = new QGroupBox(QStringLiteral("Calculation Method"), this);
    auto* mg = new QHBoxLayout(method);
    auto* methods = new QButtonGroup(this);
    m_cepstral = new QRadioButton(QStringLiteral("Cepstral"), method);
    // The hidden second button lets the exclusive group hold a state where Cepstral is unchecked;
    // that is how a method other than 1 is shown, and it reads back as 0.
    m_otherMethod = new QRadioButton(method);
    m_otherMethod->hide();
    methods->addButton(m_cepstral);
    methods->addButton(m_otherMethod);
    mg->addWidget(m_cepstral);
    top->addWidget(method);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* defaults = buttons->addButton(QStringLiteral("Defaults "), QDialogButtonBox::ResetRole);
    top->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &COptionPitch::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &COptionPitch::reject);
    connect(defaults, &QPushButton::clicked, this, &COptionPitch::OnDefaults);
    // Toggling either grid box only changes which spacing edit is enabled; values is untouched
    // until OK or Defaults.
    connect(m_freqGrid, &QCheckBox::toggled, this, [this] { EnableEdits(); });
    connect(m_timeGrid, &QCheckBox::toggled, this, [this] { EnableEdits(); });
}

void COptionPitch::showEvent(QShowEvent* event) {
    // The controls are loaded on the first show, not in the constructor, so values filled in after
    // construction are what appears; later shows keep whatever the user typed.
    if (!m_initialised)
        OnInitDialog();
    OptionDialogBase::showEvent(event);
}

void COptionPitch::OnInitDialog() {
    m_initialised = true;
    LoadControls();
}

void COptionPitch::LoadControls() {
    // Doubles go in truncated toward zero, and NaN or infinity go in as 0: 12.9 ms shows as 12 and
    // -3.7 as -3.
    const auto whole = [](double v) -> long long { return std::isfinite(v) ? static_cast<long long>(v) : 0; };
    const PitchSettings& v = values;
    SetInt(m_window, whole(v.windowMs));
    SetInt(m_step, whole(v.stepMs));
    SetInt(m_calcHigh, whole(v.upperLimitHz));
    SetInt(m_calcLow, whole(v.lowerLimitHz));
    SetInt(m_threshold, whole(v.thresholdPercent));
    SetInt(m_deviation, whole(v.deviationHz));
    // The display range and grid spacings are passed to SetInt as they are, without the truncation
    // above.
    SetInt(m_displayHigh, v.displayUpperHz);
    SetInt(m_displayLow, v.displayLowerHz);
    m_freqGrid->setChecked(v.frequencyGrid != 0);
    SetInt(m_freqSpacing, v.frequencyGridStepHz);
    m_timeGrid->setChecked(v.timeGrid != 0);
    SetInt(m_timeSpacing, v.timeGridStepMs);
    SetPair(m_cepstral, m_otherMethod, v.method == 1);
    m_addAudio->setChecked(v.addAudio != 0);
    m_addIntensity->setChecked(v.addIntensity != 0);
    m_addLabels->setChecked(v.addLabels != 0);
    SetPair(m_colour, m_blackWhite, v.colour != 0);
    SetPair(m_inches, m_cm, v.inches != 0);
    SetDouble(m_width, values.pictureWidth);
    SetDouble(m_height, values.pictureHeight);
    // Needed because setChecked emits toggled only when the state actually changes, so an
    // unchanged box would not refresh its edit.
    EnableEdits();
}

bool COptionPitch::ReadControls() {
    // Works on a copy so a failed parse leaves values exactly as it was. The slots of i follow the
    // settings order used below, but the edits are read top to bottom as they appear, so the first
    // unparsable edit on screen is the one that stops the read.
    PitchSettings read = values;
    int i[12] = {};
    if (!ReadInt(m_window, i[0]) || !ReadInt(m_step, i[1]) || !ReadInt(m_calcLow, i[3]) ||
        !ReadInt(m_calcHigh, i[2]) || !ReadInt(m_displayLow, i[5]) || !ReadInt(m_displayHigh, i[4]) ||
        !ReadInt(m_deviation, i[7]) || !ReadInt(m_threshold, i[6]) || !ReadInt(m_freqSpacing, i[8]) ||
        !ReadInt(m_timeSpacing, i[9]) || !ReadDouble(m_width, read.pictureWidth) ||
        !ReadDouble(m_height, read.pictureHeight))
        return false;
    read.windowMs = i[0];
    read.stepMs = i[1];
    read.upperLimitHz = i[2];
    read.lowerLimitHz = i[3];
    read.thresholdPercent = i[6];
    read.deviationHz = i[7];
    read.displayUpperHz = i[4];
    read.displayLowerHz = i[5];
    // Check boxes and radio buttons are taken only after every edit has parsed.
    read.frequencyGrid = m_freqGrid->isChecked() ? 1 : 0;
    read.frequencyGridStepHz = i[8];
    read.timeGrid = m_timeGrid->isChecked() ? 1 : 0;
    read.timeGridStepMs = i[9];
    // Any state but Cepstral, including the hidden button, reads back as method 0.
    read.method = m_cepstral->isChecked() ? 1 : 0;
    read.addAudio = m_addAudio->isChecked() ? 1 : 0;
    read.addIntensity = m_addIntensity->isChecked() ? 1 : 0;
    read.addLabels = m_addLabels->isChecked() ? 1 : 0;
    read.colour = m_colour->isChecked() ? 1 : 0;
    read.inches = m_inches->isChecked() ? 1 : 0;
    values = read;
    return true;
}

void COptionPitch::EnableEdits() {
    // Disabling only blocks typing: ReadControls still reads a disabled spacing edit, so text left
    // in it still takes part in the parse.
    m_freqSpacing->setEnabled(m_freqGrid->isChecked());
    m_timeSpacing->setEnabled(m_timeGrid->isChecked());
}

void COptionPitch::OnDefaults() {
    // Reads first so PitchDefaults receives what the user has typed so far; if any edit fails to
    // parse, nothing is reset.
    if (!ReadControls())
        return;
    values = PitchDefaults(values);
    LoadControls();
}

// Maps the field number a validation refusal carries to the control that holds it. Fields 0 to 5
// and the kPitchIntsField offsets follow the validator's numbering, not the layout order, and any
// other field yields nullptr.
QWidget* COptionPitch::FieldWidget(int field) const {
    switch (field) {
    case 0: return m_window;
    case 1: return m_step;
    case 2: return m_calcHigh;
    case 3: return m_calcLow;
    case 4: return m_threshold;
    case 5: return m_deviation;
    case kPitchIntsField + 0: return m_displayHigh;
    case kPitchIntsField + 1: return m_displayLow;
    case kPitchIntsField + 3: return m_freqSpacing;
    case kPitchIntsField + 5: return m_timeSpacing;
    case kPitchWidthField: return m_width;
    case kPitchHeightField: return m_height;
    default: return nullptr;
    }
}

void COptionPitch::accept() {
    // A parse failure keeps the dialog open with values unchanged.
    if (!ReadControls())
        return;
    // Validation runs on values itself, so after a refusal values already holds the typed numbers
    // even though the dialog stays open.
    if (const auto refusal = ValidatePitchOptions(values)) {
        Refuse(FieldWidget(refusal->field), refusal->message);
        return;
    }
    OptionDialogBase::accept();
}

}  // namespace vocomet
