#pragma once
// The simple controls of a dialog template.

#include <vector>

#include "platform/Wnd.h"

inline constexpr int BST_UNCHECKED = 0;
inline constexpr int BST_CHECKED = 1;
inline constexpr int CB_ERR = -1;

class CStatic : public CWnd {};
class CEdit : public CWnd {};

class CButton : public CWnd {
public:
    int GetCheck() const { return m_nCheck; }
    void SetCheck(int check);
    void TakeOver(CWnd& other) override;

private:
    int m_nCheck = BST_UNCHECKED;
};

class CComboBox : public CWnd {
public:
    int GetCount() const { return static_cast<int>(m_items.size()); }
    int GetCurSel() const { return m_nCurSel; }
    // CB_ERR for an index outside the items (the selection is then cleared).
    int SetCurSel(int index);
    int AddString(const char* text);
    void GetLBText(int index, CString& text) const;
    void SetSorted(bool sorted) { m_bSorted = sorted; }
    void TakeOver(CWnd& other) override;

private:
    std::vector<CString> m_items;
    int m_nCurSel = CB_ERR;
    bool m_bSorted = false;
};

// A progress bar with a 32-bit range.
class CProgressCtrl : public CWnd {
public:
    void SetRange32(int lower, int upper);
    void GetRange(int& lower, int& upper) const
    {
        lower = m_nLower;
        upper = m_nUpper;
    }
    int SetPos(int pos); // returns the previous position
    int GetPos() const { return m_nPos; }
    int SetStep(int step); // returns the previous step
    // Advances by the step, starting over from the lower end once past the
    // upper one; returns the previous position.
    int StepIt();
    void TakeOver(CWnd& other) override;

private:
    int m_nLower = 0;
    int m_nUpper = 100;
    int m_nPos = 0;
    int m_nStep = 10;
};
