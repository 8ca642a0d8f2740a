/*
 * Runs recording for the sixteen-channel system: an audio group and a channel grid set the
 * hardware through control words, a worker thread samples into the document's recording file, and
 * a scrolling scope shows what it samples. OnInitialUpdate must run first; it builds the gain
 * list, the grid and the buttons, and starts sampling after a short timer. Sample blocks go from
 * the worker thread through DisplayBlock's locked queue to DrainBlocks and DrawBlock on the GUI
 * thread, which draw into m_trace; paintEvent lays the pane overlay over it. Save copies the
 * form's working channel records into the settings, loads the recording into the document and
 * patches the configuration file. The frame hosts the form as an MDI sub-window and puts the save
 * question to the user before either it or the document's frame closes.
 */
#include "ui/acquisition/CFormRecordRendal.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMdiArea>
#include <QPainter>
#include <QRadioButton>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>

#include "acquisition/CUSB2Hardware.h"
#include "ui/acquisition/ZoomArrows.h"
#include "ui/widgets/CButtonST.h"
#include "ui/widgets/CLabel.h"
#include "core/ApplicationState.h"
#include "core/COrielDoc.h"
#include "core/ConfigurationFile.h"
#include "core/RendalRecording.h"
#include "platform/UserPrompts.h"

namespace vocomet {

namespace {

// How many blocks may wait for the display before new ones are dropped.
constexpr std::size_t kDisplayQueueLimit = 8;
// Sampling starts this many milliseconds after OnInitialUpdate, from a single-shot timer.
constexpr int kStartTimerMs = 200;
// Save waits at most this long for the worker's run to end before the file is read.
constexpr auto kSaveWait = std::chrono::milliseconds(2000);
// StopWorker waits at most this long for the run to end, and again as long for the thread to stop.
constexpr auto kCloseWait = std::chrono::milliseconds(2000);
constexpr int kButtonIconSize = 20;

// Selects the item whose text equals current; a value not in the list selects the first item, so a
// filter of 500 shows as "8000".
QComboBox* ChoiceBox(const QStringList& items, const QString& current) {
    auto* box = new QComboBox;
    box->addItems(items);
    const int i = box->findText(current);
    box->setCurrentIndex(i < 0 ? 0 : i);
    return box;
}

// A cell with a combo gives its text; otherwise the plain item's text (the read-only "22050" rate
// cell), or an empty string for an empty cell.
QString ComboText(const QTableWidget* grid, int row, int column) {
    if (auto* box = qobject_cast<QComboBox*>(grid->cellWidget(row, column)))
        return box->currentText();
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

}  // namespace

// Every control has a fixed position on the form; the gain list, the grid rows and the buttons are
// added later by OnInitialUpdate.
CFormRecordRendal::CFormRecordRendal(COrielDoc& doc, platform::UserPrompts& prompts, QWidget* parent)
    : QWidget(parent), m_doc(doc), m_app(doc.App()), m_prompts(prompts), m_formOpen(m_app.acquisition),
      m_hardware(std::make_unique<CUSB2Hardware>()) {
    setObjectName(QStringLiteral("formRecordRendal"));
    setAutoFillBackground(true);
    // The hardware may report from another thread, so its texts go through ShowWorkerMessage.
    m_hardware->SetMessageSink([this](const std::string& t) { ShowWorkerMessage(QString::fromStdString(t)); });

    m_time = new CLabel(this);
    m_time->setObjectName(QStringLiteral("recordTime"));
    m_time->setGeometry(10, 5, 150, 36);

    auto* audio = new QGroupBox(QStringLiteral("Audio"), this);
    audio->setGeometry(10, 45, 165, 95);
    m_mic = new QRadioButton(QStringLiteral("Mic"), audio);
    m_line = new QRadioButton(QStringLiteral("Line"), audio);
    m_mask = new QRadioButton(QStringLiteral("Mask"), audio);
    m_frontPanel = new QRadioButton(QStringLiteral("Front Panel"), audio);
    m_mic->setGeometry(10, 20, 60, 20);
    m_line->setGeometry(10, 42, 60, 20);
    m_mask->setGeometry(68, 20, 95, 20);
    m_frontPanel->setGeometry(68, 42, 95, 20);
    // Two groups keep Mic/Line and Mask/Front Panel exclusive each on its own, so one of each pair
    // can be checked at a time.
    auto* sourceGroup = new QButtonGroup(audio);
    sourceGroup->addButton(m_mic);
    sourceGroup->addButton(m_line);
    auto* inputGroup = new QButtonGroup(audio);
    inputGroup->addButton(m_mask);
    inputGroup->addButton(m_frontPanel);
    auto* gainCaption = new QLabel(QStringLiteral("Gain"), audio);
    gainCaption->setGeometry(10, 66, 40, 22);
    m_gain = new QComboBox(audio);
    m_gain->setGeometry(50, 66, 80, 22);

    auto* zoom = new QGroupBox(QStringLiteral("Zoom"), this);
    zoom->setGeometry(180, 45, 110, 50);
    // The arrows pass a signed step; a negative step zooms out and any other step zooms in.
    AddZoomArrows(zoom, 8, 20, [this](int delta) { OnDeltaposZoomSpin(delta); });

    m_sourceCaption = new QLabel(QStringLiteral("Source Definition"), this);
    m_sourceCaption->setGeometry(10, 145, 250, 18);
    m_maskHint = new QLabel(QStringLiteral("Mask: For transducer interface connection"), this);
    m_maskHint->setGeometry(10, 163, 300, 18);
    m_bncHint = new QLabel(QStringLiteral("BNC: Connectors on the front panel."), this);
    m_bncHint->setGeometry(10, 181, 300, 18);

    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("channelGrid"));
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->move(10, 205);

