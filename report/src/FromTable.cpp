#include "report/FromTable.h"

#include <optional>

#include "platform/FileIdentity.h"
#include "search/Paths.h"

namespace report {
namespace {

// A group member, with the size it was signed at.
ReportFile MemberAt(const search::ResultTable& table, const CString& relativePath)
{
    return {relativePath.str(), table.SizeOf(relativePath)};
}

// A file the walk could not sign has no recorded size: it is read now; a
// folder, or a file gone since, has none.
ReportFile FileAt(const CString& root, const CString& relativePath)
{
    ReportFile file {relativePath.str(), std::nullopt, {}};
    const std::optional<FileIdentity> identity = GetFileIdentity(search::JoinPath(root, relativePath));
    if (identity && identity->type == FileIdentity::Type::Regular)
        file.size = identity->size;
    return file;
}

} // namespace

void FillFromTable(Report& report, const search::ResultTable& table, const CString& root)
{
    for (int row = 0; row < table.RowCount(); ++row) {
        if (table.IsFailureRow(row)) {
            ReportFile failure = FileAt(root, table.OriginalOf(row));
            failure.reason = table.SignatureOf(row).str();
            report.failures.push_back(std::move(failure));
            continue;
        }
        ReportGroup group {table.SignatureOf(row).str(), MemberAt(table, table.OriginalOf(row)), {}};
        if (const CStringArray* duplicates = table.DuplicatesOf(row))
            for (int i = 0; i < duplicates->GetSize(); ++i)
                group.duplicates.push_back(MemberAt(table, duplicates->GetAt(i)));
        report.groups.push_back(std::move(group));
    }
}

} // namespace report
