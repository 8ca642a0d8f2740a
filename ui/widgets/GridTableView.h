#pragma once
// A QTableView over a GridModel. The view only shows the model: a changed
// cell repaints that cell alone; rows, columns and column settings follow
// the model's layout changes; a user's edit goes back into the model, whose
// UserEdit event reaches the host through cellChangedByUser.

#include <QAbstractTableModel>
#include <QTableView>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/GridModel.h"

namespace vocomet {

// The Qt item model of one GridModel (which must outlive it).
class GridItemModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridItemModel(GridModel& grid, QObject* parent = nullptr);
    ~GridItemModel() override;

    GridModel& Grid() { return m_grid; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    void layoutFollowed();
    void refreshRequested();
    void selectionFollowed();
    void cellChangedByUser(int row, int column);

private:
    void OnChange(const GridChange& change);

    GridModel& m_grid;
    int m_listener = 0;
};

class GridTableView : public QTableView {
    Q_OBJECT
public:
    explicit GridTableView(GridModel& grid, QWidget* parent = nullptr);

    GridModel& Grid() { return m_model->Grid(); }
    GridItemModel* ItemModel() { return m_model; }

    // The column width that shows `text` whole in a cell of this view, its
    // padding and grid line included.
    int CellWidthFor(const QString& text) const;
    // On: every column is kept at least as wide as its caption and the
    // widest text it has held since its rows were last replaced, on top of
    // the width the model gives it (never narrower than that).
    void SetWidenToTexts(bool on);

signals:
    // A user changed a cell.
    void cellChangedByUser(int row, int column);

private:
    // What a column's texts need. A text is measured only when it may be
    // wider than every text measured so far: a text or a shape already
    // measured is not, and, when the font's digits are all as wide as each
    // other, neither is a number with no more digits than the largest
    // measured (or, with a minus sign, the lowest): a number's text then
    // widens only with its digits and its sign.
    struct ColumnTexts {
        int widest = 0;  // the width the caption and the widest text need
        // Numbers up to top (without a minus sign) and down to -bottom (with
        // one) are no wider than those measured.
        bool positive = false, negative = false;
        double top = 0.0;
        double bottom = 0.0;
        std::string last;     // the last text looked at
        std::unordered_set<std::string> shapes;
    };

    // Column widths, hidden columns, row height and the selection, from the model.
    void ApplyLayout();
    void SelectionToModel();
    void SelectionFromModel();
    // Measures the captions and the rows from `fromRow` on into m_texts.
    void MeasureTexts(int fromRow);
    void MeasureCell(int row, int column);
    // Widens the column's record for a cell; true when its widest grew.
    bool TakeCell(ColumnTexts& texts, int row, int column);
    bool TakeText(ColumnTexts& texts, const std::string& text);
    // Measures text; true when the column's widest grew to take it.
    bool Widen(ColumnTexts& texts, const std::string& text) const;

    GridItemModel* m_model;
    bool m_applying = false;
    bool m_widenToTexts = false;
    bool m_evenDigits = false;
    std::vector<ColumnTexts> m_texts;
    int m_measuredRows = 0;
};

}  // namespace vocomet
