#pragma once
// A list view in report mode: rows in insertion order, each with cell texts
// (kept byte for byte), a state (selection, focus, check box image) and one
// item of data.

#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Wnd.h"

inline constexpr UINT LVIS_FOCUSED = 0x0001;
inline constexpr UINT LVIS_SELECTED = 0x0002;
inline constexpr UINT LVIS_STATEIMAGEMASK = 0xF000;
inline constexpr UINT INDEXTOSTATEIMAGEMASK(UINT i)
{
    return i << 12;
}

inline constexpr UINT LVIF_STATE = 0x0008;

inline constexpr DWORD LVS_EX_GRIDLINES = 0x0001;
inline constexpr DWORD LVS_EX_CHECKBOXES = 0x0004;
inline constexpr DWORD LVS_EX_FULLROWSELECT = 0x0020;

inline constexpr int LVCFMT_LEFT = 0;
inline constexpr int LVCFMT_RIGHT = 1;
inline constexpr int LVCFMT_CENTER = 2;

inline constexpr UINT LVNI_FOCUSED = 0x0001;
inline constexpr UINT LVNI_SELECTED = 0x0002;

struct NMHDR {
    CWnd* hwndFrom = nullptr;
    UINT idFrom = 0;
    UINT code = 0;
};

// Sent to the parent whenever a row's state or data changes.
struct NMLISTVIEW {
    NMHDR hdr;
    int iItem = -1;
    UINT uNewState = 0;
    UINT uChanged = 0;
    LPARAM lParam = 0;
};

inline constexpr UINT LVN_ITEMCHANGED = static_cast<UINT>(-101);

// A double click, or a click of the right button, on a row: sent to the
// parent with the row under the mouse and its column. Neither changes the
// row's state.
inline constexpr UINT NM_DBLCLK = static_cast<UINT>(-3);
inline constexpr UINT NM_RCLICK = static_cast<UINT>(-5);
struct NMITEMACTIVATE {
    NMHDR hdr;
    int iItem = -1;
    int iSubItem = 0;
};

// Asks the parent for a cell's tooltip: pszText holds the cell's text on the
// way in, in a buffer of cchTextMax bytes with the terminator, and the
// parent may write another text there.
inline constexpr UINT LVN_GETINFOTIPA = static_cast<UINT>(-157);
inline constexpr int INFOTIPSIZE = 1024;
struct NMLVGETINFOTIPA {
    NMHDR hdr;
    DWORD dwFlags = 0;
    char* pszText = nullptr;
    int cchTextMax = 0;
    int iItem = -1;
    int iSubItem = 0;
    LPARAM lParam = 0;
};

namespace platform {

// The drawing side of a list: told about rows so it never copies them.
class ListControlView : public ControlView {
public:
    virtual void RowsInserted(int first, int count) = 0;
    virtual void RowsRemoved(int first, int count) = 0;
    virtual void RowChanged(int item) = 0;
};

} // namespace platform

class CListCtrl : public CWnd {
public:
    struct Column {
        CString heading;
        int format = LVCFMT_LEFT;
        int width = 0;
    };

    // Styles
    DWORD GetExtendedStyle() const { return m_dwExStyle; }
    DWORD SetExtendedStyle(DWORD exStyle);
    void SetSingleSelection(bool single) { m_bSingleSel = single; }
    bool IsSingleSelection() const { return m_bSingleSel; }

    // Columns
    int InsertColumn(int column, const char* heading, int format = LVCFMT_LEFT, int width = -1);
    // Takes the column and its cells out of every row.
    BOOL DeleteColumn(int column);
    int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
    const Column& GetColumn(int column) const { return m_columns.at(static_cast<size_t>(column)); }

    // Rows; an index outside the rows is refused with -1 or FALSE.
    int GetItemCount() const { return static_cast<int>(m_rows.size()); }
    int InsertItem(int item, const char* text);
    BOOL DeleteItem(int item);
    BOOL DeleteAllItems();
    CString GetItemText(int item, int subItem) const;
    BOOL SetItemText(int item, int subItem, const char* text);
    DWORD_PTR GetItemData(int item) const;
    BOOL SetItemData(int item, DWORD_PTR data);
    UINT GetItemState(int item, UINT mask) const;
    BOOL SetItemState(int item, UINT state, UINT mask);
    BOOL GetCheck(int item) const;
    BOOL SetCheck(int item, BOOL check = TRUE);

    int GetSelectionMark() const { return m_nSelectionMark; }
    int GetNextItem(int start, UINT flags) const;

    // The first row whose cell in the column holds exactly this text, or -1;
    // answered from an index kept in step with the rows, so its cost does not
    // grow with the table.
    int FindItemWithText(int subItem, const char* text) const;

    void TakeOver(CWnd& other) override;

    // Layer-internal: the user's actions, as the view reports them.
    void UserSetState(int item, UINT state, UINT mask) { SetItemState(item, state, mask); }
    void UserSetSelectionMark(int item) { m_nSelectionMark = item; }
    // NM_DBLCLK or NM_RCLICK on a row.
    void UserActivated(UINT code, int item, int subItem);
    // The cell's tooltip, as the parent answers LVN_GETINFOTIPA.
    CString InfoTip(int item, int subItem) const;

private:
    struct Row {
        std::vector<CString> cells;
        UINT state = 0;
        DWORD_PTR data = 0;
    };
    bool Valid(int item) const { return item >= 0 && item < GetItemCount(); }
    void SendItemChanged(int item, UINT newState, UINT changed);
    void IndexInsert(int subItem, const std::string& text, int item) const;
    void IndexErase(int subItem, const std::string& text, int item) const;
    void DropIndexes() const { m_index.clear(); }
    platform::ListControlView* ListView() const;

    DWORD m_dwExStyle = 0;
    bool m_bSingleSel = false;
    std::vector<Column> m_columns;
    std::vector<Row> m_rows;
    int m_nSelectionMark = -1;
    // Per indexed column: text -> the rows holding it, in order.
    mutable std::map<int, std::unordered_map<std::string, std::set<int>>> m_index;
};
