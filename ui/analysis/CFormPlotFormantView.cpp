/*
 * Shows a formant table (F1, F2, F3 and a symbol) in a grid on the left, with controls for plot
 * type, draw flags, axis ranges and font, and draws the table as a Bark-scaled chart to the right.
 * Grid changes reach a listener that rebuilds the cached chart data in m_chart, and every setting
 * change is copied into the document's formant-plot settings by StoreSettings before a repaint.
 * Painting, bitmap export and printing all go through DrawPlot, which takes the ticks, texts,
 * tokens and group shapes in pixels from LayOutChart, so the three outputs share one layout at
 * different scale factors. Files enter the grid through SetTableRows and leave through TableRows,
 * which convert symbols between CP1252 and UTF-8. OnInitialUpdate fills the range combos and shows
 * the stored settings, so it has to run before the controls mean anything.
 */
#include "ui/analysis/CFormPlotFormantView.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QColorDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPolygon>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "analysis/FormantChart.h"
#include "app/BitmapFile.h"
#include "app/PictureExport.h"
#include "ui/widgets/CButtonST.h"
#include "ui/widgets/DrawingRoutines.h"
#include "ui/widgets/GridTableView.h"
#include "ui/widgets/PrintRoutines.h"
#include "ui/widgets/QtText.h"
#include "core/COrielDoc.h"
#include "platform/TextEncoding.h"
#include "platform/UserPrompts.h"

namespace vocomet {

namespace {

// The range combos list kRangeEntries values, starting at kRangeFirst and rising by kRangeStep:
// 1000, 1200, … up to 1000 + 19 × 200 = 4800 Hz.
constexpr int kRangeFirst = 1000;
constexpr int kRangeStep = 200;
constexpr int kRangeEntries = 20;
// The width of the control column. ChartArea begins 10 pixels past it, at x = 10 + 250 + 10 = 270.
constexpr int kControlWidth = 250;
// The frame size in inches passed to DrawPrintFrame by PrintTo.
constexpr double kPrintWidthInches = 7.0;
constexpr double kPrintHeightInches = 9.0;
// The bitmap size in millimetres, which OnSaveAsBmp turns into pixels through the screen's
// physical DPI.
constexpr int kBitmapWidthMm = 175;
constexpr int kBitmapHeightMm = 225;

// Caption i labels the check box that calls SetDrawFlag(i), so this order is the order of m_draw.
const char* const kDrawTexts[5] = {"Draw Data", "Draw Ellipse", "Draw Mean ", "Draw Mean Label",
                                   "Draw Individual Labels"};
const char* const kTypeTexts[3] = {"F1 vs F2", "F1 vs F2'", "F1 vs F3"};
const char* const kRangeTexts[3] = {"F1 range", "F2 range", "F3 range"};
// Indexed by plot type. Only the first three characters of each entry are drawn.
const char* const kAxisTitles[3] = {"F2  ", "F2' ", "F3  "};

// The symbol column's editor refuses what the file cannot hold.
class SymbolDelegate : public QStyledItemDelegate {
public:
    // Holds a reference to prompts, so the prompts object has to outlive the delegate.
    SymbolDelegate(platform::UserPrompts& prompts, int textLimit, QObject* parent)
        : QStyledItemDelegate(parent), m_prompts(prompts), m_textLimit(textLimit) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* edit = new QLineEdit(parent);
        edit->setFrame(false);
        // The editor caps the length at the column's text limit, and its validator refuses double
        // quotes, tabs, carriage returns and line feeds while the user types.
        edit->setMaxLength(m_textLimit);
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^\"\\t\\r\\n]*")), edit));
        return edit;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        static_cast<QLineEdit*>(editor)->setText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        const QString text = static_cast<QLineEdit*>(editor)->text();
        // Text that passed the validator is checked again by the label rule. On refusal the user
        // gets a beep and a warning, and returning before setData leaves the cell's old value in
        // place.
        if (!IsPlotFormantLabelAllowed(text.toStdString())) {
            m_prompts.Beep();
            m_prompts.Message(kPlotFormantBadLabel, platform::Buttons::Ok, platform::Icon::Warning);
            return;
        }
        model->setData(index, text, Qt::EditRole);
    }

private:
    platform::UserPrompts& m_prompts;
    int m_textLimit;
};

// The pixel size is |height| × factor, with the factor at least 1, and a zero height counts as 13.
// For example, height −11 with factor 3 gives 33 px.
QFont ScaledFont(const platform::LogFontA& lf, int factor) {
    QFont font = ToQFont(lf);
    const int height = lf.height != 0 ? std::abs(lf.height) : 13;
    font.setPixelSize(std::max(1, height * std::max(1, factor)));
    return font;
}

// Text with its top-left corner at (x, y).
void DrawTextAt(QPainter& dc, int x, int y, const QString& text) {
    // drawText places text by its baseline, so adding the ascent turns the top-left point into a
    // baseline.
    dc.drawText(x, y + dc.fontMetrics().ascent(), text);
}

// The pixels a text written with its top-left corner at topLeft inks.
QRect TextInk(const QFontMetrics& m, QPoint topLeft, const QString& text) {
    // tightBoundingRect is measured from a baseline origin, so it is shifted down by the ascent to
    // match DrawTextAt's placement.
    return m.tightBoundingRect(text).translated(topLeft.x(), topLeft.y() + m.ascent());
}

