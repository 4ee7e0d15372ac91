// A search run: the two passes, progress, the time estimate and the summary.
#include "ui/DupSearchDlg.h"

// TODO(engine): not written yet.
void CDupSearchDlg::OnStartSearch() {}
void CDupSearchDlg::StepProgress(DWORD) {}
int CDupSearchDlg::PumpMessages() { return 1; }
