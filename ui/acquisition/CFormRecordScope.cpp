/*
 * Shows a live scope for a one- or two-channel audio box and records its samples to a file that
 * the document can take over. The form registers a Client with the USB worker. The Client keeps
 * only the newest block in a one-slot mailbox and posts one DrawBlock to the UI thread. DrawBlock
 * scrolls the waveforms and a spectrogram left by one block and redraws the newest spectrum. The
 * controls write straight into the application's shared recording settings and resend the local or
 * DSP setup to the device. The buttons switch the worker's recordingFlag; Save and the save
 * question stop the worker before the document reads the file, and the destructor deletes any file
 * the document did not take. OnInitialUpdate must run before use, since it creates the buttons and
 * the block buffer and starts sampling 200 ms later.
 */
#include "ui/acquisition/CFormRecordScope.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "acquisition/CUSBHardware.h"
#include "ui/acquisition/ZoomArrows.h"
#include "ui/widgets/CButtonST.h"
#include "ui/widgets/DrawingRoutines.h"
#include "core/ApplicationState.h"
#include "core/COrielDoc.h"
#include "dsp/CMathFunc.h"
#include "platform/ByteCodec.h"
#include "platform/File.h"

namespace vocomet {

namespace {

// Ordered like the rate combo's items, so combo index 0 is 44100, 1 is 22050 and 2 is 11025.
constexpr int kRates[3] = {44100, 22050, 11025};
// The spectrum levels a column is resampled to at most (one per pixel row).
constexpr int kMaxSpectrumPoints = 2048;
constexpr QRgb kRed = qRgb(255, 0, 0);

// Maps a rate back to its combo index: 11025 gives 2, 44100 gives 0, and anything else (22050, 0,
// 48000) gives 1, the same fallback that SampleRate uses.
int RateIndex(int rate) { return rate == 11025 ? 2 : rate == 44100 ? 0 : 1; }

// Frames are 8 bytes holding two little-endian 32-bit words, so frame 3, word 1 starts at byte 28.
// The caller keeps 8*frame+4*word+4 inside the block; DrawBlock keeps frames below 1023 and the
// block at kSampleBlockBytes.
std::int32_t Word(const std::vector<std::uint8_t>& block, std::size_t frame, int word) {
    return static_cast<std::int32_t>(platform::GetU32LE(&block[8 * frame + 4 * static_cast<std::size_t>(word)]));
}

}  // namespace

// The worker's side: the newest block into the slot, one redraw queued.
class CFormRecordScope::Client final : public UsbThreadClient {
public:
    explicit Client(CFormRecordScope& form) : m_form(form) {}

