#include "Templates.h"

namespace res {
namespace {

const DialogTemplate* FindDialog(UINT id)
{
    switch (id) {
    case IDD_MAIN:
        return &MainDialog();
    case IDD_ABOUT:
        return &AboutDialog();
    default:
        return nullptr;
    }
}

CString LoadString(UINT id)
{
    return id == IDS_ABOUT ? CString("&About Corvanta...") : CString();
}

const IconResource* FindIcon(UINT id)
{
    return id == IDR_MAINICON ? &MainIcon() : nullptr;
}

} // namespace

const ResourceTable& Table()
{
    static const ResourceTable table {&FindDialog, &LoadString, &FindIcon};
    return table;
}

} // namespace res
