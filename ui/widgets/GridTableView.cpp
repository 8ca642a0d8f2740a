#include "ui/widgets/GridTableView.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>
#include <string>

namespace vocomet {

GridItemModel::GridItemModel(GridModel& grid, QObject* parent) : QAbstractTableModel(parent), m_grid(grid) {
    m_listener = m_grid.AddListener([this](const GridChange& c) { OnChange(c); });
}

GridItemModel::~GridItemModel() { m_grid.RemoveListener(m_listener); }

void GridItemModel::OnChange(const GridChange& change) {
    switch (change.kind) {
    case GridChange::Cell: {
        const QModelIndex i = index(change.row, change.column);
        emit dataChanged(i, i, {Qt::DisplayRole, Qt::EditRole});
        break;
    }
    case GridChange::Layout:
        // The model has already changed; the view re-reads everything.
        beginResetModel();
        endResetModel();
        emit layoutFollowed();
        break;
    case GridChange::Refresh:
        emit refreshRequested();
        break;
    case GridChange::Selection:
        emit selectionFollowed();
        break;
    case GridChange::UserEdit:
        emit cellChangedByUser(change.row, change.column);
        break;
    }
}

int GridItemModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_grid.GetRowCount(); }

int GridItemModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_grid.GetColumnCount();
}

QVariant GridItemModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_grid.GetRowCount() || index.column() >= m_grid.GetColumnCount())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return QString::fromStdString(m_grid.FormatCell(index.row(), index.column()));
    if (role == Qt::TextAlignmentRole) {
        const GridCell& c = m_grid.GetCell(index.row(), index.column());
        const bool number = std::holds_alternative<double>(c) || std::holds_alternative<std::int32_t>(c);
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    return {};
}

QVariant GridItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= m_grid.GetColumnCount())
            return {};
        return QString::fromStdString(m_grid.GetColumnCaption(section));
    }
    if (section < 0 || section >= m_grid.GetRowCount())
        return {};
    const std::string header = m_grid.GetRowHeaderText(section);
    return header.empty() ? QVariant(section + 1) : QVariant(QString::fromStdString(header));
}

Qt::ItemFlags GridItemModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool GridItemModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.row() >= m_grid.GetRowCount() ||
        index.column() >= m_grid.GetColumnCount())
        return false;
    m_grid.SetCellByUser(index.row(), index.column(), value.toString().toStdString());
    return true;
}

namespace {

// Blank pixels on either side of a cell's text.
constexpr int kCellPadding = 3;

// A choice list becomes a combo box; a text cell's editor keeps the column's limit.
class GridDelegate : public QStyledItemDelegate {
public:
    GridDelegate(GridModel& grid, QObject* parent) : QStyledItemDelegate(parent), m_grid(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto choices = m_grid.GetCellChoiceList(index.row(), index.column());
        if (!choices.empty()) {
            // Editable, so that a typed value reaches the cell as typed and
            // the host checks it like any other cell's value, rather than
            // the list silently keeping its old entry.
            auto* box = new QComboBox(parent);
            box->setEditable(true);
            box->setInsertPolicy(QComboBox::NoInsert);
            box->setCompleter(nullptr);
            for (const std::string& item : choices)
                box->addItem(QString::fromStdString(item));
            return box;
        }
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            const int limit = m_grid.Column(index.column()).textLimit;
            if (limit > 0)
                line->setMaxLength(limit);
        }
        return editor;
    }

    // Cells are single lines of plain text: drawn directly, without the
    // style's item layout, as the value table repaints cells on every mouse move.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        if (selected)
            p->fillRect(option.rect, option.palette.highlight());
        p->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
        const auto align = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
        const QString text = index.data(Qt::DisplayRole).toString();
        const QRect r = option.rect.adjusted(kCellPadding, 0, -kCellPadding, 0);
        p->drawText(r, int(align), option.fontMetrics.elidedText(text, Qt::ElideRight, r.width()));
        if (option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(option);
            focus.backgroundColor = option.palette.color(selected ? QPalette::Highlight : QPalette::Base);
            const QWidget* w = option.widget;
            (w ? w->style() : QApplication::style())->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, p, w);
        }
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            const QString text = index.data(Qt::EditRole).toString();
            const int item = box->findText(text);
            if (item >= 0)
                box->setCurrentIndex(item);
            box->setEditText(text);
            // Typing replaces the value rather than adding to it.
            box->lineEdit()->selectAll();
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            model->setData(index, box->currentText(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    GridModel& m_grid;
};

}  // namespace