// The parts of the horizontal and vertical lines that lie outside keepOut.
std::vector<QLine> CutAround(const std::vector<QLine>& lines, const QRect& keepOut) {
    std::vector<QLine> kept;
    for (const QLine& piece : lines) {
        const bool vertical = piece.x1() == piece.x2();
        const int across = vertical ? piece.x1() : piece.y1();
        const bool crosses = vertical ? across >= keepOut.left() && across <= keepOut.right()
                                      : across >= keepOut.top() && across <= keepOut.bottom();
        const int a = vertical ? std::min(piece.y1(), piece.y2()) : std::min(piece.x1(), piece.x2());
        const int b = vertical ? std::max(piece.y1(), piece.y2()) : std::max(piece.x1(), piece.x2());
        const int lo = vertical ? keepOut.top() : keepOut.left();
        const int hi = vertical ? keepOut.bottom() : keepOut.right();
        // A line passes through whole if its fixed coordinate misses the rectangle, or if its span
        // ends before the rectangle or starts after it.
        if (!crosses || b < lo || a > hi) {
            kept.push_back(piece);
            continue;
        }
        const auto make = [&](int from, int to) {
            return vertical ? QLine(across, from, across, to) : QLine(from, across, to, across);
        };
        // QRect right and bottom are inclusive, so each kept piece stops one pixel short of the
        // rectangle.
        if (a < lo)
            kept.push_back(make(a, lo - 1));
        if (b > hi)
            kept.push_back(make(hi + 1, b));
    }
    return kept;
}

}  // namespace

// The constructor makes three numeric frequency columns with a five-digit mask, then a text Symbol
// column. BuildControls comes after them because the symbol delegate reads that column's text
// limit.
CFormPlotFormantView::CFormPlotFormantView(COrielDoc& doc, platform::UserPrompts& prompts, QWidget* parent)
    : QWidget(parent), m_doc(doc), m_prompts(prompts) {
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    m_plotFont = platform::DefaultGuiFont();
    for (const char* caption : {"F1", "F2", "F3"}) {
        GridColumn column;
        column.kind = GridColumnKind::Number;
        column.caption = caption;
        column.mask = "#####";
        column.width = 50;
        m_grid.AppendColumn(column);
    }
    GridColumn symbol;
    symbol.kind = GridColumnKind::Text;
    symbol.caption = "Symbol";
    symbol.width = 60;
    m_grid.AppendColumn(symbol);
    BuildControls();
    // Cell, layout and user-edit changes rebuild m_chart so the cached Bark data follows the grid.
    // Other change kinds leave it as it is.
    m_grid.AddListener([this](const GridChange& change) {
        if (change.kind == GridChange::Cell || change.kind == GridChange::Layout ||
            change.kind == GridChange::UserEdit)
            RecomputeChart();
    });
}

CFormPlotFormantView::~CFormPlotFormantView() = default;

void CFormPlotFormantView::BuildControls() {
    m_fontButton = new CButtonST(QStringLiteral("Font..."), this);
    m_fontButton->SetTooltipText(QStringLiteral("Select the plot font"));
    connect(m_fontButton, &QPushButton::clicked, this, [this] { OnFont(); });
    m_fontName = new QLabel(this);
    m_fontNote = new QLabel(QStringLiteral("Font only applies to graph display."), this);

    // The button ids equal the indexes 0..2, so idClicked hands SetPlotType the plot type
    // directly.
    m_typeGroup = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        m_typeButton[i] = new QRadioButton(QString::fromLatin1(kTypeTexts[i]), this);
        m_typeGroup->addButton(m_typeButton[i], i);
    }
    connect(m_typeGroup, &QButtonGroup::idClicked, this, [this](int id) { SetPlotType(id); });
    for (int i = 0; i < 5; ++i) {
        m_drawCheck[i] = new QCheckBox(QString::fromLatin1(kDrawTexts[i]), this);
        connect(m_drawCheck[i], &QCheckBox::toggled, this, [this, i](bool on) {
            // m_updating is set while the code itself checks boxes, so those programmatic toggles
            // do not write the flag and the settings back.
            if (!m_updating)
                SetDrawFlag(i, on ? 1 : 0);
        });
    }
    for (int i = 0; i < 3; ++i) {
        m_rangeLabel[i] = new QLabel(QString::fromLatin1(kRangeTexts[i]), this);
        m_rangeCombo[i] = new QComboBox(this);
        // activated fires only on a user choice, not on setCurrentIndex, so SelectRangeEntry does
        // not feed back into SetRange. A text that does not parse as a number is ignored.
        connect(m_rangeCombo[i], &QComboBox::activated, this, [this, i](int index) {
            bool ok = false;
            const int hz = m_rangeCombo[i]->itemText(index).toInt(&ok);
            if (ok)
                SetRange(i, hz);
        });
    }
    for (QWidget* w : std::initializer_list<QWidget*>{m_fontName, m_fontNote})
        w->setAutoFillBackground(false);

    m_table = new GridTableView(m_grid, this);
    m_table->setItemDelegateForColumn(kColSymbol,
                                      new SymbolDelegate(m_prompts, m_grid.Column(kColSymbol).textLimit, m_table));
    connect(m_table, &GridTableView::cellChangedByUser, this,
            [this](int row, int column) { OnCellChanged(row, column); });
    ArrangeControls();
}

