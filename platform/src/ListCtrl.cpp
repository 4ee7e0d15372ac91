/*
 * Holds a list's columns, rows and row states in memory, tells an attached view about changes, and
 * reports state changes and activations to the parent through WM_NOTIFY. Rows are known by
 * position only, so inserting or deleting one also corrects m_nSelectionMark. Text search relies
 * on m_index, a map per column from cell text to row numbers, built at the first search of that
 * column. Later edits either update that map in place or drop it when positions shift.
 */
#include "platform/ListCtrl.h"

#include <algorithm>

#include "platform/MessageMap.h"

using platform::Change;

// Null when there is no view or it is not a list view, so callers test the result first.
platform::ListControlView* CListCtrl::ListView() const
{
    return dynamic_cast<platform::ListControlView*>(View());
}

DWORD CListCtrl::SetExtendedStyle(DWORD exStyle)
{
    const DWORD previous = m_dwExStyle;
    m_dwExStyle = exStyle;
    // Rows that already have a state image keep it; the others get image 1, the unchecked box.
    if (exStyle & LVS_EX_CHECKBOXES)
        for (Row& row : m_rows)
            if (!(row.state & LVIS_STATEIMAGEMASK))
                row.state |= INDEXTOSTATEIMAGEMASK(1);
    Notify(Change::Layout);
    return previous;
}

int CListCtrl::InsertColumn(int column, const char* heading, int format, int width)
{
    column = std::clamp(column, 0, GetColumnCount());
    m_columns.insert(m_columns.begin() + column, Column {heading, format, width});
    DropIndexes();
    Notify(Change::Layout);
    return column;
}

BOOL CListCtrl::DeleteColumn(int column)
{
    if (column < 0 || column >= GetColumnCount())
        return FALSE;
    m_columns.erase(m_columns.begin() + column);
    // A row may hold fewer cells than there are columns, so only rows reaching this column lose
    // one.
    for (Row& row : m_rows)
        if (static_cast<size_t>(column) < row.cells.size())
            row.cells.erase(row.cells.begin() + column);
    DropIndexes();
    Notify(Change::Layout);
    return TRUE;
}

int CListCtrl::InsertItem(int item, const char* text)
{
    item = std::clamp(item, 0, GetItemCount());
    Row row;
    row.cells.assign(static_cast<size_t>(std::max(1, GetColumnCount())), CString());
    row.cells[0] = text;
    if (m_dwExStyle & LVS_EX_CHECKBOXES)
        row.state = INDEXTOSTATEIMAGEMASK(1);
    // Must be read before the insert, which raises the item count.
    const bool atEnd = item == GetItemCount();
    m_rows.insert(m_rows.begin() + item, std::move(row));
    // Inserting before the end renumbers the rows behind: at 2 in a list of 5, rows 2 to 4 become
    // 3 to 5. Indexed row numbers go stale, and a mark on 3 becomes 4.
    if (!atEnd) {
        DropIndexes();
        if (m_nSelectionMark >= item)
            ++m_nSelectionMark;
    } else {
        // An append moves no other row, so the existing indexes just gain the new row number.
        for (auto& [subItem, index] : m_index)
            index[GetItemText(item, subItem).str()].insert(item);
    }
    if (auto* view = ListView())
        view->RowsInserted(item, 1);
    return item;
}

