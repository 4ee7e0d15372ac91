#pragma once
// What a result table holds, as the texts the core's tests compare.

#include <string>
#include <vector>

#include "platform/ListCtrl.h"
#include "search/ResultTable.h"

using Rows = std::vector<std::vector<std::string>>;
using Entries = std::vector<std::string>;

// Column texts of every row: path, signature, count.
inline Rows TableRows(const CListCtrl& list)
{
    Rows rows;
    for (int row = 0; row < list.GetItemCount(); ++row)
        rows.push_back({list.GetItemText(row, search::kPathColumn).str(),
            list.GetItemText(row, search::kSignatureColumn).str(), list.GetItemText(row, search::kCountColumn).str()});
    return rows;
}

// The row's duplicate list, in order.
inline Entries DuplicatesOf(const search::ResultTable& table, int row)
{
    Entries entries;
    if (const CStringArray* duplicates = table.DuplicatesOf(row))
        for (int i = 0; i < duplicates->GetSize(); ++i)
            entries.push_back(duplicates->GetAt(i).str());
    return entries;
}