// A fixed pixel layout inside the control column. The draw boxes sit two per row at x and x + 125;
// the fifth starts a third row and spans the full width. For example, i = 3 lands at (x + 125, y +
// 22).
void CFormPlotFormantView::ArrangeControls() {
    const int x = 10;
    int y = 10;
    m_fontButton->setGeometry(x, y, 70, 24);
    m_fontName->setGeometry(x + 78, y, kControlWidth - 78, 24);
    y += 28;
    m_fontNote->setGeometry(x, y, kControlWidth, 18);
    y += 24;
    for (int i = 0; i < 3; ++i)
        m_typeButton[i]->setGeometry(x, y + 22 * i, 120, 20);
    for (int i = 0; i < 3; ++i) {
        m_rangeLabel[i]->setGeometry(x + 125, y + 24 * i, 60, 22);
        m_rangeCombo[i]->setGeometry(x + 185, y + 24 * i, 65, 22);
    }
    y += 76;
    for (int i = 0; i < 5; ++i)
        m_drawCheck[i]->setGeometry(x + (i % 2) * 125, y + 22 * (i / 2), i == 4 ? kControlWidth : 125, 20);
    y += 70;
    // The table keeps its left, top and width and ends 10 pixels above the
    // bottom of the client area.
    m_table->setGeometry(x, y, kControlWidth, std::max(40, height() - 10 - y));
}

void CFormPlotFormantView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ArrangeControls();
}

// Reads the stored settings, replacing values out of range. A plot type outside 0..2 becomes 0.
void CFormPlotFormantView::OnInitialUpdate() {
    const FormantPlotSettings& s = m_doc.settings.formantPlot;
    m_plotType = s.plotType >= 0 && s.plotType <= 2 ? s.plotType : 0;
    RecomputeChart();
    for (int i = 0; i < 5; ++i)
        m_draw[i] = s.draw[i] != 0 ? 1 : 0;
    const std::array<int, 3> defaults{1600, 3000, 3000};
    for (int i = 0; i < 3; ++i) {
        const int v = s.rangeHz[i];
        // A stored range outside 200..10000 Hz falls back to 1600, 3000 or 3000 for F1, F2 or F3.
        m_range[i] = v >= 200 && v <= 10000 ? v : defaults[i];
    }
    m_plotFont = s.font;
    m_fontColour = s.fontColour;
    m_fontName->setText(FontInUse());

    // Guarded so that checking the boxes below does not run SetDrawFlag and StoreSettings while
    // the controls are being filled.
    m_updating = true;
    m_typeButton[m_plotType]->setChecked(true);
    for (int i = 0; i < 5; ++i)
        m_drawCheck[i]->setChecked(m_draw[i] != 0);
    for (int i = 0; i < 3; ++i) {
        m_rangeCombo[i]->clear();
        for (int k = 0; k < kRangeEntries; ++k)
            m_rangeCombo[i]->addItem(QString::number(kRangeFirst + k * kRangeStep));
        SelectRangeEntry(i);
    }
    m_updating = false;
    ArrangeControls();
    update();
}

// Example: a range of 1650 gives (1650 − 1000 + 100) / 200 = 3, which shows 1600. A range of 600
// gives −1, clamped to entry 0 (1000). A range of 10000 gives 45, clamped to entry 19 (4800).
void CFormPlotFormantView::SelectRangeEntry(int which) {
    // A stored range between the entries shows the nearest one; the range
    // itself stays until the user picks another.
    const int index = std::clamp((m_range[which] - kRangeFirst + kRangeStep / 2) / kRangeStep, 0, kRangeEntries - 1);
    m_rangeCombo[which]->setCurrentIndex(index);
}

// ---- settings ----------------------------------------------------------------

void CFormPlotFormantView::StoreSettings() {
    // Copies every plot setting of the view into the document. Each setter calls it after a
    // change, so the document keeps matching the controls.
    FormantPlotSettings& s = m_doc.settings.formantPlot;
    s.plotType = m_plotType;
    s.draw = m_draw;
    s.rangeHz = m_range;
    s.font = m_plotFont;
    s.fontColour = m_fontColour;
}

// Types outside 0..2 are ignored. The chart data is rebuilt because the horizontal Bark value
// depends on the type, and the radio button is checked when the call did not come from it.
void CFormPlotFormantView::SetPlotType(int type) {
    if (type < 0 || type > 2)
        return;
    m_plotType = type;
    RecomputeChart();
    if (!m_typeButton[type]->isChecked())
        m_typeButton[type]->setChecked(true);
    StoreSettings();
    update();
    m_grid.Refresh();
}

void CFormPlotFormantView::SetDrawFlag(int flag, int value) {
    if (flag < 0 || flag >= 5)
        return;
    // Any nonzero value is stored as 1. The box is set under m_updating so its toggled signal does
    // not call back here.
    m_draw[flag] = value != 0 ? 1 : 0;
    m_updating = true;
    m_drawCheck[flag]->setChecked(m_draw[flag] != 0);
    m_updating = false;
    StoreSettings();
    update();
    m_grid.Refresh();
}