    connect(m_mic, &QRadioButton::clicked, this, [this] { OnMic(); });
    connect(m_line, &QRadioButton::clicked, this, [this] { OnLine(); });
    connect(m_mask, &QRadioButton::clicked, this, [this] { OnMask(); });
    connect(m_frontPanel, &QRadioButton::clicked, this, [this] { OnFrontPanel(); });
    connect(m_gain, &QComboBox::activated, this, [this] { OnSelchangeGain(); });
    // itemChanged also fires while BuildGrid fills the cells; m_building keeps those half-built
    // rows away from the records and the hardware.
    connect(m_grid, &QTableWidget::itemChanged, this, [this] {
        if (!m_building)
            OnChannelGridChange();
    });
}

// Stopping here first clears the worker's sample client, so no block reaches a form that is being
// destroyed.
CFormRecordRendal::~CFormRecordRendal() {
    StopWorker();
}

// Two hardware channels without the audio box use the AC/DC and BNC/Mini layout instead of the
// rate and Mask/BNC one.
bool CFormRecordRendal::TwoChannelLayout() const { return m_count == 2 && !m_app.acquisition.audioBoxPresent; }

void CFormRecordRendal::ShowWorkerMessage(const QString& text) {
    // The worker's texts come on its thread; they are shown on this one.
    QPointer<CFormRecordRendal> self(this);
    // Queued on qApp, the lambda runs on the GUI thread; the QPointer drops the message if the
    // form is gone by then.
    QMetaObject::invokeMethod(
        qApp,
        [self, text] {
            if (!self)
                return;
            self->m_prompts.Beep();
            self->m_prompts.Message(text.toStdString(), platform::Buttons::Ok, platform::Icon::Warning);
        },
        Qt::QueuedConnection);
}

void CFormRecordRendal::OnInitialUpdate() {
    try {
        // A failed reset is ignored; the form still opens and works with whatever state the device
        // has.
        m_hardware->ResetHardware();
    } catch (...) {
    }
    // Record 0 is the audio channel and records 1 to m_count-1 are grid rows, so the grid always
    // has m_count-1 rows.
    m_count = std::clamp(m_app.acquisition.hardwareChannelCount, 1, kChannelSetupCount - 1);
    // A working copy; the application's records change only on Save.
    m_records = m_app.settings.channelSetup;
    m_time->SetTextColor(0x0000FF).SetFontSize(22);
    m_dcBit = 32;
    m_gain->clear();
    // Gains 100 to 800 map to indexes 0 to 7 as gain/100-1: 300 gives index 2, while 50 clamps to
    // 0 and 1200 to 7.
    for (int g = 100; g <= 800; g += 100)
        m_gain->addItem(QString::number(g));
    m_gainIndex = std::clamp(m_records[0].gain / 100 - 1, 0, 7);
    m_gain->setCurrentIndex(m_gainIndex);
    // These bits mirror the radios; 16 marks Mic, and 8 marks the front panel, which any connector
    // text other than "Mask" selects.
    m_micBit = m_app.settings.inputSource == kInputMic ? 16 : 0;
    m_frontPanelBit = m_records[0].connector == "Mask" ? 0 : 8;
    BuildGrid();
    // Run once after building so the records and the hardware match the grid, including the
    // two-channel layout's forced checks and BNC sources.
    OnChannelGridChange();
    // The two-channel grid is 70 pixels wider than the caption; the other layout fits its header
    // sections, so with m_count 4 its height is 60+10+16 plus the header.
    if (TwoChannelLayout())
        m_grid->resize(m_sourceCaption->width() + 70, m_count * 20 + 5 + m_grid->horizontalHeader()->height());
    else
        m_grid->resize(m_grid->horizontalHeader()->length() + m_grid->verticalHeader()->width() + 8,
                       m_count * 15 + 10 + m_grid->horizontalHeader()->height() + 4 * m_count);
    m_mic->setChecked(m_micBit != 0);
    m_line->setChecked(m_micBit == 0);
    m_mask->setChecked(m_frontPanelBit == 0);
    m_frontPanel->setChecked(m_frontPanelBit != 0);
    m_mask->setEnabled(true);
    m_frontPanel->setEnabled(true);
    m_gain->setEnabled(true);
    // The first word follows the radios, so the device and the form agree.
    SendAudioControl();

    // The buttons sit 20 pixels right of the time label: Record at x, Save at x+75, and the
    // captionless cancel at x+130.
    const int x = m_time->geometry().right() + 20;
    const auto makeButton = [this](const QString& text, QStyle::StandardPixmap icon, const QRect& r) {
        auto* b = new CButtonST(text, this);
        b->setGeometry(r);
        // A small image leaves room for the caption under it.
        b->SetIconHandles(QIcon(style()->standardIcon(icon).pixmap(kButtonIconSize, kButtonIconSize)));
        b->SetColor(0, platform::ColorRef(0xF0F0F0));
        b->SetFontHeight(10);
        b->SetStaticEdge(true);
        b->SetAlign(1);
        b->show();
        return b;
    };
    m_recordButton = makeButton(QStringLiteral("Record"), QStyle::SP_MediaPlay, QRect(x, 5, 50, 40));
    m_saveButton = makeButton(QStringLiteral("Save"), QStyle::SP_DialogSaveButton, QRect(x + 75, 5, 50, 40));
    m_cancelButton = makeButton(QString(), QStyle::SP_DialogCancelButton, QRect(x + 130, 5, 50, 40));
    m_recordButton->setObjectName(QStringLiteral("recordButton"));
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    // Save has nothing to do until Record has been pressed.
    m_saveButton->setEnabled(false);
    connect(m_recordButton, &QPushButton::clicked, this, [this] { OnRecord(); });
    connect(m_saveButton, &QPushButton::clicked, this, [this] { OnSaveRecording(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { OnCancelRecording(); });
    QTimer::singleShot(kStartTimerMs, this, [this] { StartSampling(); });
}

// Grid row r edits record r+1. In the two-channel layout every row starts checked, DC and BNC
// whatever the record holds; otherwise the rate cell is a read-only "22050".
void CFormRecordRendal::BuildGrid() {
    m_building = true;
    const bool two = TwoChannelLayout();
    const int rows = m_count - 1;
    m_grid->clear();
    m_grid->setColumnCount(5);
    m_grid->setRowCount(rows);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("On"), two ? QStringLiteral("AD/DC") : QStringLiteral("Rate"),
                                       QStringLiteral("Filter"), QStringLiteral("Source"), QStringLiteral("Gain")});
    const QStringList filters{"8000", "4000", "1000", "300", "150", "40", "10", "2"};
    const QStringList gains{"1", "2", "4", "6", "8", "10", "15", "20"};
    for (int r = 0; r < rows; ++r) {
        const ChannelSetup& rec = m_records[static_cast<std::size_t>(r + 1)];
        m_grid->setVerticalHeaderItem(r, new QTableWidgetItem(QString::number(r + 1)));
        auto* on = new QTableWidgetItem;
        on->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        on->setCheckState(two || rec.enabled ? Qt::Checked : Qt::Unchecked);
        m_grid->setItem(r, 0, on);
        if (two) {
            auto* box = ChoiceBox({"AC", "DC"}, "DC");
            m_grid->setCellWidget(r, 1, box);
            connect(box, &QComboBox::currentIndexChanged, this, [this] { OnChannelGridChange(); });
        } else {
            auto* rate = new QTableWidgetItem(QStringLiteral("22050"));
            rate->setFlags(Qt::ItemIsEnabled);
            m_grid->setItem(r, 1, rate);
        }
        const QStringList sources = two ? QStringList{"BNC", "Mini"} : QStringList{"Mask", "BNC"};
        const QString source = two ? QStringLiteral("BNC") : QString::fromStdString(rec.connector);
        // Filter and gain combos start from the record; a value missing from the list falls back
        // to its first item.
        QComboBox* boxes[3] = {ChoiceBox(filters, QString::number(rec.filterCutoff)), ChoiceBox(sources, source),
                               ChoiceBox(gains, QString::number(rec.gain))};
        for (int c = 0; c < 3; ++c) {
            m_grid->setCellWidget(r, c + 2, boxes[c]);
            connect(boxes[c], &QComboBox::currentIndexChanged, this, [this] { OnChannelGridChange(); });
        }
    }
    m_grid->setColumnWidth(0, 30);
    for (int c = 1; c < 5; ++c)
        m_grid->setColumnWidth(c, 60);
    m_grid->verticalHeader()->setDefaultSectionSize(19);
    // The two-channel system has no Mask or front-panel choice, so those radios go and the hints
    // describe the coupling and source columns.
    if (two) {
        m_frontPanel->hide();
        m_mask->hide();
        m_sourceCaption->setText(QString());
        m_maskHint->setText(QStringLiteral("AD/DC: Select either AC or DC coupled input"));
        m_bncHint->setText(QStringLiteral("Source: Select either BNC 0r Mini for input"));
    }
    m_building = false;
}

// One row per grid row; toInt gives 0 for text that is not a number, so the rate column's text
// never reaches a numeric field.
std::vector<RendalChannelRow> CFormRecordRendal::ReadGrid() const {
    std::vector<RendalChannelRow> rows;
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        RendalChannelRow row;
        const QTableWidgetItem* on = m_grid->item(r, 0);
        row.enabled = on && on->checkState() == Qt::Checked ? 1 : 0;
        row.coupling = ComboText(m_grid, r, 1).toStdString();
        row.filter = ComboText(m_grid, r, 2).toInt();
        row.source = ComboText(m_grid, r, 3).toStdString();
        row.gain = ComboText(m_grid, r, 4).toInt();
        rows.push_back(row);
    }
    return rows;
}

