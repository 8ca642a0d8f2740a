#pragma once
// What the benchmarks of windows share: a table's column widths, kept and
// put back, so that a yardstick run draws the very columns its subject does.

#include <vector>

#include "ui/widgets/GridTableView.h"

namespace bench {

inline std::vector<int> ColumnWidths(const vocomet::GridTableView& table) {
    std::vector<int> widths;
    for (int c = 0; c < table.model()->columnCount(); ++c)
        widths.push_back(table.columnWidth(c));
    return widths;
}

inline void SetColumnWidths(vocomet::GridTableView& table, const std::vector<int>& widths) {
    for (int c = 0; c < static_cast<int>(widths.size()) && c < table.model()->columnCount(); ++c)
        table.setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
}

}  // namespace bench