// Any positive frequency is accepted, including values not on the combo's list. The combo then
// shows the nearest entry.
void CFormPlotFormantView::SetRange(int which, int hz) {
    if (which < 0 || which >= 3 || hz <= 0)
        return;
    m_range[which] = hz;
    SelectRangeEntry(which);
    StoreSettings();
    update();
    m_grid.Refresh();
}

// Returns nothing when the font dialog is cancelled.
std::optional<CFormPlotFormantView::FontChoice> CFormPlotFormantView::AskFontAndColour(const QFont& font,
                                                                                      const QColor& colour) {
    // The font dialog has no colour of its own: the colour is asked next,
    // and a cancelled colour keeps the one in use.
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, this, QStringLiteral("Font"));
    if (!ok)
        return std::nullopt;
    const QColor picked = QColorDialog::getColor(colour, this, QStringLiteral("Text Colour"));
    return FontChoice{chosen, picked.isValid() ? picked : colour};
}

QString CFormPlotFormantView::FontInUse() const {
    // The family the chart really draws with: a stored face the system
    // does not have is replaced.
    return QFontInfo(ToQFont(m_plotFont)).family();
}

// The chooseFont hook, when set, replaces both dialogs.
void CFormPlotFormantView::OnFont() {
    const QColor colour = ToQColor(m_fontColour);
    const std::optional<FontChoice> choice =
        chooseFont ? chooseFont(ToQFont(m_plotFont), colour) : AskFontAndColour(ToQFont(m_plotFont), colour);
    if (choice) {
        const std::int32_t height = m_plotFont.height;
        m_plotFont = ToLogFont(choice->font);
        // A chosen font that carries no height keeps the height already in use.
        if (m_plotFont.height == 0)
            m_plotFont.height = height;
        m_fontColour = platform::Rgb(static_cast<std::uint8_t>(choice->colour.red()),
                                     static_cast<std::uint8_t>(choice->colour.green()),
                                     static_cast<std::uint8_t>(choice->colour.blue()));
    }
    // The name and the settings are refreshed even when the choice was cancelled.
    m_fontName->setText(FontInUse());
    StoreSettings();
    update();
}

// ---- the table ---------------------------------------------------------------

void CFormPlotFormantView::SetCellInt(int row, int column, std::int32_t value) {
    // Cells outside the grid are ignored. The value passes through the cell rule before it is
    // stored.
    if (row < 0 || column < 0 || row >= m_grid.GetRowCount() || column >= m_grid.GetColumnCount())
        return;
    m_grid.SetCellInt(row, column, PlotFormantCellValue(value));
}

// The text is cut to length bytes. A negative length, or a cell outside the grid, is ignored.
void CFormPlotFormantView::SetCellText(int row, int column, const std::string& text, int length) {
    if (length < 0 || row < 0 || column < 0 || row >= m_grid.GetRowCount() || column >= m_grid.GetColumnCount())
        return;
    m_grid.SetCellText(row, column, text.substr(0, static_cast<std::size_t>(length)));
}

// A cell outside the grid reads as 0.
std::int32_t CFormPlotFormantView::GetCellInt(int row, int column) const {
    if (row < 0 || column < 0 || row >= m_grid.GetRowCount() || column >= m_grid.GetColumnCount())
        return 0;
    return m_grid.GetCellInt(row, column);
}

std::string CFormPlotFormantView::GetCellText(int row, int column) const {
    if (row < 0 || column < 0 || row >= m_grid.GetRowCount() || column >= m_grid.GetColumnCount())
        return {};
    return m_grid.GetCellText(row, column);
}

// Builds one row per grid row in grid order, converting the symbol from the grid's UTF-8 into
// CP1252.
std::vector<PlotFormantRow> CFormPlotFormantView::TableRows() const {
    std::vector<PlotFormantRow> rows;
    rows.reserve(static_cast<std::size_t>(m_grid.GetRowCount()));
    for (int r = 0; r < m_grid.GetRowCount(); ++r) {
        PlotFormantRow row;
        row.f1 = GetCellInt(r, kColF1);
        row.f2 = GetCellInt(r, kColF2);
        row.f3 = GetCellInt(r, kColF3);
        row.label = platform::Utf8ToCp1252(GetCellText(r, kColSymbol));
        rows.push_back(std::move(row));
    }
    return rows;
}

// Redraw is off while the grid is rebuilt, so it repaints once at the end. A frequency the row
// lacks leaves its cell default-constructed, and each value present passes through the cell rule.
void CFormPlotFormantView::SetTableRows(const std::vector<PlotFormantRow>& rows) {
    m_grid.SetRedraw(false);
    m_grid.RemoveAllRows();
    for (const PlotFormantRow& row : rows) {
        std::vector<GridCell> cells(4);
        if (row.f1)
            cells[kColF1] = PlotFormantCellValue(*row.f1);
        if (row.f2)
            cells[kColF2] = PlotFormantCellValue(*row.f2);
        if (row.f3)
            cells[kColF3] = PlotFormantCellValue(*row.f3);
        cells[kColSymbol] = platform::Cp1252ToUtf8(row.label);
        m_grid.AppendRow(cells);
    }
    m_grid.SetRedraw(true);
}

