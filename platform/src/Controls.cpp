/*
 * Holds the values of buttons, drop-down lists and progress bars in plain members, so they work
 * without a screen. Methods that change a displayed value store it first and call Notify last, so
 * a listener reads the new state. TakeOver moves that state from one control into another of the
 * same class, which lets a dialog swap a generic control for a member variable.
 */
#include "platform/Controls.h"

#include <algorithm>
#include <cstring>

using platform::Change;

void CButton::SetCheck(int check)
{
    m_nCheck = check;
    Notify(Change::Value);
}

void CButton::TakeOver(CWnd& other)
{
    CWnd::TakeOver(other);
    m_nCheck = static_cast<CButton&>(other).m_nCheck;
}

int CComboBox::SetCurSel(int index)
{
    // An index out of range clears the selection instead of keeping the old one; CB_ERR then
    // reports either a failure or a deliberate clearing with -1.
    const bool valid = index >= 0 && index < GetCount();
    m_nCurSel = valid ? index : CB_ERR;
    Notify(Change::Value);
    return valid ? index : CB_ERR;
}

int CComboBox::AddString(const char* text)
{
    auto at = m_items.end();
    if (m_bSorted) // case-insensitive, as a sorted list box orders its items
        at = std::upper_bound(m_items.begin(), m_items.end(), CString(text),
            [](const CString& a, const CString& b) { return strcasecmp(a, b) < 0; });
    const int index = static_cast<int>(m_items.insert(at, CString(text)) - m_items.begin());
    Notify(Change::Value);
    return index;
}

void CComboBox::GetLBText(int index, CString& text) const
{
    text = index >= 0 && index < GetCount() ? m_items[static_cast<size_t>(index)] : CString();
}

void CComboBox::TakeOver(CWnd& other)
{
    CWnd::TakeOver(other);
    auto& combo = static_cast<CComboBox&>(other);
    m_items = std::move(combo.m_items);
    m_nCurSel = combo.m_nCurSel;
    m_bSorted = combo.m_bSorted;
}

void CProgressCtrl::SetRange32(int lower, int upper)
{
    m_nLower = lower;
    m_nUpper = upper;
    // std::clamp needs its low bound first, hence the min and max for a range given in reverse.
    m_nPos = std::clamp(m_nPos, std::min(lower, upper), std::max(lower, upper));
    Notify(Change::Value);
}

int CProgressCtrl::SetPos(int pos)
{
    const int previous = m_nPos;
    m_nPos = std::clamp(pos, std::min(m_nLower, m_nUpper), std::max(m_nLower, m_nUpper));
    Notify(Change::Value);
    return previous;
}

int CProgressCtrl::SetStep(int step)
{
    const int previous = m_nStep;
    m_nStep = step;
    return previous;
}

int CProgressCtrl::StepIt()
{
    const int previous = m_nPos;
    // Widened to long long, because the width of the range or the sum of position and step can
    // exceed an int.
    const long long span = static_cast<long long>(m_nUpper) - m_nLower;
    long long next = static_cast<long long>(m_nPos) + m_nStep;
    // Stepping past the upper end wraps round: in 0 to 100, position 95 with step 10 gives 105,
    // then 0 + 105 % 100 = 5. Landing exactly on 100 stays there. The first branch keeps an empty
    // or reversed range from reaching the remainder, where a zero span would divide by zero.
    if (span <= 0)
        next = m_nLower;
    else if (next < m_nLower || next > m_nUpper)
        next = m_nLower + (next - m_nLower) % span;
    m_nPos = static_cast<int>(next);
    Notify(Change::Value);
    return previous;
}

void CProgressCtrl::TakeOver(CWnd& other)
{
    CWnd::TakeOver(other);
    auto& bar = static_cast<CProgressCtrl&>(other);
    m_nLower = bar.m_nLower;
    m_nUpper = bar.m_nUpper;
    m_nPos = bar.m_nPos;
    m_nStep = bar.m_nStep;
}
