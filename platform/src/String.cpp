/*
 * Implements the string operations over a std::string held in m_text. GetAt throws on a bad index,
 * while Left, Right and Mid clamp their arguments. Direct writing goes through GetBuffer and then
 * ReleaseBuffer, which sets the length again.
 */
#include "platform/String.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/Exceptions.h"

char CString::GetAt(int index) const
{
    if (index < 0 || index >= GetLength())
        AfxThrowInvalidArgException();
    return m_text[static_cast<size_t>(index)];
}

CString CString::Left(int count) const
{
    return CString(m_text.substr(0, static_cast<size_t>(std::clamp(count, 0, GetLength()))));
}

CString CString::Right(int count) const
{
    const int n = std::clamp(count, 0, GetLength());
    return CString(m_text.substr(m_text.size() - static_cast<size_t>(n)));
}

CString CString::Mid(int first, int count) const
{
    first = std::clamp(first, 0, GetLength());
    // "abcdef" with first 4 and count 10 leaves 2 characters, "ef".
    count = std::clamp(count, 0, GetLength() - first);
    return CString(m_text.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString CString::Mid(int first) const
{
    return Mid(first, GetLength());
}

void CString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::FormatV(const char* format, va_list args)
{
    // Measuring uses up a va_list, so it works on a copy and args stays fresh for the real
    // formatting.
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0) {
        m_text.clear();
        return;
    }
    // Formatting into a separate string lets an argument point into this string's own text.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(length));
    m_text = std::move(text);
}

// The pointer holds only until the string is next resized or assigned.
char* CString::GetBuffer(int minLength)
{
    if (minLength > GetLength())
        m_text.resize(static_cast<size_t>(minLength), '\0');
    return m_text.data();
}

void CString::ReleaseBuffer(int newLength)
{
    // A negative length means up to the first NUL; no length makes the string longer.
    if (newLength < 0)
        newLength = static_cast<int>(strnlen(m_text.c_str(), m_text.size()));
    m_text.resize(static_cast<size_t>(std::min(newLength, GetLength())));
}

int CString::CompareNoCase(const char* other) const
{
    const std::string_view right = other ? other : "";
    // Folds ASCII letters only, whatever the locale. Other bytes compare as unsigned, and a string
    // that is a prefix of the other sorts first.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (size_t i = 0; i < m_text.size() && i < right.size(); ++i) {
        const auto a = static_cast<unsigned char>(lower(m_text[i]));
        const auto b = static_cast<unsigned char>(lower(right[i]));
        if (a != b)
            return a < b ? -1 : 1;
    }
    return m_text.size() == right.size() ? 0 : m_text.size() < right.size() ? -1 : 1;
}
