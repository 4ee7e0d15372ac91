/*
 * Gathers the dialogs, strings and icon behind one table of three lookup functions, each choosing
 * by id. An unknown id gives nullptr for a dialog or icon and an empty string for a text.
 */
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
    switch (id) {
    case IDS_ABOUT:
        return "&About Corvanta...";
    case IDS_SAVE_REPORT:
        return "&Save report...";
    default:
        return {};
    }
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
