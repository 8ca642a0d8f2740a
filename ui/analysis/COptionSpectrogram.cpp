/*
 * Builds the spectrogram options dialog around a SpectrogramSettings and a sample rate, with the
 * same load, read and validate cycle as the other option dialogs. The first show fills the
 * window-size list from sampleRate and loads values into the controls. OK evens out the LPC order,
 * reads every control into a copy and commits it only when all edits parse.
 * ValidateSpectrogramOptions can then refuse a field before the dialog closes. Defaults hands the
 * read values and sampleRate to SpectrogramDefaults and reloads, while picking a size in the list
 * writes sizeIndex and points to values at once, without waiting for OK.
 */
#include "ui/analysis/COptionSpectrogram.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "analysis/AnalysisLimits.h"

namespace vocomet {

COptionSpectrogram::COptionSpectrogram(platform::UserPrompts& prompts, QWidget* parent)
    : OptionDialogBase(QStringLiteral("Spectrogram Option"), prompts, parent) {
    auto* top = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    top->addLayout(grid);
    grid->addWidget(new QLabel(QStringLiteral("Bandwidth (Window Length)  = "), this), 0, 0);
    m_size = new QComboBox(this);
    grid->addWidget(m_size, 0, 1, 1, 2);
    m_range = AddEdit(grid, 1, QStringLiteral("Frequency range (Hz) = "));
    m_dynamic = AddEdit(grid, 2, QStringLiteral("Dynamic range (dB) = "));
    m_preEmphasis = AddEdit(grid, 3, QStringLiteral("Pre-Emphasis (0-1)(0 adds nothing)"));

    auto* tracking = new QGroupBox(QStringLiteral("Formant Tracking"), this);
    auto* tg = new QGridLayout(tracking);
    m_formants = new QCheckBox(QStringLiteral("Display formants"), tracking);
    tg->addWidget(m_formants, 0, 0);
    tg->addWidget(new QLabel(QStringLiteral("Formant tracking LPC coefficients        = "), tracking), 1, 0);
    m_lpc = new QLineEdit(tracking);
    m_lpc->setMaximumWidth(90);
    tg->addWidget(m_lpc, 1, 1);
    top->addWidget(tracking);

    auto* draw = new QGridLayout;
    top->addLayout(draw);
    auto* unit = new QButtonGroup(this);
    m_inches = new QRadioButton(QStringLiteral("inches"), this);
    m_cm = new QRadioButton(QStringLiteral("cm"), this);
    unit->addButton(m_inches);
    unit->addButton(m_cm);
    draw->addWidget(m_inches, 0, 0);
    draw->addWidget(m_cm, 0, 1);
    m_height = AddEdit(draw, 1, QStringLiteral("Height  ="));
    m_width = AddEdit(draw, 2, QStringLiteral("Width   = "));
    m_drawAudio = new QCheckBox(QStringLiteral("Draw Audio "), this);
    m_drawLabels = new QCheckBox(QStringLiteral("Draw Labels"), this);
    draw->addWidget(m_drawAudio, 3, 0);
    draw->addWidget(m_drawLabels, 3, 1);
    m_freqGrid = new QCheckBox(QStringLiteral("Add frequency grid with spacing (Hz)   = "), this);
    m_freqSpacing = new QLineEdit(this);
    m_freqSpacing->setMaximumWidth(90);
    draw->addWidget(m_freqGrid, 4, 0);
    draw->addWidget(m_freqSpacing, 4, 1);
    m_timeGrid = new QCheckBox(QStringLiteral("Add time grid with spacing (ms)            ="), this);
    m_timeSpacing = new QLineEdit(this);
    m_timeSpacing->setMaximumWidth(90);
    draw->addWidget(m_timeGrid, 5, 0);
    draw->addWidget(m_timeSpacing, 5, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* defaults = buttons->addButton(QStringLiteral("Defaults"), QDialogButtonBox::ResetRole);
    top->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &COptionSpectrogram::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &COptionSpectrogram::reject);
    connect(defaults, &QPushButton::clicked, this, &COptionSpectrogram::OnDefaults);
    // activated fires only for a user pick, not for setCurrentIndex in LoadControls, so loading
    // never writes back here. The index is clamped to the known sizes, and points is kept in step
    // with it.
    connect(m_size, &QComboBox::activated, this, [this](int index) {
        values.sizeIndex = std::clamp(index, 0, kFftSizeCount - 1);
        values.points = FftPointsOfIndex(values.sizeIndex);
    });
    // When the LPC edit loses focus or Enter is pressed, a whole number is replaced by
    // EvenLpcOrder of it; other text is left for ReadInt to deal with on OK.
    connect(m_lpc, &QLineEdit::editingFinished, this, [this] {
        bool ok = false;
        const int typed = m_lpc->text().trimmed().toInt(&ok);
        if (ok)
            SetInt(m_lpc, EvenLpcOrder(typed));
    });
    connect(m_freqGrid, &QCheckBox::toggled, this, [this] { EnableEdits(); });
    connect(m_timeGrid, &QCheckBox::toggled, this, [this] { EnableEdits(); });
}

void COptionSpectrogram::showEvent(QShowEvent* event) {
    if (!m_initialised)
        OnInitDialog();
    OptionDialogBase::showEvent(event);
}

void COptionSpectrogram::OnInitDialog() {
    m_initialised = true;
    // Cleared first so a second call does not append the labels again. The labels depend on
    // sampleRate, which must therefore be set before the dialog is first shown.
    m_size->clear();
    for (int i = 0; i < kFftSizeCount; ++i)
        m_size->addItem(QString::fromStdString(FftSizeLabel(i, sampleRate)));
    LoadControls();
}

void COptionSpectrogram::LoadControls() {
    const SpectrogramSettings& v = values;
    // An out-of-range sizeIndex is shown clamped to the first or last size; for example, -1 shows
    // the first.
    m_size->setCurrentIndex(std::clamp(v.sizeIndex, 0, kFftSizeCount - 1));
    SetInt(m_range, v.topFrequencyHz);
    SetInt(m_dynamic, v.dynamicRangeDb);
    SetDouble(m_preEmphasis, values.preEmphasis);
    m_formants->setChecked(v.trackFormants != 0);
    SetInt(m_lpc, v.lpcOrder);
    SetPair(m_inches, m_cm, v.inches != 0);
    SetDouble(m_height, values.pictureWidth);
    SetDouble(m_width, values.pictureHeight);
    m_drawAudio->setChecked(v.drawAudio != 0);
    m_drawLabels->setChecked(v.drawLabels != 0);
    m_freqGrid->setChecked(v.frequencyGrid != 0);
    SetInt(m_freqSpacing, v.frequencyGridStepHz);
    m_timeGrid->setChecked(v.timeGrid != 0);
    SetInt(m_timeSpacing, v.timeGridStepMs);
    // Needed because setChecked emits toggled only on a change, so an unchanged grid box would not
    // refresh its spacing edit.
    EnableEdits();
}

bool COptionSpectrogram::ReadControls() {
    SpectrogramSettings r = values;
    // currentIndex is -1 when the list is empty, and that is read as size 0. points is recomputed
    // from the index rather than taken from values.
    r.sizeIndex = std::max(m_size->currentIndex(), 0);
    r.points = FftPointsOfIndex(r.sizeIndex);
    // Each ReadInt or ReadDouble failure returns at once, before values is touched, so a partial
    // read never reaches values.
    if (!ReadInt(m_range, r.topFrequencyHz) || !ReadInt(m_dynamic, r.dynamicRangeDb) ||
        !ReadDouble(m_preEmphasis, r.preEmphasis))
        return false;
    r.trackFormants = m_formants->isChecked() ? 1 : 0;
    if (!ReadInt(m_lpc, r.lpcOrder))
        return false;
    r.inches = m_inches->isChecked() ? 1 : 0;
    if (!ReadDouble(m_height, r.pictureWidth) || !ReadDouble(m_width, r.pictureHeight))
        return false;
    r.drawAudio = m_drawAudio->isChecked() ? 1 : 0;
    r.drawLabels = m_drawLabels->isChecked() ? 1 : 0;
    r.frequencyGrid = m_freqGrid->isChecked() ? 1 : 0;
    if (!ReadInt(m_freqSpacing, r.frequencyGridStepHz))
        return false;
    r.timeGrid = m_timeGrid->isChecked() ? 1 : 0;
    if (!ReadInt(m_timeSpacing, r.timeGridStepMs))
        return false;
    values = r;
    return true;
}

void COptionSpectrogram::EnableEdits() {
    m_freqSpacing->setEnabled(m_freqGrid->isChecked());
    m_timeSpacing->setEnabled(m_timeGrid->isChecked());
}

void COptionSpectrogram::OnDefaults() {
    // Reads first so SpectrogramDefaults sees the typed values together with sampleRate; a parse
    // failure leaves everything as it was.
    if (!ReadControls())
        return;
    values = SpectrogramDefaults(values, sampleRate);
    LoadControls();
}

// Translates a refusal's field number into the control holding it. The numbers follow the
// validator's numbering, and fields with no control here give nullptr.
QWidget* COptionSpectrogram::FieldWidget(int field) const {
    switch (field) {
    case 1: return m_size;
    case 2: return m_range;
    case 3: return m_dynamic;
    case 5: return m_lpc;
    case 11: return m_freqSpacing;
    case 13: return m_timeSpacing;
    case kSpectrogramPreEmphasisField: return m_preEmphasis;
    case kSpectrogramFirstSizeField: return m_height;
    case kSpectrogramSecondSizeField: return m_width;
    default: return nullptr;
    }
}

void COptionSpectrogram::accept() {
    // Repeats the editingFinished normalisation, so the order that is read and validated has been
    // evened whatever order the signals arrive in.
    bool ok = false;
    const int typed = m_lpc->text().trimmed().toInt(&ok);
    if (ok)
        SetInt(m_lpc, EvenLpcOrder(typed));
    if (!ReadControls())
        return;
    // A refusal keeps the dialog open, with values already holding what was read.
    if (const auto refusal = ValidateSpectrogramOptions(values, sampleRate)) {
        Refuse(FieldWidget(refusal->field), refusal->message);
        return;
    }
    OptionDialogBase::accept();
}

}  // namespace vocomet