// Copies row r into record r+1 and marks the layout stale, so the next block lays out panes for
// the new set of enabled channels. It then sends one control word per channel pair. Any failure is
// swallowed and the hardware keeps its last words.
void CFormRecordRendal::OnChannelGridChange() {
    try {
        const std::vector<RendalChannelRow> rows = ReadGrid();
        for (std::size_t r = 0; r < rows.size(); ++r) {
            ChannelSetup& rec = m_records[r + 1];
            rec.enabled = rows[r].enabled;
            rec.filterCutoff = rows[r].filter;
            rec.connector = rows[r].source;
            rec.gain = rows[r].gain;
        }
        m_layoutValid = 0;
        const bool two = TwoChannelLayout();
        for (const RendalControlWord& w : RendalChannelPairWords(rows, two)) {
            if (two) {
                // The pair numbered w.value takes its coupling from its first row: value 1 reads
                // row 0 and value 2 reads row 2. The audio word is resent before each pair word.
                m_dcBit = RendalDcBitOf(rows[static_cast<std::size_t>(2 * (w.value - 1))].coupling);
                SendAudioControl();
            }
            m_hardware->SetHardwareControls(w.value, w.data);
        }
    } catch (...) {
    }
}

void CFormRecordRendal::SendAudioControl() {
    // An empty list gives index -1, which is sent as 0.
    m_gainIndex = std::max(0, m_gain->currentIndex());
    // Control word 0 carries the audio byte built from the radio and gain state.
    const std::uint8_t data[2] = {AudioByte(), 0};
    try {
        m_hardware->SetHardwareControls(0, data);
    } catch (...) {
    }
}