BOOL CListCtrl::DeleteItem(int item)
{
    if (!Valid(item))
        return FALSE;
    m_rows.erase(m_rows.begin() + item);
    DropIndexes();
    // The mark follows its row: from 4, deleting row 2 makes it 3, and deleting row 4 clears it to
    // -1.
    if (m_nSelectionMark == item)
        m_nSelectionMark = -1;
    else if (m_nSelectionMark > item)
        --m_nSelectionMark;
    if (auto* view = ListView())
        view->RowsRemoved(item, 1);
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems()
{
    const int count = GetItemCount();
    m_rows.clear();
    DropIndexes();
    m_nSelectionMark = -1;
    if (auto* view = ListView(); view && count > 0)
        view->RowsRemoved(0, count);
    return TRUE;
}

CString CListCtrl::GetItemText(int item, int subItem) const
{
    if (!Valid(item) || subItem < 0)
        return CString();
    const auto& cells = m_rows[static_cast<size_t>(item)].cells;
    return static_cast<size_t>(subItem) < cells.size() ? cells[static_cast<size_t>(subItem)] : CString();
}

BOOL CListCtrl::SetItemText(int item, int subItem, const char* text)
{
    if (!Valid(item) || subItem < 0 || subItem >= std::max(1, GetColumnCount()))
        return FALSE;
    auto& cells = m_rows[static_cast<size_t>(item)].cells;
    // A missing cell was indexed as empty text; growing first gives IndexErase that same key to
    // remove.
    if (static_cast<size_t>(subItem) >= cells.size())
        cells.resize(static_cast<size_t>(subItem) + 1);
    // Must come before the cell is overwritten, because the old text is the key the row is filed
    // under. A column never searched has no index to maintain.
    if (m_index.contains(subItem)) {
        IndexErase(subItem, cells[static_cast<size_t>(subItem)].str(), item);
        IndexInsert(subItem, text ? text : "", item);
    }
    cells[static_cast<size_t>(subItem)] = text;
    if (auto* view = ListView())
        view->RowChanged(item);
    return TRUE;
}

DWORD_PTR CListCtrl::GetItemData(int item) const
{
    return Valid(item) ? m_rows[static_cast<size_t>(item)].data : 0;
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data)
{
    if (!Valid(item))
        return FALSE;
    m_rows[static_cast<size_t>(item)].data = data;
    return TRUE;
}

UINT CListCtrl::GetItemState(int item, UINT mask) const
{
    return Valid(item) ? m_rows[static_cast<size_t>(item)].state & mask : 0;
}

BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask)
{
    // Row by row, so each row that changes sends its own notification.
    if (item == -1) {
        for (int i = 0; i < GetItemCount(); ++i)
            SetItemState(i, state, mask);
        return TRUE;
    }
    if (!Valid(item))
        return FALSE;
    // Only one row holds the focus, and a single-selection list one selection.
    UINT exclusive = state & mask & LVIS_FOCUSED;
    if (m_bSingleSel)
        exclusive |= state & mask & LVIS_SELECTED;
    // Other rows give up the bit first. The nested call passes state 0, which makes its own
    // exclusive 0, so the recursion stops after one level. The parent hears of each loss before
    // the gain.
    if (exclusive)
        for (int i = 0; i < GetItemCount(); ++i)
            if (i != item && (m_rows[static_cast<size_t>(i)].state & exclusive))
                SetItemState(i, 0, exclusive);
    Row& row = m_rows[static_cast<size_t>(item)];
    const UINT oldState = row.state;
    row.state = (oldState & ~mask) | (state & mask);
    if (row.state != oldState) {
        if (auto* view = ListView())
            view->RowChanged(item);
        SendItemChanged(item, row.state, LVIF_STATE);
    }
    return TRUE;
}

BOOL CListCtrl::GetCheck(int item) const
{
    // The image number starts at bit 12: image 2, the checked box, is 0x2000, and 0x2000 >> 12 is
    // 2.
    return ((GetItemState(item, LVIS_STATEIMAGEMASK) >> 12) == 2) ? TRUE : FALSE;
}

BOOL CListCtrl::SetCheck(int item, BOOL check)
{
    return SetItemState(item, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), LVIS_STATEIMAGEMASK);
}