void CFormPlotFormantView::OnCellChanged(int row, int column) {
    if (row < 0 || row >= m_grid.GetRowCount())
        return;
    // An empty numeric cell stays empty. A filled one is stored again as the value the cell rule
    // makes of it.
    if (column >= kColF1 && column <= kColF3) {
        // What the user typed, as a whole frequency under the cell rule.
        const GridCell& cell = m_grid.GetCell(row, column);
        if (!std::holds_alternative<std::monostate>(cell))
            m_grid.SetCellInt(row, column, PlotFormantCellValue(m_grid.GetCellInt(row, column)));
    } else if (column == kColSymbol) {
        const std::string text = m_grid.GetCellText(row, column);
        if (!IsPlotFormantLabelAllowed(text)) {
            // Each character the label rule refuses becomes a space, so the symbol keeps its
            // length.
            std::string clean = text;
            std::replace_if(clean.begin(), clean.end(), [](char c) { return !IsPlotFormantLabelAllowed({&c, 1}); },
                            ' ');
            m_grid.SetCellText(row, column, clean);
        }
    }
    m_modified = true;
    update();
}

bool CFormPlotFormantView::CanDeleteRow() const { return m_grid.GetSelectedCount() > 0; }

// Rows are removed from the bottom up, so a removal never shifts a row that is still to be
// checked.
void CFormPlotFormantView::OnDeleteRow() {
    if (m_grid.GetSelectedCount() == 0)
        return;
    m_grid.SetRedraw(false);
    for (int r = m_grid.GetRowCount() - 1; r >= 0; --r)
        if (m_grid.IsRowSelected(r))
            m_grid.RemoveRow(r);
    m_grid.SetRedraw(true);
    m_modified = true;
    update();
}

void CFormPlotFormantView::OnInsertRow() {
    // The new row holds zeros for F1, F2 and F3 and an empty symbol.
    m_grid.AppendRow({std::int32_t{0}, std::int32_t{0}, std::int32_t{0}, std::string()});
    m_modified = true;
    // The chart is not repainted: the new row shows in the grid only.
}

// ---- the file ----------------------------------------------------------------

void CFormPlotFormantView::SetTitle(const std::string& title) {
    m_title = title;
    emit titleChanged(QString::fromStdString(title));
}

// The grid is emptied before reading, so a failed read leaves an empty table while m_path,
// m_loaded and the title stay unchanged.
bool CFormPlotFormantView::ReadPlotFormantFile(const std::string& path) {
    std::vector<PlotFormantRow> rows;
    m_grid.RemoveAllRows();
    if (vocomet::ReadPlotFormantFile(path, false, rows, m_prompts) != PlotFormantReadStatus::Ok) {
        update();
        return false;
    }
    SetTableRows(rows);
    SetTitle(std::filesystem::path(path).filename().string());
    m_path = path;
    m_loaded = true;
    m_modified = false;
    RecomputeChart();
    update();
    return true;
}

// Clears m_path, so a later save asks for a path. The table counts as modified, because it has not
// yet been saved to a file of its own.
bool CFormPlotFormantView::LoadFormantTable(const std::string& path) {
    m_path.clear();
    std::vector<PlotFormantRow> rows;
    m_grid.RemoveAllRows();
    if (vocomet::ReadPlotFormantFile(path, true, rows, m_prompts) != PlotFormantReadStatus::Ok) {
        update();
        return false;
    }
    SetTableRows(rows);
    m_loaded = true;
    m_modified = true;
    RecomputeChart();
    update();
    return true;
}

// The modified flag is cleared only when the write succeeds.
bool CFormPlotFormantView::WritePlotFormantFile(const std::string& path) {
    if (!vocomet::WritePlotFormantFile(path, TableRows(), m_prompts))
        return false;
    m_modified = false;
    return true;
}

// A table with no file yet goes through Save As.
bool CFormPlotFormantView::SavePlotFormantFile() {
    if (m_path.empty())
        return OnSaveAs();
    return WritePlotFormantFile(m_path);
}

// An empty or cancelled choice saves nothing. The path is made absolute before it is stored and
// written into the title.
bool CFormPlotFormantView::OnSaveAs() {
    platform::FileDialogRequest request;
    request.title = kPlotFormantSaveTitle;
    request.filter = kPlotFormantFilter;
    request.defaultSuffix = "txt";
    request.initialPath = m_path;
    const std::optional<std::string> chosen = m_prompts.AskSavePath(request);
    if (!chosen || chosen->empty())
        return false;
    const std::string path = std::filesystem::absolute(*chosen).string();
    if (!WritePlotFormantFile(path))
        return false;
    m_path = path;
    SetTitle(std::filesystem::path(path).filename().string());
    return true;
}

// ---- the chart ---------------------------------------------------------------

QRect CFormPlotFormantView::ChartArea() const {
    // Right of the controls and the table; the chart keeps its right and top
    // edges, so it stands where it would over the whole client area.
    const int left = 10 + kControlWidth + 10;
    // With the control column 250 wide, the chart starts at x = 270 and runs to the right edge. It
    // is empty when the widget is narrower than that.
    return QRect(left, 0, std::max(0, width() - left), height());
}

