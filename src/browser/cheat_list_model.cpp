/*
 * Shows a CheatTable it does not own through Qt's table-model interface, reading the bound table's
 * rows on each call and turning their bytes into text with fromCp1252. The table is changed
 * elsewhere, so callers must call bind when switching tables and refresh after filling, emptying
 * or sorting. Both reset the whole model, so views lose their current index. Until a table is
 * bound there are no rows.
 */
#include "browser/cheat_list_model.h"

#include "store/text_codec.h"

#include <QFont>

namespace quivandra {

CheatListModel::CheatListModel(QObject* parent) : QAbstractTableModel(parent) {}

// The pointer is not owned; the table must outlive the binding.
void CheatListModel::bind(const CheatTable* table)
{
    beginResetModel();
    m_table = table;
    endResetModel();
}

void CheatListModel::refresh()
{
    beginResetModel();
    endResetModel();
}

const char* CheatListModel::fieldOfColumn(int column)
{
    // Any column other than kJuegoColumn maps to PLATAFORMA.
    return column == kJuegoColumn ? "JUEGO" : "PLATAFORMA";
}

int CheatListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_table ? 0 : static_cast<int>(m_table->size());
}

int CheatListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant CheatListModel::data(const QModelIndex& index, int role) const
{
    // The row is checked against the current size, because the table can change before refresh is
    // called.
    if (!m_table || !index.isValid() || static_cast<std::size_t>(index.row()) >= m_table->size())
        return {};
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    const CheatRow& row = m_table->row(static_cast<std::size_t>(index.row()));
    // Display and tooltip show the same text.
    return fromCp1252(index.column() == kJuegoColumn ? row.Juego : row.Plataforma);
}

QVariant CheatListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole) {
        // The titles are the field names as the database reports them.
        if (m_table)
            for (const FieldDef& f : m_table->fields())
                if (QString::fromStdString(f.name).compare(QLatin1String(fieldOfColumn(section)), Qt::CaseInsensitive) == 0)
                    return QString::fromStdString(f.name);
        return QString::fromLatin1(fieldOfColumn(section));
    }
    return {};
}

Qt::ItemFlags CheatListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace quivandra