    // Runs on the worker thread. Each call overwrites the slot, so when the UI falls behind the
    // blocks in between are never drawn, while the worker still writes them to the file. The
    // recorded count is stored with the block so the time shown follows the file.
    void OnSampleBlock(const std::uint8_t* block, std::size_t bytes, std::int64_t recorded) override {
        bool queue = false;
        {
            std::lock_guard<std::mutex> lock(m_form.m_slotMutex);
            m_form.m_slot.assign(block, block + bytes);
            m_form.m_slotRecorded = recorded;
            // A draw is posted only when the slot goes from empty to full. TakeNewestBlock clears
            // m_slotFull under the same mutex, so the first block after each draw posts again and
            // at most one DrawBlock waits in the queue.
            queue = !m_form.m_slotFull;
            m_form.m_slotFull = true;
        }
        // Posted after the lock is released, so the worker never holds the slot mutex while
        // queueing.
        if (queue)
            QMetaObject::invokeMethod(&m_form, [f = &m_form] { f->DrawBlock(); }, Qt::QueuedConnection);
    }
    // Copies the text into the queued lambda so it outlives the worker's string; the beep, when
    // asked for, sounds before the box opens on the UI thread.
    void OnDeviceMessage(const std::string& text, bool beep) override {
        QMetaObject::invokeMethod(
            &m_form,
            [f = &m_form, text, beep] {
                if (beep)
                    f->m_prompts.Beep();
                f->m_prompts.Message(text, platform::Buttons::Ok, platform::Icon::None);
            },
            Qt::QueuedConnection);
    }

private:
    CFormRecordScope& m_form;
};

// The worker may be null; then no client is registered, and sampling, stopping and the buttons'
// flag changes all skip it. The client is registered here so the cookie exists before
// StartSampling passes it in the sample request. The buttons are created later, in
// OnInitialUpdate.
CFormRecordScope::CFormRecordScope(COrielDoc& doc, std::shared_ptr<platform::File> recordingFile, CUSBThread* worker,
                                   QWidget* parent)
    : QWidget(parent), m_doc(doc), m_prompts(doc.Prompts()), m_formOpen(doc.App().acquisition),
      m_file(std::move(recordingFile)), m_worker(worker) {
    setObjectName(QStringLiteral("recordScopeForm"));
    setAutoFillBackground(true);
    m_client = std::make_unique<Client>(*this);
    if (m_worker)
        m_cookie = m_worker->RegisterClient(m_client.get());
    // Started by OnInitialUpdate; while it is pending, WritesWhenRecording counts the form as
    // about to write.
    m_startTimer.setSingleShot(true);
    connect(&m_startTimer, &QTimer::timeout, this, [this] { StartSampling(); });
    BuildControls();
}

// Stops the timer so StartSampling cannot fire on a dying form. It stops the worker before
// unregistering so no block arrives for a client that is going away. A file the document never
// took is then closed and deleted.
CFormRecordScope::~CFormRecordScope() {
    m_startTimer.stop();
    if (m_worker) {
        StopWorker();
        m_worker->UnregisterClient(m_cookie);
    }
    if (m_file && !m_fileTaken && m_file->IsOpen()) {
        // A recording the user did not keep is not left behind.
        const std::string path = m_file->GetFilePath();
        m_file->Close();
        // The error code keeps a failed remove from throwing out of the destructor; the file is
        // then left in place.
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove(path, ignored);
    }
}

// Returns a reference into the application's recordingForm array, so every write here also changes
// the stored settings for the next form. The index must lie inside that array.
int& CFormRecordScope::Setting(int index) { return m_doc.App().settings.recordingForm[static_cast<std::size_t>(index)]; }

// Any stored rate other than 11025 or 44100 reads as 22050, so 0 or 48000 both give 22050.
int CFormRecordScope::SampleRate() const {
    const int r = m_doc.App().settings.recordingForm[kFormAudioBoxRate];
    return r == 11025 || r == 44100 ? r : 22050;
}

// Only a stored 2 means stereo; every other value, including 0, means mono.
int CFormRecordScope::ChannelCount() const {
    return m_doc.App().settings.recordingForm[kFormAudioBoxChannels] == 2 ? 2 : 1;
}

// Without an open file with a path, Record changes only the display state and nothing is written.
bool CFormRecordScope::HasRecordingFile() const {
    return m_file && m_file->IsOpen() && !m_file->GetFilePath().empty();
}

QString CFormRecordScope::RecordTimeText() const { return m_recordTime ? m_recordTime->text() : QString(); }

// Clears the flag before StopRun so that no further block is written while the run ends.
void CFormRecordScope::StopWorker() {
    if (!m_worker)
        return;
    m_worker->recordingFlag.store(0);
    m_worker->StopRun();
}

// ---- controls ---------------------------------------------------------------

void CFormRecordScope::BuildControls() {
    // Puts a label at (x, y) and a 24 px combo 16 px below it, then returns the combo.
    const auto combo = [this](const char* caption, int x, int y, int w, const QStringList& items) {
        auto* label = new QLabel(QString::fromLatin1(caption), this);
        // A caption wider than its box runs on to the right, whole.
        label->setGeometry(x, y, std::max(w, label->sizeHint().width()), 16);
        auto* c = new QComboBox(this);
        c->setGeometry(x, y + 16, w, 24);
        c->addItems(items);
        return c;
    };
    // The item orders carry meaning: the mode index plus one is the channel count, source 0 is mic
    // and 1 is line, FFT index i means 64<<i points, and range index i means 30+10i dB.
    rateCombo = combo("Sample Rate", 5, 4, 90, {"44100", "22050", "11025"});
    modeCombo = combo("Mode", 100, 4, 75, {"Mono", "Stereo"});
    sourceCombo = combo("Source", 180, 4, 65, {"Mic", "Line"});
    QStringList gains;
    // Items come from kGainTable in order, so a combo index equals a table row; the handlers clamp
    // it to 0..9.
    for (const GainRow& g : kGainTable)
        gains << QString::number(g.gain);
    gainCombo = combo("Gain", 250, 4, 65, gains);
    phantomCombo = combo("Phan. Pwr", 320, 4, 70, {"No", "Yes"});
    balanceCombo = combo("Bal/Unbal.", 395, 4, 100, {"Balanced", "UnBalanced"});
    fftCombo = combo("FFT (pts)= ", 5, 50, 90, {"64", "128", "256", "512", "1024"});
    QStringList ranges;
    for (int r = 30; r <= 100; r += 10)
        ranges << QString::number(r);
    rangeCombo = combo("Dyna. Range(dB) = ", 100, 50, 120, ranges);
    // Left empty here; FillFrequencyCombo fills it from the sample rate.
    frequencyCombo = combo("Freq. Range (Hz)", 225, 50, 90, {});

    auto* display = new QLabel(QStringLiteral("Display"), this);
    display->setGeometry(500, 4, 80, 16);
    m_displayGroup = new QButtonGroup(this);
    const char* displayNames[2] = {"Absolute", "Relative"};
    // The button ids go straight into the settings through idClicked: display 0 is absolute and 1
    // is relative, which DrawBlock reads as setting 1.
    for (int i = 0; i < 2; ++i) {
        auto* r = new QRadioButton(QString::fromLatin1(displayNames[i]), this);
        r->setGeometry(500, 20 + 20 * i, 85, 20);
        m_displayGroup->addButton(r, i);
    }
    auto* talk = new QLabel(QStringLiteral("TalkThru"), this);
    talk->setGeometry(590, 4, 80, 16);
    m_talkGroup = new QButtonGroup(this);
    const char* talkNames[2] = {"Yes", "No"};
    // For TalkThru, id 0 is "Yes" and id 1 is "No"; the id is stored as kFormTalkThrough.
    for (int i = 0; i < 2; ++i) {
        auto* r = new QRadioButton(QString::fromLatin1(talkNames[i]), this);
        r->setGeometry(590, 20 + 20 * i, 60, 20);
        m_talkGroup->addButton(r, i);
    }
    // Only the sign of the delta matters to OnZoom.
    AddZoomArrows(this, 318, 70, [this](int delta) { OnZoom(delta); });

    auto* caption = new QLabel(QStringLiteral("Record time"), this);
    caption->setGeometry(395, 100, 90, 15);
    m_recordTime = new QLabel(this);
    m_recordTime->setObjectName(QStringLiteral("recordTime"));
    m_recordTime->setGeometry(395, 120, 90, 35);
    QFont big = m_recordTime->font();
    big.setPixelSize(22);
    m_recordTime->setFont(big);
    QPalette pal = m_recordTime->palette();
    pal.setColor(QPalette::WindowText, Qt::red);
    m_recordTime->setPalette(pal);

    m_leftCaption = new QLabel(QStringLiteral("Left"), this);
    m_rightCaption = new QLabel(QStringLiteral("Right"), this);
    m_fftCaption = new QLabel(QStringLiteral("FFT Left Channel"), this);

    // activated fires only on a user's choice, not on setCurrentIndex. So the index changes made
    // by OnInitialUpdate and by the locked rate or mode resets do not re-enter these handlers.
    connect(rateCombo, &QComboBox::activated, this, [this](int i) { OnRateChanged(i); });
    connect(modeCombo, &QComboBox::activated, this, [this](int i) { OnModeChanged(i); });
    connect(sourceCombo, &QComboBox::activated, this, [this](int i) { OnSourceChanged(i); });
    connect(gainCombo, &QComboBox::activated, this, [this](int i) { OnGainChanged(i); });
    connect(phantomCombo, &QComboBox::activated, this, [this](int i) { OnPhantomChanged(i); });
    connect(balanceCombo, &QComboBox::activated, this, [this](int i) { OnBalanceChanged(i); });
    connect(fftCombo, &QComboBox::activated, this, [this](int i) { OnFftChanged(i); });
    connect(frequencyCombo, &QComboBox::activated, this, [this](int i) { OnFrequencyChanged(i); });
    connect(rangeCombo, &QComboBox::activated, this, [this](int i) { OnRangeChanged(i); });
    connect(m_displayGroup, &QButtonGroup::idClicked, this,
            [this](int id) { Setting(kFormScopeDisplayMode) = id; });
    // Talk-through is one of SetupDsp's arguments, so the DSP setup is resent at once.
    connect(m_talkGroup, &QButtonGroup::idClicked, this, [this](int id) {
        Setting(kFormTalkThrough) = id;
        SendDspSetup();
    });
}

// Adds one entry per kHz up to half the rate, using integer division: 22050 gives 11 entries
// (1000..11000), 44100 gives 22 and 11025 gives 5. A range of 6000 selects index 5, and the clamp
// keeps the selection inside a shorter list.
void CFormRecordScope::FillFrequencyCombo() {
    frequencyCombo->clear();
    const int entries = SampleRate() / 2000;
    for (int i = 1; i <= entries; ++i)
        frequencyCombo->addItem(QString::number(i * 1000));
    frequencyCombo->setCurrentIndex(std::clamp(m_frequencyRange / 1000 - 1, 0, std::max(0, entries - 1)));
}

// For mic, enables the three mic-only combos and restores the remembered mic balance and phantom
// power and the gain of the table row. For line, forces unbalanced, no phantom power and gain 20,
// with code 20*3/10 = 6 in integer arithmetic, shown as edited text rather than a table row.
void CFormRecordScope::ApplySourceToControls() {
    const bool mic = Setting(kFormInputSourceIndex) == 0;
    balanceCombo->setEnabled(mic);
    phantomCombo->setEnabled(mic);
    gainCombo->setEnabled(mic);
    if (mic) {
        Setting(kFormBalance) = m_micBalance;
        Setting(kFormPhantomPower) = m_micPhantom;
        const int g = std::clamp(Setting(kFormGainIndex), 0, 9);
        m_gainValue = kGainTable[static_cast<std::size_t>(g)].gain;
        m_gainCode = kGainTable[static_cast<std::size_t>(g)].code;
        gainCombo->setCurrentIndex(g);
    } else {
        // The line input: unbalanced, no phantom power, gain 20.
        Setting(kFormBalance) = 1;
        Setting(kFormPhantomPower) = 0;
        m_gainValue = 20;
        m_gainCode = 20 * 3 / 10;
        gainCombo->setEditable(true);
        gainCombo->setEditText(QStringLiteral("20"));
    }
    // Editing is switched off again when the source returns to mic.
    if (mic)
        gainCombo->setEditable(false);
    Setting(kFormGainValue) = m_gainValue;
    balanceCombo->setCurrentIndex(Setting(kFormBalance));
    phantomCombo->setCurrentIndex(Setting(kFormPhantomPower));
}

// Normalizes each stored setting into range and writes it back before the controls show it. For
// example, a dynamic range of 47 dB becomes 40, 25 becomes 30, and the frequency range is clamped
// to 1000..rate/2. It returns false, with sampling never started, when the block buffer cannot be
// allocated.
bool CFormRecordScope::OnInitialUpdate() {
    m_updating = true;
    const int rate = SampleRate();
    Setting(kFormAudioBoxRate) = rate;
    rateCombo->setCurrentIndex(RateIndex(rate));
    m_micBalance = Setting(kFormBalance) == 0 ? 0 : 1;
    m_micPhantom = Setting(kFormPhantomPower) == 1 ? 1 : 0;
    // Integer /10*10 rounds down to a multiple of ten before the clamp.
    m_dynamicRange = std::clamp(Setting(kFormScopeRangeDb) / 10 * 10, 30, 100);
    m_frequencyRange = std::clamp(Setting(kFormScopeFrequencyRange), 1000, rate / 2);
    Setting(kFormScopeFrequencyRange) = m_frequencyRange;
    // Frequency grid lines every 1 kHz up to a 6 kHz range, and every 2 kHz above it.
    m_gridStep = m_frequencyRange <= 6000 ? 1000 : 2000;
    // Starts far below any level so that the first relative column sets the running peak.
    m_runningMax = -1e20;

    const int g = std::clamp(Setting(kFormGainIndex), 0, 9);
    Setting(kFormGainIndex) = g;
    gainCombo->setCurrentIndex(g);
    sourceCombo->setCurrentIndex(Setting(kFormInputSourceIndex) == 1 ? 1 : 0);
    Setting(kFormInputSourceIndex) = sourceCombo->currentIndex();
    modeCombo->setCurrentIndex(ChannelCount() - 1);
    // Picks the smallest 64<<i that is at least the stored value, capped at 1024: 300 gives 512
    // (index 3), 2000 gives 1024, and 0 gives 64.
    int fft = Setting(kFormScopeFftPoints);
    int fftIndex = 0;
    while (fftIndex < 4 && (64 << fftIndex) < fft)
        ++fftIndex;
    Setting(kFormScopeFftPoints) = 64 << fftIndex;
    fftCombo->setCurrentIndex(fftIndex);
    rangeCombo->setCurrentIndex((m_dynamicRange - 30) / 10);
    FillFrequencyCombo();
    if (QAbstractButton* b = m_displayGroup->button(Setting(kFormScopeDisplayMode) == 0 ? 0 : 1))
        b->setChecked(true);
    if (QAbstractButton* b = m_talkGroup->button(Setting(kFormTalkThrough) == 1 ? 1 : 0))
        b->setChecked(true);
    ApplySourceToControls();
    m_updating = false;

    // The device gets the normalized settings before any sampling starts.
    SendLocalSetup();
    SendDspSetup();

    // The six buttons in one row.
    struct ButtonPlace {
        const char* text;
        int x;
        const char* tip;
    };
    // The order must match the kFreeze..kCancel indices used with buttons[], and the x positions
    // keep them in one row at y 120.
    const ButtonPlace places[6] = {{"Freeze", 5, "Feeze the recording"},   {"Pause", 60, "Pause the recording"},
                                   {"Record", 135, "Start Recording"},     {"Stop", 190, "Stop Recording"},
                                   {"Save", 265, "Save the recorded file"}, {"Cancel", 320, "Cancel the recording"}};
    for (int i = 0; i < 6; ++i) {
        auto* b = new CButtonST(QString::fromLatin1(places[i].text), this);
        b->PreSubclassWindow(false, true);
        b->setGeometry(places[i].x, 120, 50, 35);
        b->SetAlign(1);
        b->SetStaticEdge(true);
        b->SetFontHeight(10);
        b->SetColor(0, platform::Rgb(0, 255, 255));
        if (i == kFreeze)
            b->SetNormalTextColor(platform::Rgb(0, 0, 255));
        b->SetTooltipText(QString::fromLatin1(places[i].tip));
        b->show();
        buttons[static_cast<std::size_t>(i)] = b;
    }
    // Save stays disabled until OnRecord enables it.
    buttons[kSave]->setEnabled(false);
    connect(buttons[kFreeze], &QPushButton::clicked, this, [this] { OnFreeze(); });
    connect(buttons[kPause], &QPushButton::clicked, this, [this] { OnPause(); });
    connect(buttons[kRecord], &QPushButton::clicked, this, [this] { OnRecord(); });
    connect(buttons[kStop], &QPushButton::clicked, this, [this] { OnStop(); });
    connect(buttons[kSave], &QPushButton::clicked, this, [this] { OnSave(); });
    connect(buttons[kCancel], &QPushButton::clicked, this, [this] { OnCancel(); });

    LayoutPanes();
    // Holds two blocks' worth of bytes; DrawBlock and TakeNewestBlock use only the first
    // kSampleBlockBytes.
    try {
        m_block.assign(2 * kSampleBlockBytes, 0);
    } catch (const std::bad_alloc&) {
        m_prompts.Message(kRecordingBufferError, platform::Buttons::Ok, platform::Icon::Error);
        return false;
    }
    m_drawnBlocks = 0;
    m_recordTime->setText(QString());
    // StartSampling runs 200 ms later through the single-shot timer.
    m_startTimer.start(200);
    return true;
}

// Each send uses a throwaway CUSBHardware. Device errors are reported through the prompts, and a
// UserException is caught after it has been shown, so a failed setup leaves the form running.
void CFormRecordScope::SendLocalSetup() {
    CUSBHardware hw;
    PromptsDeviceReport report(m_prompts);
    hw.SetReport(&report);
    try {
        hw.SetupLocal(22, m_gainCode, Setting(kFormInputSourceIndex), Setting(kFormPhantomPower),
                      Setting(kFormBalance));
    } catch (const platform::UserException&) {
        // Shown; the form goes on.
    }
}

// Carries the channel count, FFT points, rate and talk-through, so every handler that changes one
// of them calls this again.
void CFormRecordScope::SendDspSetup() {
    CUSBHardware hw;
    hw.SetupDsp(m_prompts, ChannelCount(), 0x1000, 0x2000, Setting(kFormScopeFftPoints), Setting(kFormPlayAttenuation),
                SampleRate(), Setting(kFormDspSetupValue), Setting(kFormTalkThrough));
}

// ---- sampling and drawing ------------------------------------------------------

void CFormRecordScope::StartSampling() {
    // Every start clears the state flags and the worker's recording flag, so sampling always
    // begins in scope mode with nothing written. The file goes into the request only when it is
    // usable, and the cookie routes the blocks to this form's client.
    recording = paused = frozen = hasRecorded = 0;
    m_drawnBlocks = 0;
    LayoutPanes();
    if (m_worker) {
        m_worker->channelCount.store(ChannelCount());
        m_worker->recordingFlag.store(0);
        m_worker->RequestSample({HasRecordingFile() ? m_file : nullptr, ChannelCount(), m_cookie});
    }
    update();
}

// The scroll pane starts at x 40 and leaves 200 px on the right; the 175 px spectrum pane sits at
// the right edge; both start at y 170. For example, width 760 with 64 blocks gives 11 px per block
// and new data at x 749. At 22050 Hz, 1024 samples last 46.4 ms, truncated to 46, so the span is
// 64 × 46 = 2944 ms. The images are rebuilt, so every call clears the trace.
void CFormRecordScope::LayoutPanes() {
    const int w = width();
    const int h = height();
    m_scrollRect = QRect(40, 170, std::max(1, w - 240), std::max(1, h - 190));
    m_spectrumRect = QRect(w - 175, 170, 175, std::max(1, h - 190));
    m_pixelsPerBlock = std::max(1, m_scrollRect.width() / std::max(1, m_blocksAcross));
    m_newDataX = m_scrollRect.width() - m_pixelsPerBlock;
    m_paneSpanMs = m_blocksAcross * std::trunc(1024.0 / SampleRate() * 1000.0);

    m_scrollImage = QImage(m_scrollRect.size(), QImage::Format_RGB32);
    m_scrollImage.fill(Qt::white);
    m_spectrumImage = QImage(m_spectrumRect.size(), QImage::Format_RGB32);
    m_spectrumImage.fill(Qt::white);

    // Overlays: white with the frames and level lines, combined with AND.
    m_scrollOverlay = QImage(m_scrollRect.size(), QImage::Format_RGB32);
    // The line at y 102 separates the waveform strips (rows 0..100) from the spectrogram, which
    // starts at row 105.
    m_scrollOverlay.fill(Qt::white);
    {
        QPainter p(&m_scrollOverlay);
        p.setPen(Qt::black);
        p.drawRect(0, 0, m_scrollRect.width() - 1, m_scrollRect.height() - 1);
        p.drawLine(0, 102, m_scrollRect.width(), 102);
    }
    m_spectrumOverlay = QImage(m_spectrumRect.size(), QImage::Format_RGB32);
    m_spectrumOverlay.fill(Qt::white);
    {
        QPainter p(&m_spectrumOverlay);
        p.setPen(Qt::black);
        p.drawRect(0, 0, m_spectrumRect.width() - 1, m_spectrumRect.height() - 1);
        p.setPen(QPen(QColor(170, 170, 170), 1, Qt::DashLine));
        const int ph = m_spectrumRect.height();
        // One dashed line every 10 dB: a range of 60 with height 300 gives y 50, 100, …, 250. The
        // line at 300 falls within 10 px of the bottom and is skipped; paintEvent's labels use the
        // same rule.
        for (int i = 1; i <= m_dynamicRange / 10; ++i) {
            const int y = static_cast<int>(i * 10.0 * ph / m_dynamicRange);
            if (y < ph - 10)
                p.drawLine(0, y, m_spectrumRect.width(), y);
        }
    }
    const bool two = ChannelCount() == 2;
    // In stereo the Left caption moves up beside the upper strip, and the Right caption shows
    // beside the lower one.
    m_leftCaption->setGeometry(5, 170 + (two ? 15 : 40), 34, 16);
    m_rightCaption->setGeometry(5, 170 + 67, 34, 16);
    m_rightCaption->setVisible(two);
    m_fftCaption->setGeometry(m_spectrumRect.left(), 152, 170, 16);
    // Set only after the first layout; resizeEvent, DrawBlock and paintEvent do nothing with the
    // panes before it.
    laidOut = 1;
    update();
}

void CFormRecordScope::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (laidOut)
        LayoutPanes();
}

