#pragma once
// The rows of a list control as a Qt table model. It reads every cell from
// the control when it is drawn and keeps nothing but the number of rows it
// has announced, so the view cannot drift from the control.

#include <QAbstractTableModel>

#include "platform/ListCtrl.h"

namespace platform::qt {

class ListModel final : public QAbstractTableModel {
public:
    explicit ListModel(CListCtrl& list) : m_list(&list), m_rows(list.GetItemCount()) {}

    void Rebind(CListCtrl& list);
    CListCtrl& List() const { return *m_list; }

    // What the control reports, after the fact.
    void RowsInserted(int first, int count);
    void RowsRemoved(int first, int count);
    void RowChanged(int item);
    void Reset();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    bool HasCheckBoxes() const { return (m_list->GetExtendedStyle() & LVS_EX_CHECKBOXES) != 0; }

    CListCtrl* m_list;
    int m_rows;
};

} // namespace platform::qt