void CFormPlotFormantView::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    QPainter dc(this);
    const QRect area = ChartArea();
    if (area.isEmpty())
        return;
    // Clipped so the chart never draws over the controls. The screen uses scale 1 for both d and
    // e, and a negative plot type draws as type 0.
    dc.setClipRect(area);
    DrawPlot(dc, area, 1, m_plotType < 0 ? 0 : m_plotType, 1);
}

FormantChartData CFormPlotFormantView::ComputeChartData(int plotType) const {
    std::vector<FormantChartRow> rows;
    // Until a table is loaded the rows stay empty, so the chart has no points or groups.
    if (m_loaded) {
        rows.reserve(static_cast<std::size_t>(m_grid.GetRowCount()));
        for (int r = 0; r < m_grid.GetRowCount(); ++r)
            rows.push_back({m_grid.GetCellInt(r, kColF1), m_grid.GetCellInt(r, kColF2), m_grid.GetCellInt(r, kColF3),
                            m_grid.GetCellText(r, kColSymbol)});
    }
    return ComputeFormantChartData(rows, plotType);
}

void CFormPlotFormantView::RecomputeChart() { m_chart = ComputeChartData(m_plotType < 0 ? 0 : m_plotType); }

// d multiplies tick lengths, margins and font sizes, and e, clamped to 1..2, goes to the geometry
// fit and sets the F1 title's offset. The result holds everything DrawPlot needs, in device
// pixels.
CFormPlotFormantView::ChartLayout CFormPlotFormantView::LayOutChart(const QPaintDevice* device, const QRect& rect,
                                                                     int d, int plotType, int e) const {
    d = std::max(1, d);
    e = std::clamp(e, 1, 2);
    plotType = std::clamp(plotType, 0, 2);
    ChartLayout out;
    const platform::LogFontA gui = platform::DefaultGuiFont();
    out.smallFont = ScaledFont(gui, d);
    out.largeFont = ScaledFont(gui, 2 * d);
    const QFontMetrics small = device ? QFontMetrics(out.smallFont, device) : QFontMetrics(out.smallFont);
    const QFontMetrics large = device ? QFontMetrics(out.largeFont, device) : QFontMetrics(out.largeFont);
    // Plot type kPlotF3 uses the F3 range on the horizontal axis; the other types use the F2
    // range.
    const int horizontalRange = plotType == kPlotF3 ? m_range[2] : m_range[1];

    // The table in Bark, computed when it or the plot type changed; a
    // caller asking for another plot type than the view's gets it afresh.
    std::optional<FormantChartData> other;
    if (plotType != m_chart.plotType)
        other = ComputeChartData(plotType);
    const FormantChartData& data = other ? *other : m_chart;
    const std::vector<std::optional<BarkPoint>>& points = data.points;
    // A static empty list, so the groups reference stays valid when ellipses are turned off.
    static const std::vector<FormantGroupShape> kNoGroups;
    const std::vector<FormantGroupShape>& groups = m_draw[kDrawEllipse] ? data.groups : kNoGroups;

    // The scales fit the rectangle with the axes up to the last ticks of
    // their ranges and room for the last labels and the token circles;
    // what lies beyond the ranges is cut off at the plot area.
    const int xLastHz = std::max(400, horizontalRange / 100 * 100);
    const int f1LastHz = std::max(200, m_range[0] / 100 * 100);
    // Room for half the width of the range's number, or at least 5 d, plus 2 pixels.
    const int leftMargin = std::max(small.horizontalAdvance(QString::number(horizontalRange)) / 2, 5 * d) + 2;
    const int bottomMargin = std::max(small.height() / 2, 5 * d) + 2;
    const FormantChartGeometry g =
        FitFormantChartGeometry(rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height(), d, e,
                                BarkOfHz(xLastHz), BarkOfHz(f1LastHz), leftMargin, bottomMargin);
    out.geometry = g;
    // From the axes to the last ticks, and a token's circle further right
    // and down, as a circle hangs right and down from its token.
    out.plotArea = QRect(QPoint(g.XOfHz(xLastHz), g.yT), QPoint(g.xR + 5 * d, g.YOfHz(f1LastHz) + 5 * d));

    // Axis texts. Where the labels of close ticks would meet, only every
    // k-th is labelled (one k per axis), so those shown stand at one even
    // step in Hz; every tick stays.
    const auto leftCentred = [](const QFontMetrics& m, int x, int y, const QString& text) {
        return QRect(x, y - m.height() / 2, m.horizontalAdvance(text), m.height());
    };
    // The F1 title stands 150 pixels right of xR when e is 2 and 50 otherwise, at the height of
    // 500 Hz moved down half ky.
    out.texts.push_back({leftCentred(large, g.xR + (e == 2 ? 150 : 50), g.YOfHz(500) + static_cast<int>(g.ky / 2),
                                    QStringLiteral("F1")),
                         QStringLiteral("F1"), true});
    const QString title = QString::fromLatin1(kAxisTitles[plotType], 3);
    // Centred on top + 10 d, but never above the rectangle.
    QRect titleBox = leftCentred(large, g.XOfHz(1000), rect.top() + 10 * d, title);
    titleBox.moveTop(std::max(titleBox.top(), rect.top()));
    out.texts.push_back({titleBox, title, true});
    const int gap = std::max(2, d);
    // A space of the labels' font between a tick and its label, so a tick
    // never reads as a minus sign before the value, on paper as on screen.
    const int tickGap = std::max(3, small.horizontalAdvance(QLatin1Char(' ')));
    std::vector<QLine> lines;
    const std::vector<int> f1Ticks = F1Ticks(m_range[0]);
    for (int f : f1Ticks) {
        const int y = g.YOfHz(f);
        // F1 ticks run rightwards from xR for 5 d + 10 pixels.
        lines.emplace_back(g.xR, y, g.xR + 5 * d + 10, y);
    }
    if (!f1Ticks.empty()) {
        // F1 tick n stands at n hundred Hz; the Bark scale spreads the low
        // ones most.
        const auto labelAt = [&](long long n, AxisLabel& label) {
            const QString text = QString::number(n * 100);
            const QRect box =
                leftCentred(small, g.xR + 5 * d + 10 + 1 + tickGap, g.YOfHz(static_cast<int>(n * 100)), text);
            label = {text, box.topLeft(), box};
            return true;
        };
        for (const AxisLabel& label : EveryKthAxisLabel(f1Ticks.front() / 100, f1Ticks.back() / 100,
                                                        g.YOfHz(300) - g.YOfHz(200), Qt::Vertical, gap, labelAt))
            out.texts.push_back({label.ink, label.text, false});
    }
    const std::vector<int> xTicks = HorizontalTicks(horizontalRange);
    for (int f : xTicks) {
        const int x = g.XOfHz(f);
        // Multiples of 500 Hz get long ticks of 20 d + 5 pixels and the rest short ticks of 5 d.
        // At d = 1 that is 25 against 5 pixels.
        lines.emplace_back(x, g.yT, x, f % 500 != 0 ? g.yT - 5 * d : g.yT - 20 * d - 5);
    }
    // Labels appear only when the axis reaches 500 Hz. Each label is centred over its tick and
    // spans from 20 d above yT.
    if (!xTicks.empty() && xTicks.back() >= 500) {
        // Labels stand at the multiples of 500 Hz: label n at n times 500.
        const auto labelAt = [&](long long n, AxisLabel& label) {
            const QString text = QString::number(n * 500);
            const int w = small.horizontalAdvance(text);
            const QRect box(g.XOfHz(static_cast<int>(n * 500)) - w / 2, g.yT - 20 * d, w, small.height());
            label = {text, box.topLeft(), box};
            return true;
        };
        for (const AxisLabel& label : EveryKthAxisLabel(1, xTicks.back() / 500, g.XOfHz(500) - g.XOfHz(1000),
                                                        Qt::Horizontal, gap, labelAt))
            out.texts.push_back({label.ink, label.text, false});
    }
    // No tick runs through a text or comes nearer its ink than the gap:
    // each line is cut where a text stands.
    std::vector<QRect> keepOut;
    // Each box joins the text's own box, grown by a pixel, with its inked pixels grown by tickGap.
    for (const ChartText& text : out.texts) {
        const QRect ink = TextInk(text.large ? large : small, text.box.topLeft(), text.text);
        keepOut.push_back(
            text.box.adjusted(-1, -1, 1, 1).united(ink.adjusted(-tickGap, -tickGap, tickGap, tickGap)));
    }
    for (const QLine& line : lines) {
        std::vector<QLine> pieces{line};
        // A line is cut by every box in turn, so it can leave several pieces.
        for (const QRect& around : keepOut)
            pieces = CutAround(pieces, around);
        out.ticks.insert(out.ticks.end(), pieces.begin(), pieces.end());
    }

    // The table in pixels.
    // A token beyond a range, or short of the axes, is left out; the groups
    // still count it.
    const QRect tokenCorners(out.plotArea.topLeft(), out.plotArea.bottomRight() - QPoint(5 * d, 5 * d));
    if (m_draw[kDrawData])
        for (std::size_t r = 0; r < points.size(); ++r)
            if (const auto& p = points[r]) {
                const QPoint corner(g.XOfBark(p->x), g.YOfBark(p->f1));
                if (tokenCorners.contains(corner))
                    out.tokens.push_back({QRect(corner, QSize(5 * d, 5 * d)), static_cast<int>(r)});
            }
    for (const FormantGroupShape& shape : groups) {
        ChartGroup group;
        group.firstRow = shape.firstRow;
        const int mx = g.XOfBark(shape.mean.x);
        const int my = g.YOfBark(shape.mean.f1);
        // The mean is a square 10 d wide centred on the group's mean, drawn as a filled circle.
        group.mean = QRect(QPoint(mx - 5 * d, my - 5 * d), QPoint(mx + 5 * d, my + 5 * d));
        if (shape.outline) {
            group.outline.reserve(kEllipsePoints);
            // The outline takes the shape's points from the second one on and closes by repeating
            // its first point.
            for (int k = 1; k < kEllipsePoints; ++k)
                group.outline << QPoint(g.XOfBark((*shape.outline)[k].x), g.YOfBark((*shape.outline)[k].f1));
            group.outline << group.outline.front();
        }
        out.groups.push_back(std::move(group));
    }
    return out;
}