// Copies only whole blocks; a shorter slot leaves the previous m_block in place. Clearing
// m_slotFull lets the worker's next block post a new draw.
void CFormRecordScope::TakeNewestBlock() {
    std::lock_guard<std::mutex> lock(m_slotMutex);
    if (m_slot.size() >= kSampleBlockBytes)
        std::copy(m_slot.begin(), m_slot.begin() + kSampleBlockBytes, m_block.begin());
    m_recordedBlocks = m_slotRecorded;
    m_slotFull = false;
}

void CFormRecordScope::DrawBlock() {
    TakeNewestBlock();
    // The record time follows what the worker wrote, however many blocks
    // reached the screen.
    const int rate = SampleRate();
    // Uses 1024 samples per block and the worker's recorded count. For example, 1000 blocks at
    // 22050 Hz give 46 s, shown as "0:46", and 4000 blocks at 11025 Hz give 371 s, shown as
    // "6:11". Seconds are not zero-padded: 65 s shows as "1:5".
    const auto seconds = static_cast<long long>(1024.0 / rate * static_cast<double>(m_recordedBlocks));
    char text[48];
    if (seconds < 3600)
        std::snprintf(text, sizeof text, " %lld:%lld", seconds / 60, seconds % 60);
    else
        std::snprintf(text, sizeof text, " %lld:%lld:%lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    // While paused or frozen the time stands still and onRecordingBlock is not called.
    if (recording && !paused && !frozen) {
        m_recordTime->setText(QString::fromLatin1(text).trimmed());
        if (onRecordingBlock && m_block.size() >= kSampleBlockBytes)
            onRecordingBlock(m_block, m_recordedBlocks, rate);
    }
    // Freezing stops the scroll, but the slot is still emptied above, so the worker keeps posting
    // draws.
    if (!laidOut || frozen || m_block.size() < kSampleBlockBytes)
        return;
    ++m_drawnBlocks;

    const int pw = m_scrollRect.width();
    const int ph = m_scrollRect.height();
    const int ppb = m_pixelsPerBlock;
    const int nx = m_newDataX;
    // Scroll left by one block, clear the freed strip.
    m_scrollImage = m_scrollImage.copy(ppb, 0, pw, ph);
    QPainter p(&m_scrollImage);
    p.fillRect(nx, 0, pw - nx, ph, Qt::white);

    // Waveforms: one strip 0..100, or two of 0..48 and 52..100.
    const bool two = ChannelCount() == 2;
    struct Strip {
        int top, bottom, word;
    };
    std::vector<Strip> strips;
    // In stereo, word 1 goes to the upper strip and word 0 to the lower one; mono draws only word
    // 1.
    if (two)
        strips = {{0, 48, 1}, {52, 100, 0}};
    else
        strips = {{0, 100, 1}};
    for (const Strip& s : strips) {
        // Mono gives a half height of 50 centred at 50. Stereo gives 24 centred at 24 for the
        // upper strip and 24 centred at 76 for the lower one. Full scale maps to the half height.
        const int a = (s.bottom - s.top) / 2;
        const int middle = s.top + a;
        const double scale = a / kAudioBoxFullScale;
        QPoint last(nx, middle);
        for (std::size_t k = 0; k < 1023; ++k) {
            // Spreads 1024 samples over ppb pixels: with ppb 11, sample 512 lands at nx+5.
            const int x = nx + static_cast<int>(static_cast<double>(k) * ppb / 1024.0);
            const double v = Word(m_block, k, s.word) * scale;
            // A sample within 3 px of the strip's edge counts as clipped. It draws a red line
            // through the full strip height at that x, and the trace continues from the strip's
            // bottom.
            if (std::abs(v) > a - 3) {
                p.setPen(Qt::red);
                p.drawLine(last, QPoint(x, s.top));
                p.drawLine(QPoint(x, s.top), QPoint(x, s.bottom));
                last = QPoint(x, s.bottom);
            } else {
                p.setPen(Qt::black);
                const QPoint to(x, middle - static_cast<int>(v));
                p.drawLine(last, to);
                last = to;
            }
        }
    }

    // Spectrogram from the DSP's spectra, and the newest spectrum.
    const int fft = Setting(kFormScopeFftPoints);
    // The spectrogram fills the pane from row 105 to the bottom, under the waveform strips.
    const int stripTop = 105;
    const int stripHeight = std::max(1, ph - stripTop);
    const int n = std::clamp(ph, 1, kMaxSpectrumPoints);
    const int columns = std::max(1, ppb);
    // Each block holds 1024/fft spectra. With fft 256 there are 4 spectra; with ppb 11, column j
    // uses spectrum floor(j*4/11), so columns 0–2 use spectrum 0, columns 3–5 spectrum 1, and so
    // on, clamped to 3. With fft 1024, every column uses the one spectrum.
    const double perColumn = (1024.0 / fft) / columns;
    const int spectra = std::max(1, 1024 / fft);
    CMathFunc math;
    std::vector<double> half(static_cast<std::size_t>(fft / 2));
    std::vector<double> levels;
    const bool relative = Setting(kFormScopeDisplayMode) == 1;
    for (int j = 0; j < columns; ++j) {
        const int k = std::min(static_cast<int>(j * perColumn), spectra - 1);
        // The spectra follow the 1024 eight-byte frames, so they start at byte 8192. Each spectrum
        // spans 2*fft bytes, which are the fft/2 four-byte floats read here.
        const std::size_t at = 8192 + 2 * static_cast<std::size_t>(fft) * static_cast<std::size_t>(k);
        for (std::size_t b = 0; b < half.size(); ++b)
            half[b] = platform::GetF32LE(&m_block[at + 4 * b]);
        // Resamples to one level per pane row (at most 2048) over 0..m_frequencyRange; an empty
        // result leaves that column white.
        levels = math.ResampleSpectrum(half.data(), fft, n, m_frequencyRange, rate);
        if (levels.empty())
            continue;
        double m = -1e12;
        for (double v : levels)
            m = std::max(m, v);
        double top = m;
        // In absolute mode each column is scaled to its own peak; in relative mode it is scaled to
        // the highest peak since the last reset, so quieter columns come out lighter.
        if (relative) {
            m_runningMax = std::max(m_runningMax, m);
            top = m_runningMax;
        }
        // Louder is darker. With a range of 60 and a peak of 80, a level of 50 becomes 30, which
        // gives grey 255 − 30×255/60 ≈ 127.
        for (double& v : levels)
            v = std::max(0.0, v - top + m_dynamicRange);
        for (int r = 0; r < n; ++r) {
            // Row 0, the lowest frequency, is drawn at the strip's bottom row.
            const int y = stripTop + stripHeight - 1 - static_cast<int>(static_cast<double>(r) * stripHeight / n);
            const int grey =
                std::clamp(static_cast<int>(255.0 - levels[static_cast<std::size_t>(r)] * 255.0 / m_dynamicRange), 0, 255);
            if (y >= stripTop && y < ph && nx + j < pw) {
                p.setPen(QColor(grey, grey, grey));
                p.drawPoint(nx + j, y);
            }
        }
    }
    p.end();

    // The spectrum pane shows the last column's levels, which is the newest spectrum of the block;
    // if every column was skipped, the pane stays blank.
    m_spectrumImage.fill(Qt::white);
    if (!levels.empty()) {
        QPainter s(&m_spectrumImage);
        SpectrumPanel panel;
        panel.levels = levels;
        panel.count = static_cast<int>(levels.size());
        panel.rect = QRect(0, 0, m_spectrumRect.width() - 1, m_spectrumRect.height() - 1);
        panel.maxLevel = m_dynamicRange;
        panel.minLevel = 0.0;
        panel.curve1On = true;
        DrawSpectrumPanel(s, panel, font());
    }
    // Repaints only the two panes, not the controls.
    update(m_scrollRect.united(m_spectrumRect));
}

void CFormRecordScope::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!laidOut)
        return;
    // The overlay is white except for its lines, so an AND keeps the trace and darkens it only
    // under the frames and grid. The result is built on a copy each paint, so the trace images
    // never carry the overlay.
    const auto composed = [](const QImage& image, const QImage& overlay) {
        QImage out = image;
        QPainter q(&out);
        q.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        q.drawImage(0, 0, overlay);
        return out;
    };
    p.drawImage(m_scrollRect.topLeft(), composed(m_scrollImage, m_scrollOverlay));
    // The state line stands still over the scrolling pane.
    const char* state = nullptr;
    // Shows no text while recording, or while recording and frozen; the paused text shows only
    // while recording.
    if (recording && paused)
        state = "                          Recording is paused... Press Pause or Record to resume Recording";
    else if (!recording)
        state = "                          Scope Mode... Press Record to Start Recording";
    if (state) {
        p.setPen(QColor(kRed));
        p.drawText(m_scrollRect.left(), m_scrollRect.top() + 5 + fontMetrics().ascent(), QString::fromLatin1(state));
    }
    p.drawImage(m_spectrumRect.topLeft(), composed(m_spectrumImage, m_spectrumOverlay));
    // The frequency axis of the spectrogram, and of the spectrum below it;
    // the spectrum's levels at the left of its pane.
    const QRect spectrogram(m_scrollRect.left(), m_scrollRect.top() + 105, m_scrollRect.width(),
                            std::max(1, m_scrollRect.height() - 105));
    // Frequency runs up the left of the spectrogram, and along the spectrum pane's bottom at twice
    // the step.
    DrawValueAxis(p, spectrogram, 0, m_frequencyRange, m_gridStep, kValueAxisLeft, QStringLiteral("Hz"), false,
                  font());
    DrawValueAxis(p, m_spectrumRect, 0, m_frequencyRange, m_gridStep * 2, kValueAxisBottom, QString(), false,
                  font());
    p.setPen(Qt::black);
    const int dy = fontMetrics().height() / 3;
    const int ph = m_spectrumRect.height();
    // Places the dB labels on the overlay's dashed lines with the same skip rule, left of the pane
    // by the width of "999".
    for (int i = 1; i <= m_dynamicRange / 10; ++i) {
        const int y = static_cast<int>(i * 10.0 * ph / m_dynamicRange);
        if (y >= ph - 10)
            continue;
        const QString label = QStringLiteral("-%1").arg(i * 10);
        p.drawText(m_spectrumRect.left() - fontMetrics().horizontalAdvance(QStringLiteral("999")) - 2,
                   m_spectrumRect.top() + y + dy, label);
    }
    p.drawText(m_spectrumRect.left() - fontMetrics().horizontalAdvance(QStringLiteral("999")) - 2,
               m_spectrumRect.top() + fontMetrics().ascent(), QStringLiteral("dB"));
}

