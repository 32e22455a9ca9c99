#pragma once

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QTableView>

#include <string>
#include <vector>

// The texts of a table's first column, row by row.
inline std::vector<std::string> rowTitles(const QTableView* table)
{
    std::vector<std::string> out;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        out.push_back(table->model()->index(row, 0).data().toString().toStdString());
    return out;
}

// Selects the row alone, as a click on it does.
inline void selectRow(QTableView* table, int row)
{
    table->selectionModel()->select(
        table->model()->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}