GridTableView::GridTableView(GridModel& grid, QWidget* parent)
    : QTableView(parent), m_model(new GridItemModel(grid, this)) {
    setModel(m_model);
    setItemDelegate(new GridDelegate(grid, this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    connect(m_model, &GridItemModel::layoutFollowed, this, &GridTableView::ApplyLayout);
    connect(m_model, &GridItemModel::selectionFollowed, this, &GridTableView::SelectionFromModel);
    connect(m_model, &GridItemModel::refreshRequested, this, [this] { viewport()->update(); });
    connect(m_model, &GridItemModel::cellChangedByUser, this, &GridTableView::cellChangedByUser);
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
        if (!m_widenToTexts)
            return;
        for (int r = from.row(); r <= to.row(); ++r)
            for (int c = from.column(); c <= to.column(); ++c)
                MeasureCell(r, c);
    });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &GridTableView::SelectionToModel);
    ApplyLayout();
}

namespace {

// A cell's text gets the column's width less the grid line and the
// padding; a text is elided when its exact width is more than that.
int CellWidth(const QFontMetricsF& fm, const QString& text, bool grid) {
    return static_cast<int>(std::ceil(fm.horizontalAdvance(text))) + 2 * kCellPadding + (grid ? 1 : 0);
}

// How far from zero a number may lie and still be shown with no more
// digits than `text`, the text of `value` with `decimals` decimals: up to
// 9.999 for "1.250" at three decimals. Where a double cannot tell the
// limit from the next power of ten, only as far as `value`.
double ReachOfDigits(const std::string& text, int decimals, double value) {
    const std::size_t point = text.find('.');
    const int digits = static_cast<int>(point == std::string::npos ? text.size() : point) - (text[0] == '-' ? 1 : 0);
    decimals = std::clamp(decimals, 0, 20);
    if (digits + decimals > 15)
        return std::fabs(value);
    return std::max(std::fabs(value), std::pow(10.0, digits) - std::pow(10.0, -decimals));
}

}  // namespace

int GridTableView::CellWidthFor(const QString& text) const {
    return CellWidth(QFontMetricsF(font()), text, showGrid());
}

void GridTableView::SetWidenToTexts(bool on) {
    m_widenToTexts = on;
    m_texts.clear();
    m_measuredRows = 0;
    ApplyLayout();
}

bool GridTableView::TakeText(ColumnTexts& texts, const std::string& text) {
    // A run of equal texts (a log's file names and entry kinds) is looked
    // at once; where the digits are all as wide as each other, texts with
    // their digits in the same places are one shape, measured once.
    if (text == texts.last)
        return false;
    texts.last = text;
    std::string shape = text;
    if (m_evenDigits)
        std::replace_if(shape.begin(), shape.end(), [](char ch) { return ch >= '1' && ch <= '9'; }, '0');
    if (!texts.shapes.insert(std::move(shape)).second)
        return false;
    return Widen(texts, text);
}

bool GridTableView::Widen(ColumnTexts& texts, const std::string& text) const {
    const int needed = CellWidthFor(QString::fromStdString(text));
    if (needed <= texts.widest)
        return false;
    texts.widest = needed;
    return true;
}