// ---- buttons ----------------------------------------------------------------------

void CFormRecordScope::Release(std::initializer_list<int> which) {
    // Each handler passes every button but its own, so only the pressed button keeps its toggled
    // state.
    for (int i : which)
        buttons[static_cast<std::size_t>(i)]->SetCheck(0);
}

// True only when samples would reach the file: there is a usable file and a worker, and sampling
// is either about to start (timer pending) or running.
bool CFormRecordScope::WritesWhenRecording() const {
    return HasRecordingFile() && m_worker && (m_startTimer.isActive() || m_worker->IsBusy());
}

void CFormRecordScope::OnRecord() {
    Release({kFreeze, kPause, kStop, kSave, kCancel});
    // Lit only when the samples reach the file: not without one, and not
    // once the worker has stopped sampling.
    buttons[kRecord]->SetCheck(WritesWhenRecording() ? 1 : 0);
    buttons[kSave]->setEnabled(true);
    // recording is set even without a file, which hides the scope text. Writing, hasRecorded and
    // clearing pause or freeze happen only with a file.
    recording = 1;
    if (HasRecordingFile()) {
        if (m_worker)
            m_worker->recordingFlag.store(1);
        paused = frozen = 0;
        hasRecorded = 1;
    }
}

void CFormRecordScope::OnStop() {
    Release({kFreeze, kPause, kRecord, kSave, kCancel});
    // Without a file, Stop changes only the buttons.
    if (HasRecordingFile()) {
        if (m_worker)
            m_worker->recordingFlag.store(0);
        recording = paused = frozen = 0;
    }
}

