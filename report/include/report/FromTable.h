#pragma once
// A result table as a report: its groups in the table's order, each with its
// original and duplicates with the sizes they were signed at, then its
// failure rows with why each failed and its size read now (none when it is
// gone or not a file).

#include "platform/String.h"
#include "report/Report.h"
#include "search/ResultTable.h"

namespace report {

// Fills the report's groups and failures from the table's rows, whose paths
// are relative to root.
void FillFromTable(Report& report, const search::ResultTable& table, const CString& root);

} // namespace report
