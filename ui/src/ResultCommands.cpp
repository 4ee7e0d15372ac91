// Commands that act on the result table.
#include "ui/DupSearchDlg.h"

// TODO(result commands): not written yet.
void CDupSearchDlg::OnOriginalsItemChanged(NMHDR*, LRESULT* result) { *result = 0; }
void CDupSearchDlg::OnClear() {}
void CDupSearchDlg::OnSelectAll() {}
void CDupSearchDlg::OnDeselectAll() {}
void CDupSearchDlg::OnInvertSelection() {}
void CDupSearchDlg::OnDeleteDuplicates() {}
void CDupSearchDlg::OnAssumeOriginal() {}