void CFormRecordScope::OnPause() {
    Release({kFreeze, kStop, kSave, kCancel});
    frozen = 0;
    if (!m_worker)
        return;
    // The button's state after the click decides. When checked, writing stops and Record goes
    // dark. When unchecked, the flag returns to recording (0 or 1), and Record lights again only
    // if the samples reach the file.
    if (buttons[kPause]->GetCheck()) {
        m_worker->recordingFlag.store(0);
        paused = 1;
        buttons[kRecord]->SetCheck(0);
    } else {
        m_worker->recordingFlag.store(recording);
        paused = 0;
        buttons[kRecord]->SetCheck(recording && WritesWhenRecording() ? 1 : 0);
    }
}

void CFormRecordScope::OnFreeze() {
    Release({kPause, kStop, kSave, kCancel});
    paused = 0;
    if (!m_worker)
        return;
    // Same toggle as Pause, but frozen also stops the drawing in DrawBlock.
    if (buttons[kFreeze]->GetCheck()) {
        m_worker->recordingFlag.store(0);
        frozen = 1;
        buttons[kRecord]->SetCheck(0);
    } else {
        m_worker->recordingFlag.store(recording);
        frozen = 0;
        buttons[kRecord]->SetCheck(recording && WritesWhenRecording() ? 1 : 0);
    }
}