void CFormRecordRendal::OnMic() {
    // The input source in the application's settings changes at once, not only on Save.
    m_app.settings.inputSource = kInputMic;
    m_mic->setChecked(true);
    m_mask->setEnabled(true);
    m_frontPanel->setEnabled(true);
    m_gain->setEnabled(true);
    m_micBit = 16;
    SendAudioControl();
}

void CFormRecordRendal::OnLine() {
    m_app.settings.inputSource = kInputLine;
    m_line->setChecked(true);
    // Line input has no connector or gain choice, so those controls are disabled until Mic is
    // chosen again.
    m_mask->setEnabled(false);
    m_frontPanel->setEnabled(false);
    m_gain->setEnabled(false);
    m_micBit = 0;
    SendAudioControl();
}

void CFormRecordRendal::OnMask() {
    m_mask->setChecked(true);
    // OnInitialUpdate reads this text back: "Mask" selects Mask and anything else the front panel.
    m_records[0].connector = "Mask";
    m_frontPanelBit = 0;
    SendAudioControl();
}

void CFormRecordRendal::OnFrontPanel() {
    m_frontPanel->setChecked(true);
    m_records[0].connector = "Panel";
    m_frontPanelBit = 8;
    SendAudioControl();
}

void CFormRecordRendal::OnSelchangeGain() {
    // Index i stores gain i*100+100, so index 2 stores 300; an empty list stores 100.
    m_records[0].gain = std::max(0, m_gain->currentIndex()) * 100 + 100;
    SendAudioControl();
}

// ---- sampling and the display ----------------------------------------------------

