/*
 * Serves the rows of a list control to Qt's views. Cell text, tips, alignment and check state are
 * fetched from the control on every request; only the row count is kept here. That count must
 * change solely inside Qt's begin and end calls, because views rely on it to match what was
 * announced to them.
 */
#include "ListModel.h"

#include "Deliver.h"
#include "Text.h"

namespace platform::qt {
namespace {

Qt::Alignment ColumnAlignment(int format)
{
    // The low two bits hold the justification, so other format flags don't disturb the choice.
    switch (format & 3) {
    case LVCFMT_RIGHT:
        return Qt::AlignRight | Qt::AlignVCenter;
    case LVCFMT_CENTER:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

} // namespace

void ListModel::Rebind(CListCtrl& list)
{
    m_list = &list;
    // The new control may hold a different number of rows, so views must drop all they know of the
    // old one.
    Reset();
}

void ListModel::Reset()
{
    beginResetModel();
    m_rows = m_list->GetItemCount();
    endResetModel();
}

void ListModel::RowsInserted(int first, int count)
{
    // Qt wants the last row inclusive: 3 rows at 2 are announced as 2 to 4. So count must be at
    // least 1.
    beginInsertRows({}, first, first + count - 1);
    m_rows += count;
    endInsertRows();
}

void ListModel::RowsRemoved(int first, int count)
{
    beginRemoveRows({}, first, first + count - 1);
    m_rows -= count;
    endRemoveRows();
}

void ListModel::RowChanged(int item)
{
    // A row not yet announced is skipped, since views don't know of it.
    if (item < m_rows)
        emit dataChanged(index(item, 0), index(item, std::max(0, columnCount() - 1)));
}

int ListModel::rowCount(const QModelIndex& parent) const
{
    // Rows have no children, so a valid parent yields none.
    return parent.isValid() ? 0 : m_rows;
}

int ListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_list->GetColumnCount();
}

QVariant ListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return Shown(m_list->GetItemText(row, column));
    case Qt::ToolTipRole:
        return Shown(m_list->InfoTip(row, column));
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(ColumnAlignment(m_list->GetColumn(column).format));
    case Qt::CheckStateRole:
        // Without check boxes the empty value keeps Qt from drawing one.
        if (column == 0 && HasCheckBoxes())
            return m_list->GetCheck(row) ? Qt::Checked : Qt::Unchecked;
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags ListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == 0 && HasCheckBoxes())
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_list->GetColumnCount())
        return {};
    if (role == Qt::DisplayRole)
        return Shown(m_list->GetColumn(section).heading);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(ColumnAlignment(m_list->GetColumn(section).format));
    return {};
}

} // namespace platform::qt