// Ticks and axis texts are drawn within the caller's clip. The table's marks are drawn only once a
// table is loaded.
void CFormPlotFormantView::DrawPlot(QPainter& dc, const QRect& rect, int d, int plotType, int e) const {
    d = std::max(1, d);
    const ChartLayout chart = LayOutChart(dc.device(), rect, d, plotType, e);
    dc.save();
    dc.setPen(Qt::black);
    dc.setBrush(Qt::NoBrush);
    for (const QLine& tick : chart.ticks)
        dc.drawLine(tick);
    for (const ChartText& text : chart.texts) {
        dc.setFont(text.large ? chart.largeFont : chart.smallFont);
        DrawTextAt(dc, text.box.left(), text.box.top(), text.text);
    }

    if (m_loaded) {
        // Tokens, means, labels and outlines stay inside the plot area.
        dc.setClipRect(chart.plotArea, dc.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        const auto label = [this](int row) { return QString::fromStdString(m_grid.GetCellText(row, kColSymbol)); };
        const QColor colour = ToQColor(m_fontColour);
        // Token labels use the plot font at scale d and mean labels at 2 d. Tokens are drawn
        // first, so the larger font set for mean labels never reaches them.
        dc.setFont(ScaledFont(m_plotFont, d));
        for (const ChartToken& token : chart.tokens) {
            dc.setPen(Qt::black);
            dc.drawEllipse(token.circle);
            if (m_draw[kDrawIndividualLabels]) {
                dc.setPen(colour);
                DrawTextAt(dc, token.circle.left(), token.circle.top(), label(token.row));
            }
        }
        // The black brush fills the mean circles. The outlines are polylines and are not filled.
        dc.setBrush(Qt::black);
        for (const ChartGroup& group : chart.groups) {
            dc.setPen(Qt::black);
            if (m_draw[kDrawMean])
                dc.drawEllipse(group.mean);
            if (m_draw[kDrawMeanLabel]) {
                dc.setFont(ScaledFont(m_plotFont, 2 * d));
                dc.setPen(colour);
                // A mean label's top-left corner sits at the mean's centre.
                DrawTextAt(dc, group.mean.center().x(), group.mean.center().y(), label(group.firstRow));
                dc.setPen(Qt::black);
            }
            if (!group.outline.isEmpty())
                dc.drawPolyline(group.outline);
        }
        dc.setBrush(Qt::NoBrush);
    }
    dc.restore();
}

QImage CFormPlotFormantView::RenderBitmap(int width, int height) const {
    QImage picture(width, height, QImage::Format_RGB32);
    // A size the image cannot be allocated for gives a null image, which is returned unpainted.
    if (picture.isNull())
        return picture;
    picture.fill(Qt::white);
    QPainter dc(&picture);
    // Leaves a 20-pixel strip on the left and draws at scale 1.
    DrawPlot(dc, QRect(20, 0, std::max(0, width - 20), height), 1, m_plotType < 0 ? 0 : m_plotType, 1);
    return picture;
}

void CFormPlotFormantView::OnSaveAsBmp() {
    if (!m_loaded)
        return;
    const std::string path = AskBitmapSavePath(m_prompts, "bmp_");
    if (path.empty())
        return;
    // Starts as failure, so a refused size or a thrown exception both lead to the failure report.
    int result = 1;
    std::string reason;
    {
        const platform::BusyGuard busy(m_prompts);
        // Example: at 96 DPI the bitmap is 96 / 25.4 × 175 = 661 by 96 / 25.4 × 225 = 850 pixels.
        const std::int64_t width = static_cast<std::int64_t>(physicalDpiX() / 25.4 * kBitmapWidthMm);
        const std::int64_t height = static_cast<std::int64_t>(physicalDpiY() / 25.4 * kBitmapHeightMm);
        if (BitmapSizeAllowed(width, height)) {
            try {
                result = WriteBitmapFile(RenderBitmap(static_cast<int>(width), static_cast<int>(height)), path,
                                         &reason);
            } catch (...) {
                result = 1;
            }
        }
    }
    // The busy guard has ended by here, so the report appears after the busy state is over.
    if (result != 0)
        ReportBitmapSaveFailure(m_prompts, reason);
}

void CFormPlotFormantView::PrintTo(QPrinter& printer) const {
    QPainter dc;
    if (!dc.begin(&printer))
        return;
    QRect plot;
    int unit = 3;
    // The plot rectangle starts empty and the unit at 3. DrawPlot uses them as DrawPrintFrame
    // leaves them, with e = 2 for print.
    DrawPrintFrame(dc, kPrintWidthInches, kPrintHeightInches, true, QString(), plot, unit, false);
    DrawPlot(dc, plot, unit, m_plotType < 0 ? 0 : m_plotType, 2);
    dc.end();
}

// Does nothing when no table is loaded or the print dialog is cancelled.
void CFormPlotFormantView::OnPrint() {
    if (!m_loaded)
        return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    PrintTo(printer);
}

}  // namespace vocomet