void CFormRecordRendal::StartSampling() {
    // Every flag is cleared and the panes laid out again. The worker is created on the first call
    // only; later calls reuse it, attach the document's file again and post a fresh sample
    // request.
    try {
        m_recording = m_paused = m_frozen = m_hasRecorded = 0;
        ResetDisplay();
        LayoutPanes();
        if (!m_worker) {
            m_worker = std::make_unique<CUSB2Thread>();
            m_worker->SetMessageSink([this](const std::string& t) { ShowWorkerMessage(QString::fromStdString(t)); });
            m_worker->Start();
        }
        m_worker->AttachFile(m_doc.rendalRecordingFile);
        m_worker->SetSampleClient(this);
        m_worker->stopFlag = 0;
        m_worker->recordingFlag = 0;
        m_worker->PostThreadMessage(CUSB2Thread::kSample);
        update();
    } catch (...) {
    }
}

// The client is cleared before the stop flag, so no block is queued for display once stopping
// begins; each wait is bounded by kCloseWait.
void CFormRecordRendal::StopWorker() {
    if (!m_worker)
        return;
    m_worker->ClearSampleClient();
    m_worker->stopFlag = 1;
    m_worker->WaitRunEnded(kCloseWait);
    m_worker->Stop(kCloseWait);
    m_worker.reset();
}

// Runs on the worker thread and copies the block because the worker's buffer is not kept. Only one
// drain is posted at a time; DrainBlocks clears m_drainPosted, so the next block posts again.
void CFormRecordRendal::DisplayBlock(const std::uint8_t* data, std::size_t bytes) {
    std::lock_guard lock(m_queueMutex);
    if (m_queue.size() >= kDisplayQueueLimit) {
        // The window is behind: the display drops this block (the file has it).
        ++m_dropped;
        return;
    }
    m_queue.emplace_back(data, data + bytes);
    if (!m_drainPosted) {
        m_drainPosted = true;
        QMetaObject::invokeMethod(this, [this] { DrainBlocks(); }, Qt::QueuedConnection);
    }
}

int CFormRecordRendal::BlocksDropped() const {
    std::lock_guard lock(m_queueMutex);
    return m_dropped;
}

// The queue is swapped out under the lock and drawn without it, so the worker is not held up while
// blocks are drawn.
void CFormRecordRendal::DrainBlocks() {
    std::deque<std::vector<std::uint8_t>> blocks;
    {
        std::lock_guard lock(m_queueMutex);
        blocks.swap(m_queue);
        m_drainPosted = false;
    }
    for (const auto& b : blocks)
        DrawBlock(b.data(), b.size());
}

// paintEvent draws nothing while m_trace is null, and the next block lays the panes out again.
void CFormRecordRendal::ResetDisplay() {
    m_trace = QImage();
    m_overlay = QImage();
    m_blank = QImage();
    m_layoutValid = 0;
}

// The panes start five pixels right of the grid and fifty from the top. Each block takes pane
// width divided by blocks per width, and the newest block is drawn at the right-hand end.
void CFormRecordRendal::LayoutPanes() {
    const int left = m_grid->geometry().right() + 1 + 5;
    m_panesArea = QRect(QPoint(left, 50), QPoint(std::max(left + 1, width() - 5), std::max(51, height())));
    m_paneWidth = m_panesArea.width();
    m_paneHeight = m_panesArea.height();
    m_blockWidth = m_paneWidth / std::max(1, m_blocksPerWidth);
    m_newestX = m_paneWidth - m_blockWidth;
    m_paneRecords.clear();
    for (int k = 0; k < m_count; ++k)
        if (m_records[static_cast<std::size_t>(k)].enabled)
            m_paneRecords.push_back(k);
    m_panes.clear();
    const int n = std::max<int>(1, static_cast<int>(m_paneRecords.size()));
    // Enabled records share the height with five-pixel gaps: height 450, m_count 4 and three panes
    // give (450-20)/3 = 143, with tops at 0, 148 and 296.
    const int each = std::max(1, (m_paneHeight - m_count * 5) / n);
    for (std::size_t p = 0; p < m_paneRecords.size(); ++p)
        m_panes.emplace_back(0, static_cast<int>(p) * (each + 5), m_paneWidth, each);

    // m_blank keeps a white strip for clearing freed space. The overlay is grey outside the panes
    // and white inside, with black frames and labels, so combining it with the trace by AND leaves
    // the trace visible only inside the panes.
    m_trace = QImage(m_paneWidth, m_paneHeight, QImage::Format_RGB32);
    m_trace.fill(Qt::white);
    m_blank = m_trace.copy();
    m_overlay = QImage(m_paneWidth, m_paneHeight, QImage::Format_RGB32);
    m_overlay.fill(QColor(200, 200, 200));
    QPainter p(&m_overlay);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
        const QRect& r = m_panes[i];
        p.drawRect(r.adjusted(0, 0, -1, -1));
        const int k = m_paneRecords[i];
        p.drawText(r.left() + 5, r.top() + 5 + p.fontMetrics().ascent(),
                   k == 0 ? QStringLiteral("Audio") : QStringLiteral("chan# %1").arg(k));
    }
    m_layoutValid = 1;
}

