#pragma once
// A result table as a report: its groups in the table's order, each with its
// original and duplicates, then its failure rows. Sizes are read from disk
// when the report is made, so a file gone since the search has none.

#include <functional>

#include "platform/String.h"
#include "report/Report.h"
#include "search/ResultTable.h"

namespace report {

// Fills the report's groups and failures from the table's rows, whose paths
// are relative to root; isFailure says which rows are failures.
void FillFromTable(Report& report, const search::ResultTable& table, const CString& root,
    const std::function<bool(int row)>& isFailure);

} // namespace report