void CFormRecordScope::ShowSaveError() {
    m_prompts.Beep();
    m_prompts.Message(kRecordScopeSaveError, platform::Buttons::Ok, platform::Icon::Error);
}

// Returns false, after the save error message, when the load returns 0 or anything throws.
// m_fileTaken is set once the document holds the file, so the destructor no longer deletes it.
// Gain and 24 bits go on at most the first two channels; intensity is computed only when asked
// for, and only for channels that draw it.
bool CFormRecordScope::LoadRecording(bool withIntensity) {
    // The file is read only after the worker has stopped writing it.
    bool told = false;
    try {
        for (int c = 0; c < 2; ++c)
            m_doc.Channel(c).rate = SampleRate();
        if (m_doc.LoadInterleavedRecording(*m_file, ChannelCount()) == 0) {
            ShowSaveError();
            return false;
        }
        m_fileTaken = true;
        for (int c = 0; c < std::min(2, m_doc.GetChannelCount()); ++c) {
            m_doc.Channel(c).gain = m_gainValue;
            m_doc.Channel(c).bits = 24;
        }
        if (withIntensity)
            for (int c = 0; c < m_doc.GetChannelCount(); ++c)
                if (m_doc.Channel(c).drawIntensity)
                    m_doc.Channel(c).ComputeIntensity();
        told = true;
        if (onRecordingLoaded)
            onRecordingLoaded();
        return true;
    } catch (const std::exception&) {
        // A failure goes no further than this form (a handler's exception
        // would end the process): it becomes the form's message, and the
        // window stays. A recording the document already took is shown.
        ShowSaveError();
        // When the document took the file but the exception came before the callback, the callback
        // still runs once so the view shows the recording; its own exception is swallowed.
        if (m_fileTaken && !told && onRecordingLoaded) {
            try {
                onRecordingLoaded();
            } catch (const std::exception&) {
            }
        }
        return false;
    }
}