int CListCtrl::GetNextItem(int start, UINT flags) const
{
    // The flags name states a row must all have; LVNI_ and LVIS_ bits agree.
    const UINT wanted = flags & (LVNI_FOCUSED | LVNI_SELECTED);
    // The search begins behind start, so -1 covers row 0 and passing the last result back walks
    // through the matches. With neither flag given, wanted is 0 and the next row matches.
    for (int i = std::max(start + 1, 0); i < GetItemCount(); ++i)
        if ((m_rows[static_cast<size_t>(i)].state & wanted) == wanted)
            return i;
    return -1;
}

int CListCtrl::FindItemWithText(int subItem, const char* text) const
{
    if (m_rows.empty() || subItem < 0)
        return -1;
    // built is true only when the column had no index yet, so the full scan is paid once.
    auto [index, built] = m_index.try_emplace(subItem);
    if (built)
        for (int i = 0; i < GetItemCount(); ++i)
            index->second[GetItemText(i, subItem).str()].insert(i);
    const auto found = index->second.find(text ? text : "");
    return found == index->second.end() || found->second.empty() ? -1 : *found->second.begin();
}

void CListCtrl::IndexInsert(int subItem, const std::string& text, int item) const
{
    m_index[subItem][text].insert(item);
}

void CListCtrl::IndexErase(int subItem, const std::string& text, int item) const
{
    auto& index = m_index[subItem];
    if (auto found = index.find(text); found != index.end()) {
        found->second.erase(item);
        if (found->second.empty())
            index.erase(found);
    }
}

void CListCtrl::SendItemChanged(int item, UINT newState, UINT changed)
{
    CWnd* parent = GetParent();
    if (!parent)
        return;
    NMLISTVIEW notification;
    notification.hdr = {this, static_cast<UINT>(GetDlgCtrlID()), LVN_ITEMCHANGED};
    notification.iItem = item;
    notification.uNewState = newState;
    notification.uChanged = changed;
    notification.lParam = static_cast<LPARAM>(GetItemData(item));
    parent->SendMessage(WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&notification));
}

void CListCtrl::UserActivated(UINT code, int item, int subItem)
{
    CWnd* parent = GetParent();
    if (!parent || !Valid(item))
        return;
    NMITEMACTIVATE notification;
    notification.hdr = {this, static_cast<UINT>(GetDlgCtrlID()), code};
    notification.iItem = item;
    notification.iSubItem = subItem;
    parent->SendMessage(WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&notification));
}

CString CListCtrl::InfoTip(int item, int subItem) const
{
    const CString text = GetItemText(item, subItem);
    CWnd* parent = GetParent();
    if (!parent || !Valid(item))
        return text;
    // The parent may rewrite this text in place. It starts as the cell's own text, cut to leave a
    // terminator, which stays the tip if the parent does nothing.
    std::string buffer(static_cast<size_t>(INFOTIPSIZE), '\0');
    text.str().copy(buffer.data(), buffer.size() - 1);
    NMLVGETINFOTIPA notification;
    notification.hdr = {const_cast<CListCtrl*>(this), static_cast<UINT>(GetDlgCtrlID()), LVN_GETINFOTIPA};
    notification.pszText = buffer.data();
    notification.cchTextMax = INFOTIPSIZE;
    notification.iItem = item;
    notification.iSubItem = subItem;
    notification.lParam = static_cast<LPARAM>(GetItemData(item));
    parent->SendMessage(WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&notification));
    // Ends the string inside the buffer even if the handler filled all of it.
    buffer.back() = '\0';
    return CString(buffer.c_str());
}

void CListCtrl::TakeOver(CWnd& other)
{
    CWnd::TakeOver(other);
    // The cast is unchecked: other must really be a CListCtrl.
    auto& list = static_cast<CListCtrl&>(other);
    m_dwExStyle = list.m_dwExStyle;
    m_bSingleSel = list.m_bSingleSel;
    m_columns = std::move(list.m_columns);
    m_rows = std::move(list.m_rows);
    m_nSelectionMark = list.m_nSelectionMark;
    // The old index described this control's former rows; the next search builds one from the new
    // rows.
    m_index.clear();
}
