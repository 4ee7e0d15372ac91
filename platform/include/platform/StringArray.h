/*
 * Keeps the texts in one vector and forwards both subscript operators to the named accessors, so a
 * const array yields read-only elements and a non-const one writable elements.
 */
#pragma once
// A growable array of texts; an index outside 0 .. size-1 is refused with the
// invalid-argument error.

#include <vector>

#include "platform/String.h"

class CStringArray {
public:
    int GetSize() const { return static_cast<int>(m_items.size()); }
    // An empty array gives -1, so a loop running up to and including this bound does nothing.
    int GetUpperBound() const { return GetSize() - 1; }
    bool IsEmpty() const { return m_items.empty(); }

    const CString& GetAt(int index) const;
    void SetAt(int index, const CString& text);
    CString& ElementAt(int index);
    const CString& operator[](int index) const { return GetAt(index); }
    CString& operator[](int index) { return ElementAt(index); }

    int Add(const CString& text);
    void SetAtGrow(int index, const CString& text);
    void SetSize(int newSize);
    // Destroys the elements, so references obtained from them earlier must not be used afterwards.
    void RemoveAll() { m_items.clear(); }

private:
    void CheckIndex(int index) const;
    std::vector<CString> m_items;
};
