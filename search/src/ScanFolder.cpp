// The folder walk: counting the files that pass the filter, or signing them
// and filing each into the result table.
#include <strings.h>

#include <cstring>

#include "Paths.h"
#include "platform/Clock.h"
#include "platform/Controls.h"
#include "platform/Exceptions.h"
#include "platform/File.h"
#include "platform/FileFind.h"
#include "signature/SignatureLibrary.h"
#include "ui/DupSearchDlg.h"

namespace {

constexpr int kFilterMp3 = 0;
constexpr int kFilterOgg = 1;
constexpr int kSignatureFailed = -1;

// The name ends in the filter's extension, dot included, in any letter case.
bool PassesFilter(const CString& path, int filter)
{
    const char* extension = filter == kFilterMp3 ? ".mp3" : filter == kFilterOgg ? ".ogg" : nullptr;
    if (!extension)
        return false;
    const size_t length = std::strlen(extension);
    const size_t pathLength = static_cast<size_t>(path.GetLength());
    return pathLength >= length && strncasecmp(path.c_str() + pathLength - length, extension, length) == 0;
}

// A path the buffer cannot hold, or a missing entry point, is never handed
// to the library: the file fails like a failed signature.
int SignFile(signature::GenerateTRM generate, const CString& fullPath, char* signatureBuffer)
{
    if (!generate || fullPath.GetLength() >= signature::kPathBufferSize)
        return kSignatureFailed;
    // One buffer for every call, not one per folder level of a deep walk:
    // calls come one at a time and none drains messages.
    static char pathBuffer[signature::kPathBufferSize];
    std::memcpy(pathBuffer, fullPath.c_str(), static_cast<size_t>(fullPath.GetLength()) + 1);
    const int result = generate(pathBuffer, signatureBuffer, 0, "", 0);
    // Nothing past the buffer is ever read, whatever the library wrote.
    signatureBuffer[signature::kSignatureBufferSize - 1] = '\0';
    return result;
}

// A file that cannot be opened (gone, unreadable) counts as size 0, which
// never takes part in a swap.
ULONGLONG SizeOrZero(const CString& path)
{
    try {
        CFile file(path, CFile::modeRead | CFile::shareExclusive);
        const ULONGLONG size = file.GetLength();
        file.Close();
        return size;
    } catch (const CFileException&) {
        return 0;
    }
}

} // namespace

int CDupSearchDlg::ScanFolder(CString folder, int /*reserved*/, int countOnly)
{
    const signature::EntryPoints entryPoints = signature::LookUpEntryPoints();
    const int filter = static_cast<CComboBox*>(GetDlgItem(IDC_FILTER))->GetCurSel();
    const signature::GenerateTRM generate = filter == kFilterMp3 ? entryPoints.mp3
        : filter == kFilterOgg                                   ? entryPoints.ogg
                                                                 : nullptr;
    int count = 0;
    if (folder.IsEmpty())
        return -1;

    if (!search::EndsWithSeparator(folder))
        folder += kPathSeparator;
    folder += kAllEntries;
    CFileFind finder;
    if (!finder.FindFile(folder))
        return 0;

    char signatureBuffer[signature::kSignatureBufferSize];
    BOOL another = TRUE;
    do {
        if (!m_bSearching) {
            m_bStoppedEarly = TRUE;
            break;
        }
        another = finder.FindNextFile();
        // A link is never followed: a link to a file in the tree would make
        // the file its own duplicate, one to a parent folder would loop.
        if (finder.IsDots() || finder.IsSymbolicLink())
            continue;

        if (finder.IsDirectory()) {
            if (!m_bRecurse)
                continue;
            // A folder the system cannot list by its path still shows, as a
            // failure row, so that no file in it goes unseen in silence.
            if (!search::FitsFolderPattern(finder.GetFilePath())) {
                if (!countOnly)
                    AddFailureRow(search::RelativePath(m_strResultRoot, finder.GetFilePath()));
                continue;
            }
            const int found = ScanFolder(finder.GetFilePath(), 0, countOnly);
            if (found > 0)
                count += found;
            continue;
        }

        const CString fullPath = finder.GetFilePath();
        const bool passes = PassesFilter(fullPath, filter);
        if (countOnly) {
            if (passes)
                ++count;
            continue;
        }

        const int run = m_nRunsStarted;
        PumpMessages();
        const DWORD startTick = GetTickCount();
        if (!passes)
            continue;
        const int result = SignFile(generate, fullPath, signatureBuffer);
        StepProgress(startTick);
        // A search started while this one was stopping has emptied the table
        // and signed every file anew: filed there, this file would be listed
        // as its own duplicate.
        if (m_nRunsStarted != run) {
            m_bStoppedEarly = TRUE;
            break;
        }

        const CString relativePath = search::RelativePath(m_strResultRoot, fullPath);
        if (result != 0) {
            AddFailureRow(relativePath);
            continue;
        }
        const int row = FindRowBySignature(signatureBuffer);
        if (row < 0) {
            AddOriginalRow(relativePath, signatureBuffer);
            ++count;
            continue;
        }
        AddDuplicate(row, relativePath);
        const CStringArray& duplicates = *DuplicatesOf(row);
        const int last = duplicates.GetUpperBound();
        const ULONGLONG originalSize = SizeOrZero(FullPath(m_lstOriginals.GetItemText(row, 0)));
        const ULONGLONG duplicateSize = SizeOrZero(FullPath(duplicates.GetAt(last)));
        if (originalSize != 0 && duplicateSize != 0 && duplicateSize > originalSize)
            SwapOriginal(row, last);
        ++count;
    } while (another);
    return count;
}
