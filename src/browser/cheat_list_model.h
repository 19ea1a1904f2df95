#pragma once

#include "store/cheat_table.h"

#include <QAbstractTableModel>

namespace quivandra {

// The grid's read-only view of one in-memory table (trucos or trucos_filtrados): two
// columns, the game and the platform, titled with the table's field names.
class CheatListModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CheatListModel(QObject* parent = nullptr);

    void bind(const CheatTable* table);
    const CheatTable* table() const { return m_table; }
    // The table's rows changed (filled, emptied, sorted).
    void refresh();

    static constexpr int kJuegoColumn = 0;
    static constexpr int kPlataformaColumn = 1;
    static const char* fieldOfColumn(int column);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    const CheatTable* m_table = nullptr;
};

} // namespace quivandra
