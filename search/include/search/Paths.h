#pragma once
// Paths below the search root: a relative path hangs from the root after the
// one separator that follows it, and a root that already ends in the
// separator (the root folder "/") gets no second one.

#include "platform/FileFind.h"
#include "platform/String.h"

namespace search {

inline bool EndsWithSeparator(const CString& path)
{
    return !path.IsEmpty() && path.GetAt(path.GetLength() - 1) == kPathSeparator;
}

// root + "/" + relative, without doubling a separator the root already has.
inline CString JoinPath(const CString& root, const CString& relative)
{
    CString full = root;
    if (!EndsWithSeparator(root))
        full += kPathSeparator;
    full += relative;
    return full;
}

// The pattern that lists every entry of folder: "<folder>/*".
inline CString FolderPattern(const CString& folder)
{
    CString pattern = folder;
    if (!EndsWithSeparator(folder))
        pattern += kPathSeparator;
    pattern += kAllEntries;
    return pattern;
}

// The part of fullPath below root; fullPath is one the walk built from root.
inline CString RelativePath(const CString& root, const CString& fullPath)
{
    const int skip = root.GetLength() + (EndsWithSeparator(root) ? 0 : 1);
    return skip < fullPath.GetLength() ? fullPath.Mid(skip) : CString();
}

} // namespace search
