#include "report/FromTable.h"

#include "platform/Exceptions.h"
#include "platform/File.h"
#include "search/Paths.h"

namespace report {
namespace {

ReportFile FileAt(const CString& root, const CString& relativePath)
{
    ReportFile file {relativePath.str(), std::nullopt};
    try {
        CFile opened(search::JoinPath(root, relativePath), CFile::modeRead);
        file.size = opened.GetLength();
    } catch (const CFileException&) {
        // Gone or unreadable since it was signed: its size is unknown.
    }
    return file;
}

} // namespace

void FillFromTable(Report& report, const search::ResultTable& table, const CString& root,
    const std::function<bool(int row)>& isFailure)
{
    for (int row = 0; row < table.RowCount(); ++row) {
        if (isFailure(row)) {
            report.failures.push_back(FileAt(root, table.OriginalOf(row)));
            continue;
        }
        ReportGroup group {table.SignatureOf(row).str(), FileAt(root, table.OriginalOf(row)), {}};
        if (const CStringArray* duplicates = table.DuplicatesOf(row))
            for (int i = 0; i < duplicates->GetSize(); ++i)
                group.duplicates.push_back(FileAt(root, duplicates->GetAt(i)));
        report.groups.push_back(std::move(group));
    }
}

} // namespace report