bool GridTableView::TakeCell(ColumnTexts& texts, int row, int column) {
    const GridCell& cell = Grid().GetCell(row, column);
    if (std::holds_alternative<std::monostate>(cell))
        return false;
    if (const auto* s = std::get_if<std::string>(&cell))
        return TakeText(texts, *s);
    const auto* d = std::get_if<double>(&cell);
    // A number with an exponent is no wider than some nearer to zero: it
    // vouches for nothing but itself.
    if (!d || !m_evenDigits || !std::isfinite(*d) || std::fabs(*d) >= GridModel::kExponentFrom)
        return TakeText(texts, Grid().FormatCell(row, column));
    // Shown with the column's decimals, a number has no more digits than
    // one further from zero with the same sign (-0 has a minus sign too);
    // each number measured vouches for all up to its next power of ten.
    const bool minus = std::signbit(*d);
    if (minus ? texts.negative && -*d <= texts.bottom : texts.positive && *d <= texts.top)
        return false;
    const std::string text = Grid().FormatCell(row, column);
    (minus ? texts.negative : texts.positive) = true;
    (minus ? texts.bottom : texts.top) = ReachOfDigits(text, Grid().Column(column).decimals, *d);
    return Widen(texts, text);
}

void GridTableView::MeasureTexts(int fromRow) {
    const GridModel& g = Grid();
    if (fromRow == 0) {
        m_texts.assign(static_cast<std::size_t>(g.GetColumnCount()), ColumnTexts{});
        for (int c = 0; c < g.GetColumnCount(); ++c)
            m_texts[c].widest = horizontalHeader()->sectionSizeHint(c);
        // Most fonts draw their digits alike wide, so that columns of
        // figures line up.
        const QFontMetricsF fm(font());
        m_evenDigits = true;
        for (char d = '1'; d <= '9'; ++d)
            m_evenDigits =
                m_evenDigits && fm.horizontalAdvance(QLatin1Char(d)) == fm.horizontalAdvance(QLatin1Char('0'));
    }
    const int columns = g.GetColumnCount();
    for (int r = fromRow; r < g.GetRowCount(); ++r)
        for (int c = 0; c < columns; ++c)
            TakeCell(m_texts[static_cast<std::size_t>(c)], r, c);
    m_measuredRows = g.GetRowCount();
}

void GridTableView::MeasureCell(int row, int column) {
    if (column < 0 || column >= static_cast<int>(m_texts.size()) || row < 0 || row >= Grid().GetRowCount())
        return;
    ColumnTexts& texts = m_texts[static_cast<std::size_t>(column)];
    if (TakeCell(texts, row, column) && columnWidth(column) < texts.widest)
        setColumnWidth(column, texts.widest);
}

void GridTableView::ApplyLayout() {
    m_applying = true;
    GridModel& g = Grid();
    for (int c = 0; c < g.GetColumnCount(); ++c)
        setColumnHidden(c, g.Column(c).hidden);
    if (m_widenToTexts) {
        // Rows only added: the new ones are measured; anything else (rows
        // removed, columns or their formats changed) measures all afresh.
        const bool appended = static_cast<int>(m_texts.size()) == g.GetColumnCount() &&
                              g.GetRowCount() > m_measuredRows && m_measuredRows > 0;
        MeasureTexts(appended ? m_measuredRows : 0);
    }
    for (int c = 0; c < g.GetColumnCount(); ++c) {
        int width = static_cast<int>(g.Column(c).width + 0.5);
        if (m_widenToTexts)
            width = std::max(width, m_texts[static_cast<std::size_t>(c)].widest);
        setColumnWidth(c, width);
    }
    verticalHeader()->setDefaultSectionSize(static_cast<int>(g.GetRowHeight() + 0.5));
    m_applying = false;
    SelectionFromModel();
}

void GridTableView::SelectionFromModel() {
    if (m_applying)
        return;
    m_applying = true;
    GridModel& g = Grid();
    QItemSelection selection;
    for (int r = g.NextSelected(-1); r >= 0; r = g.NextSelected(r))
        selection.select(m_model->index(r, 0), m_model->index(r, std::max(g.GetColumnCount() - 1, 0)));
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    m_applying = false;
}

void GridTableView::SelectionToModel() {
    if (m_applying)
        return;
    m_applying = true;
    GridModel& g = Grid();
    g.ClearSelection();
    for (const QModelIndex& i : selectionModel()->selectedRows())
        g.SetRowSelected(i.row(), true);
    m_applying = false;
}

}  // namespace vocomet
