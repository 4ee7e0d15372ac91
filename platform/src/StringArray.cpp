/*
 * Keeps strings in a growable array. Reads and writes by index pass CheckIndex, which throws
 * outside the current size, except SetAtGrow, which extends the array instead.
 */
#include "platform/StringArray.h"

#include "platform/Exceptions.h"

void CStringArray::CheckIndex(int index) const
{
    if (index < 0 || index >= GetSize())
        AfxThrowInvalidArgException();
}

const CString& CStringArray::GetAt(int index) const
{
    CheckIndex(index);
    return m_items[static_cast<size_t>(index)];
}

void CStringArray::SetAt(int index, const CString& text)
{
    CheckIndex(index);
    m_items[static_cast<size_t>(index)] = text;
}

CString& CStringArray::ElementAt(int index)
{
    CheckIndex(index);
    return m_items[static_cast<size_t>(index)];
}

int CStringArray::Add(const CString& text)
{
    m_items.push_back(text);
    return GetUpperBound();
}

void CStringArray::SetAtGrow(int index, const CString& text)
{
    if (index < 0)
        AfxThrowInvalidArgException();
    // Setting index 5 in an array of 3 makes it 6 long, with 3 and 4 left empty.
    if (index >= GetSize())
        m_items.resize(static_cast<size_t>(index) + 1);
    m_items[static_cast<size_t>(index)] = text;
}

void CStringArray::SetSize(int newSize)
{
    if (newSize < 0)
        AfxThrowInvalidArgException();
    // Shrinking drops strings from the end; growing adds empty ones.
    m_items.resize(static_cast<size_t>(newSize));
}
