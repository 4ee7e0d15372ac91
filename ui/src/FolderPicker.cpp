// Picking the search folder.
#include "ui/DupSearchDlg.h"

// TODO(folder selection): not written yet.
void CDupSearchDlg::OnBrowse() {}