void CFormRecordScope::OnSave() {
    Release({kFreeze, kPause, kRecord, kStop, kCancel});
    // The worker stops first so that the file is complete before the document reads it.
    StopWorker();
    if (HasRecordingFile() && !LoadRecording(true))
        return;  // the window stays with its recording
    recording = paused = frozen = hasRecorded = 0;
    // Without a file there is nothing to load, and the frame simply closes.
    if (closeFrame)
        closeFrame();
}

void CFormRecordScope::OnCancel() {
    // Takes a snapshot of the checks before releasing them, so that a cancelled question can put
    // the buttons back.
    std::array<int, 6> checks{};
    for (std::size_t i = 0; i < buttons.size(); ++i)
        checks[i] = buttons[i]->GetCheck();
    Release({kFreeze, kPause, kRecord, kStop, kSave});
    if (QuerySaveAndClose()) {
        if (closeFrame)
            closeFrame();
        return;
    }
    // The window stays as it was; Record lit only while it writes.
    for (int i : {kFreeze, kPause, kRecord, kStop, kSave})
        buttons[static_cast<std::size_t>(i)]->SetCheck(checks[static_cast<std::size_t>(i)]);
    if (!WritesWhenRecording())
        buttons[kRecord]->SetCheck(0);
}

bool CFormRecordScope::QuerySaveAndClose() {
    // Asks only when something was recorded into a file the document has not taken. The exchange
    // stops writing during the question and remembers whether it was on, and paused = 1 stills the
    // time; Cancel restores both. Yes stops the worker and loads the file, and a failed load
    // returns false. No stops the worker and leaves the file for the destructor to delete.
    if (HasRecordingFile() && hasRecorded && !m_fileTaken) {
        // While the question is open nothing is written and the time stands
        // still; the scope goes on. Cancel takes the recording up again.
        const int wasWriting = m_worker ? m_worker->recordingFlag.exchange(0) : 0;
        const int wasPaused = paused;
        paused = 1;
        m_prompts.Beep();
        const platform::Answer a =
            m_prompts.Message(kSaveRecordedFileQuestion, platform::Buttons::YesNoCancel, platform::Icon::Question);
        if (a == platform::Answer::Cancel) {
            paused = wasPaused;
            if (m_worker)
                m_worker->recordingFlag.store(wasWriting);
            return false;
        }
        StopWorker();
        if (a == platform::Answer::Yes && !LoadRecording(false))
            return false;
    } else {
        StopWorker();
    }
    recording = paused = frozen = hasRecorded = 0;
    return true;
}

