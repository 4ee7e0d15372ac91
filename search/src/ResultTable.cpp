// The result table kept in the rows of the originals list.
#include "ui/DupSearchDlg.h"

// TODO(engine): not written yet.
int CDupSearchDlg::FindRowBySignature(const char*) const { return -1; }
int CDupSearchDlg::AddOriginalRow(const CString&, const char*) { return -1; }
int CDupSearchDlg::AddFailureRow(const CString&) { return -1; }
void CDupSearchDlg::AddDuplicate(int, const CString&) {}
void CDupSearchDlg::SwapOriginal(int, int) {}
void CDupSearchDlg::FillDuplicatesView(const CStringArray*) {}
CStringArray* CDupSearchDlg::DuplicatesOf(int) const { return nullptr; }
BOOL CDupSearchDlg::GetRowCheck(int) const { return FALSE; }
void CDupSearchDlg::SetRowCheck(int, BOOL) {}
void CDupSearchDlg::ClearResults() {}
CString CDupSearchDlg::FullPath(const CString&) const { return {}; }