void CFormRecordRendal::DrawBlock(const std::uint8_t* data, std::size_t bytes) {
    // Each frame takes 32 bytes; a remainder shorter than a frame is not drawn.
    const std::size_t frames = bytes / 32;
    // A stale layout makes this block the one that rebuilds the panes; it is not drawn, though the
    // file still has it.
    if (!m_layoutValid) {
        ResetDisplay();
        LayoutPanes();
        return;
    }
    if (m_frozen || frames == 0)
        return;
    const auto arrays = SplitRendalBlockForDisplay(data, bytes);
    // The time is that of the frames in the recording, at the system's own
    // rate: a block the display dropped or used to lay the panes out is in
    // the file all the same, and the rate of the audio box's form is not this
    // system's.
    if (m_recording && !m_paused && m_worker)
        m_time->SetText(QString::fromStdString(RendalRecordTime(m_worker->FramesWritten(), kRendalSampleRate)));
    QPainter p(&m_trace);
    // Scroll left by one block and clear the freed strip.
    const QImage kept = m_trace.copy(m_blockWidth, 0, m_paneWidth - m_blockWidth, m_paneHeight);
    p.drawImage(0, 0, kept);
    p.drawImage(QPoint(m_newestX, 0), m_blank, QRect(m_newestX, 0, m_paneWidth - m_newestX, m_paneHeight));
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
        const QRect& pane = m_panes[i];
        const int k = m_paneRecords[i];
        // The first pane reads array k; each later pane reads array k+3, at most 15, so channel 2
        // in the second pane reads array 5.
        const std::size_t word = i == 0 ? static_cast<std::size_t>(k) : static_cast<std::size_t>(std::min(k + 3, 15));
        const std::vector<float>& v = arrays[k == 0 ? 0 : word];
        const int half = pane.height() / 2;
        const int centre = pane.top() + half;
        QPoint last;
        for (std::size_t s = 0; s < frames; ++s) {
            // Samples are scaled by half the pane height; with half 70, any step where |dy|
            // exceeds 60 is drawn red.
            const int dy = static_cast<int>(v[s] * static_cast<float>(half));
            // The frames spread evenly over the newest block's width, starting at m_newestX.
            const QPoint pt(m_newestX + static_cast<int>(static_cast<double>(s) * m_blockWidth / static_cast<double>(frames)),
                            centre - dy);
            if (s > 0) {
                p.setPen(std::abs(dy) > half - 10 ? Qt::red : Qt::black);
                p.drawLine(last, pt);
            }
            last = pt;
        }
    }
    p.end();
    ++m_blocksDrawn;
    // Only the pane area is repainted; the controls do not change with each block.
    update(m_panesArea);
}

void CFormRecordRendal::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (m_trace.isNull())
        return;
    // The overlay is applied to a copy, so m_trace keeps only the trace for the next scroll.
    QImage shown = m_trace.copy();
    {
        QPainter q(&shown);
        q.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        q.drawImage(0, 0, m_overlay);
    }
    p.drawImage(m_panesArea.topLeft(), shown);
    // The hint stays over the first pane; it never scrolls with the trace.
    if (!m_recording && !m_panes.empty()) {
        p.setPen(Qt::red);
        p.drawText(m_panesArea.left() + m_panes[0].left() + 5, m_panesArea.top() + m_panes[0].top() + 20,
                   QString::fromLatin1(kRendalScopeHint));
    }
}

// The pane sizes depend on the widget size; the next block lays them out again and clears the
// trace.
void CFormRecordRendal::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_layoutValid = 0;
}

// Zooming out halves the blocks per width down to 1; zooming in doubles it only while each block
// keeps at least a pixel, so a width of 600 stops at 512.
void CFormRecordRendal::OnDeltaposZoomSpin(int delta) {
    if (delta < 0)
        m_blocksPerWidth = std::max(1, m_blocksPerWidth / 2);
    else if (m_paneWidth / (m_blocksPerWidth * 2) > 0)
        m_blocksPerWidth *= 2;
    m_blockWidth = m_paneWidth / m_blocksPerWidth;
    m_newestX = m_paneWidth - m_blockWidth;
    // Changing the block width invalidates the layout, so the next block clears the trace.
    m_layoutValid = 0;
    update();
}

QString CFormRecordRendal::RecordTimeText() const { return m_time->text(); }

// ---- record, save, cancel -----------------------------------------------------------