// A negative step halves the blocks across (minimum 1). A positive step doubles them only if each
// block still gets at least one pixel: width 760 with 512 blocks would leave 760/1024 = 0, so it
// stays at 512.
void CFormRecordScope::OnZoom(int step) {
    if (step < 0) {
        m_blocksAcross = std::max(1, m_blocksAcross / 2);
    } else if (step > 0) {
        if (m_scrollRect.width() / (m_blocksAcross * 2) >= 1)
            m_blocksAcross *= 2;
    }
    LayoutPanes();
}

// ---- settings ------------------------------------------------------------------------

void CFormRecordScope::OnRateChanged(int index) {
    // Once something has been recorded the rate is locked, and the combo goes back to the current
    // rate.
    if (hasRecorded) {
        m_prompts.Beep();
        m_prompts.Message(kRateLockedMessage, platform::Buttons::Ok, platform::Icon::Warning);
        rateCombo->setCurrentIndex(RateIndex(SampleRate()));
        return;
    }
    const int rate = kRates[std::clamp(index, 0, 2)];
    Setting(kFormAudioBoxRate) = rate;
    // Changing the rate caps the range at the new half rate: going to 22050 Hz turns a 15000 range
    // into 11025.
    m_gridStep = rate == 44100 ? 2000 : 1000;
    m_frequencyRange = std::min(m_frequencyRange, rate / 2);
    Setting(kFormScopeFrequencyRange) = m_frequencyRange;
    FillFrequencyCombo();
    SendLocalSetup();
    SendDspSetup();
    LayoutPanes();
}

void CFormRecordScope::OnModeChanged(int index) {
    if (hasRecorded) {
        m_prompts.Beep();
        m_prompts.Message(kModeLockedMessage, platform::Buttons::Ok, platform::Icon::Warning);
        modeCombo->setCurrentIndex(ChannelCount() - 1);
        return;
    }
    // The combo index plus one is the channel count; the worker gets the new count at once.
    Setting(kFormAudioBoxChannels) = std::clamp(index, 0, 1) + 1;
    if (m_worker)
        m_worker->channelCount.store(ChannelCount());
    LayoutPanes();
}

void CFormRecordScope::OnSourceChanged(int index) {
    // Only index 1 means line; the controls and the device follow the new source.
    Setting(kFormInputSourceIndex) = index == 1 ? 1 : 0;
    ApplySourceToControls();
    SendLocalSetup();
    LayoutPanes();
}

void CFormRecordScope::OnGainChanged(int index) {
    // The gain applies only to the mic input; with line it stays at 20.
    if (Setting(kFormInputSourceIndex) != 0)
        return;
    const int g = std::clamp(index, 0, 9);
    Setting(kFormGainIndex) = g;
    m_gainValue = kGainTable[static_cast<std::size_t>(g)].gain;
    m_gainCode = kGainTable[static_cast<std::size_t>(g)].code;
    Setting(kFormGainValue) = m_gainValue;
    SendLocalSetup();
    LayoutPanes();
}

void CFormRecordScope::OnPhantomChanged(int index) {
    Setting(kFormPhantomPower) = m_micPhantom = index == 1 ? 1 : 0;
    SendLocalSetup();
    LayoutPanes();
}

void CFormRecordScope::OnBalanceChanged(int index) {
    Setting(kFormBalance) = m_micBalance = index == 1 ? 1 : 0;
    // A change of balance starts again from gain 30.
    Setting(kFormGainIndex) = 1;
    m_gainValue = kGainTable[1].gain;
    m_gainCode = kGainTable[1].code;
    Setting(kFormGainValue) = m_gainValue;
    gainCombo->setCurrentIndex(1);
    SendLocalSetup();
    LayoutPanes();
}

void CFormRecordScope::OnFftChanged(int index) {
    // Index 0..4 gives 64..1024 points.
    Setting(kFormScopeFftPoints) = 64 << std::clamp(index, 0, 4);
    SendDspSetup();
    LayoutPanes();
}

void CFormRecordScope::OnFrequencyChanged(int index) {
    // Index i gives (i+1) kHz. The grid step is set to 1000 for ranges up to 6 kHz; above that the
    // current step is kept.
    m_frequencyRange = (index + 1) * 1000;
    Setting(kFormScopeFrequencyRange) = m_frequencyRange;
    if (m_frequencyRange <= 6000)
        m_gridStep = 1000;
    LayoutPanes();
}

void CFormRecordScope::OnRangeChanged(int index) {
    // Index 0..7 gives 30..100 dB; LayoutPanes then redraws the dB grid for the new range.
    m_dynamicRange = 30 + 10 * std::clamp(index, 0, 7);
    Setting(kFormScopeRangeDb) = m_dynamicRange;
    m_runningMax = m_dynamicRange;
    LayoutPanes();
}

}  // namespace vocomet
