// The folder walk: counting and signing the files that pass the filter.
#include "ui/DupSearchDlg.h"

// TODO(engine): not written yet.
int CDupSearchDlg::ScanFolder(CString, int, int) { return 0; }