void CFormRecordRendal::OnRecord() {
    // The hint is gone once Recording is set. The rate shared with the audio box's form is set to
    // 22050 if it is under 1000. Without a recording file that has a path, the buttons still
    // change but the worker is not told to write and m_hasRecorded stays 0.
    m_recordButton->setEnabled(false);
    m_saveButton->setEnabled(true);
    m_recording = 1;
    update(m_panesArea);  // the scope hint goes
    int& rate = m_app.settings.recordingForm[kFormAudioBoxRate];
    if (rate < 1000)
        rate = 22050;
    if (!m_doc.rendalRecordingFile || m_doc.rendalRecordingFile->GetFilePath().empty())
        return;
    if (m_worker)
        m_worker->recordingFlag = 1;
    m_paused = m_frozen = 0;
    m_hasRecorded = 1;
}

void CFormRecordRendal::PrepareDocumentChannels() {
    // The recording is labelled with the rate the system sampled it at,
    // whatever the rate setting shared with the audio box's form says.
    m_doc.Channel(0).rate = kRendalSampleRate;
    // Only the first two document channels get this rate.
    m_doc.Channel(1).rate = kRendalSampleRate;
}

// Returns true when there is no open file to load; it returns false only when the loader's result
// is not 1. Document channels follow the enabled records in order: with records 0 and 2 enabled,
// channel 0 gets the audio gain and an 8000 filter, and channel 1 gets grid row 1's gain and
// filter.
bool CFormRecordRendal::LoadRecordingIntoDocument() {
    platform::File* file = m_doc.rendalRecordingFile.get();
    if (!file || file->GetFilePath().empty() || !file->IsOpen())
        return true;
    if (m_doc.LoadRendalRecording(*file, 5) != 1)
        return false;
    // The document holds the recording now; the raw file is of no more use.
    DiscardRendalRecording(m_doc);
    // What the form knows of the channels the loader made.
    const std::vector<RendalChannelRow> rows = ReadGrid();
    int m = 0;
    for (int k = 0; k < m_count && m < m_doc.GetChannelCount(); ++k) {
        if (!m_records[static_cast<std::size_t>(k)].enabled)
            continue;
        CChannels& ch = m_doc.Channel(m++);
        if (k == 0) {
            ch.gain = m_gain->currentText().toDouble();
            ch.filterRate = 8000;
        } else if (static_cast<std::size_t>(k - 1) < rows.size()) {
            ch.gain = rows[static_cast<std::size_t>(k - 1)].gain;
            ch.filterRate = rows[static_cast<std::size_t>(k - 1)].filter;
        }
    }
    // The callback, when set, hears about the recording only after the channels have their gains
    // and filters.
    if (onRecordingLoaded)
        onRecordingLoaded();
    return true;
}

// On any failure the window stays open with a message and false is returned. On success the frame
// closes, and its closeEvent then stops the worker, since m_hasRecorded is already 0 and no
// question is asked.
bool CFormRecordRendal::OnSaveRecording() {
    m_recordButton->setEnabled(true);
    // The worker has stopped writing before the file is read.
    if (m_worker) {
        m_worker->stopFlag = 1;
        m_worker->WaitRunEnded(kSaveWait);
    }
    m_recording = m_paused = m_frozen = 0;
    const int hadRecorded = m_hasRecorded;
    m_hasRecorded = 0;
    try {
        PrepareDocumentChannels();
        // The form's records become the application's.
        for (int k = 0; k < m_count; ++k)
            m_app.settings.channelSetup[static_cast<std::size_t>(k)] = m_records[static_cast<std::size_t>(k)];
        // The play record is copied as well, even though it has no grid row.
        m_app.settings.channelSetup[kPlayChannelSetup] = m_records[kPlayChannelSetup];
        if (hadRecorded && !LoadRecordingIntoDocument())
            throw platform::UserException();
        // Two hardware channels always play through the computer, so the play route is stored as
        // 0.
        if (m_count == 2) {
            m_app.acquisition.playRoute = 0;
            m_app.settings.recordingForm[kFormPlayRoute] = 0;
        }
        const ApplicationSettings& s = m_app.settings;
        const bool written = PatchConfigurationFile(m_app.ConfigurationFilePath(), [&s](ConfigurationBlock& block) {
            PutRoutingTexts(block, s);
            PutChannelSetupArrays(block, s.channelSetup);
            PutConnectorTexts(block, s.channelSetup);
        });
        if (!written)
            throw platform::UserException();
    } catch (...) {
        m_prompts.Message(kRendalSaveParametersError, platform::Buttons::Ok, platform::Icon::Warning);
        return false;
    }
    CloseFrame();
    return true;
}

void CFormRecordRendal::OnCancelRecording() { QuerySaveAndClose(false); }

