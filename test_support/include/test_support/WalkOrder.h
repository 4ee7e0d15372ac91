#pragma once
// The order the file system lists a folder's entries in, which is the order
// the walk meets them. Tests make placeholder entries, read the order, then
// give the entries their roles, so that expectations never depend on the
// file system's ordering.

#include <string>
#include <vector>

#include "platform/FileFind.h"

inline std::vector<std::string> WalkOrder(const std::string& folder)
{
    std::vector<std::string> names;
    CFileFind finder;
    if (!finder.FindFile((folder + "/" + kAllEntries).c_str()))
        return names;
    BOOL another = TRUE;
    while (another) {
        another = finder.FindNextFile();
        if (!finder.IsDots())
            names.push_back(finder.GetFileName().str());
    }
    return names;
}