// closing is true when the frame itself is closing and must not be closed again. The question is
// asked only for an open file after Record; only Cancel returns false. Yes loads the recording
// into the document, and No closes the file and discards it.
bool CFormRecordRendal::QuerySaveAndClose(bool closing) {
    platform::File* file = m_doc.rendalRecordingFile.get();
    if (file && !file->GetFilePath().empty() && file->IsOpen() && m_hasRecorded) {
        // While the question is open the file stops growing and the time
        // stands still; the scope keeps running. Cancel takes both up again.
        const int wasWriting = m_worker ? m_worker->recordingFlag.exchange(0) : 0;
        const int wasPaused = m_paused;
        m_paused = 1;
        m_prompts.Beep();
        const platform::Answer a =
            m_prompts.Message(kRendalSaveQuestion, platform::Buttons::YesNoCancel, platform::Icon::Question);
        if (a == platform::Answer::Cancel) {
            m_paused = wasPaused;
            if (m_worker)
                m_worker->recordingFlag = wasWriting;
            return false;
        }
        // Once the answer is Yes or No, the worker stops before the file is loaded or discarded.
        StopWorker();
        try {
            if (a == platform::Answer::Yes) {
                PrepareDocumentChannels();
                LoadRecordingIntoDocument();
            } else {
                file->Close();
                DiscardRendalRecording(m_doc);  // No: the recording is not wanted
            }
        } catch (...) {
            // Nothing goes past the form: the failure is its message.
            m_prompts.Message(kRendalSaveParametersError, platform::Buttons::Ok, platform::Icon::Warning);
        }
    } else {
        StopWorker();
    }
    m_recording = m_paused = m_frozen = m_hasRecorded = 0;
    if (!closing)
        CloseFrame();
    return true;
}

// Queued, the close happens after the current handler returns; a parent that is not an MDI
// sub-window leaves the form open.
void CFormRecordRendal::CloseFrame() {
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        QMetaObject::invokeMethod(frame, "close", Qt::QueuedConnection);
}

// ---- the frame ----------------------------------------------------------------

CFormRecordRendalFrame::CFormRecordRendalFrame(COrielDoc& doc, platform::UserPrompts& prompts, QWidget* documentFrame,
                                               QWidget* parent)
    : QMdiSubWindow(parent), m_app(doc.App()), m_form(new CFormRecordRendal(doc, prompts, this)),
      m_documentFrame(documentFrame) {
    setObjectName(QStringLiteral("recordRendalFrame"));
    // Closing deletes the frame, and with it the form, whose destructor stops the worker.
    setAttribute(Qt::WA_DeleteOnClose);
    setWidget(m_form);
    setWindowTitle(QStringLiteral("Rendal Record"));
    setMinimumSize(800, 500);
    // Watching the document's frame lets the form ask its question before the document goes away.
    if (documentFrame)
        documentFrame->installEventFilter(this);
}

// m_closing makes sure the question is asked only once, whichever close comes first. After a yes
// or no the close event passes on, so the document's frame closes too.
bool CFormRecordRendalFrame::eventFilter(QObject* watched, QEvent* event) {
    // The document's own frame is closing: this form is asked first, while
    // the document is still there.
    if (watched == m_documentFrame && event->type() == QEvent::Close && !m_closing) {
        // Cancel keeps the recording, and with it the document's window.
        if (!m_form->QuerySaveAndClose(true)) {
            event->ignore();
            return true;
        }
        m_closing = true;
        hide();
        // Deleted later, not at once, because the document frame's close event is still being
        // handled.
        deleteLater();
        m_documentFrame->removeEventFilter(this);
    }
    return QMdiSubWindow::eventFilter(watched, event);
}

// A close that the event filter has already handled goes straight to the base class.
void CFormRecordRendalFrame::closeEvent(QCloseEvent* event) {
    if (!m_closing) {
        if (!m_form->QuerySaveAndClose(true)) {
            event->ignore();
            return;
        }
        m_closing = true;
    }
    if (m_documentFrame)
        m_documentFrame->removeEventFilter(this);
    QMdiSubWindow::closeEvent(event);
}

// Only a normal placement is stored, so a maximized or minimized frame leaves the last normal
// geometry in the settings.
void CFormRecordRendalFrame::StorePlacement() {
    if (isMaximized() || isMinimized())
        return;
    const QRect g = geometry();
    m_app.settings.placements[kPlacementRecordForms] = {g.left(), g.top(), g.width(), g.height()};
}

void CFormRecordRendalFrame::moveEvent(QMoveEvent* event) {
    QMdiSubWindow::moveEvent(event);
    // Every move and every resize writes the placement into the settings at once.
    StorePlacement();
}

void CFormRecordRendalFrame::resizeEvent(QResizeEvent* event) {
    QMdiSubWindow::resizeEvent(event);
    StorePlacement();
}

}  // namespace vocomet
