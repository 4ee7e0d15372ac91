// Template of the main dialog, in dialog units.
#include "Templates.h"

namespace res {

const DialogTemplate& MainDialog()
{
    constexpr DWORD visible = WS_VISIBLE;
    constexpr DWORD tab = WS_VISIBLE | WS_TABSTOP;
    constexpr DWORD label = WS_VISIBLE | SS_CENTERIMAGE;
    using enum ControlKind;
    static const DialogTemplate dialog {
        IDD_MAIN, "Find duplicate mp3's", 457, 402, 8, "Microsoft Sans Serif", FW_NORMAL, 204,
        WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, WS_EX_APPWINDOW,
        {
            {TextLeft, IDC_LBL_SETTINGS, "Settings", 7, 7, 41, 12, label},
            {EtchedLine, -1, "", 41, 13, 409, 1, visible},
            {TextLeft, -1, "Directory", 7, 22, 33, 12, label},
            {Edit, IDC_DIRECTORY, "", 40, 22, 343, 12, tab | ES_AUTOHSCROLL},
            {PushButton, IDC_BROWSE, "Browse...", 387, 22, 63, 12, tab},
            {TextLeft, -1, "Filter", 7, 37, 33, 12, label},
            {DropDownList, IDC_FILTER, "", 40, 37, 82, 86, tab, {"*.mp3", "*.ogg", "*.mp3;*.ogg"}},
            {CheckBox, IDC_RECURSE, "Recurse subdirectories", 135, 37, 88, 12, tab},
            {TextLeft, IDC_LBL_ORIGINALS, "Original files", 7, 52, 65, 12, label},
            {EtchedLine, -1, "", 57, 58, 393, 1, visible},
            {ListView, IDC_ORIGINALS, "", 7, 67, 375, 198, tab | LVS_REPORT | LVS_SINGLESEL},
            {DefaultPushButton, IDC_START, "Start search", 387, 67, 63, 36, tab | BS_MULTILINE},
            {PushButton, IDC_CLEAR, "Clear", 387, 130, 63, 14, tab | BS_MULTILINE},
            {PushButton, IDC_SELECT_ALL, "Select all", 387, 170, 63, 14, tab},
            {PushButton, IDC_DESELECT_ALL, "Deselect all", 387, 187, 63, 14, tab},
            {PushButton, IDC_INVERT, "Invert selection", 387, 204, 63, 14, tab},
            {PushButton, IDCANCEL, "Exit", 387, 251, 63, 14, tab},
            {TextLeft, IDC_LBL_DUPLICATES, "Duplicate files", 8, 269, 61, 12, label},
            {EtchedLine, -1, "", 65, 275, 385, 1, visible},
            {ListView, IDC_DUPLICATES, "", 7, 285, 375, 68, tab | LVS_REPORT},
            {PushButton, IDC_DELETE, "Delete duplicates", 387, 285, 63, 14, tab | BS_MULTILINE | WS_DISABLED},
            {TextLeft, IDC_LBL_PROGRESS, "Search progress", 7, 356, 61, 12, label},
            {EtchedLine, -1, "", 73, 362, 377, 1, visible},
            {TextLeft, IDC_TIME_LEFT, "Time left: 0:0:0", 7, 370, 73, 12, label},
            {TextLeft, IDC_TOTAL_TIME, "Total time: 0:0:0", 7, 383, 73, 12, label},
            {ProgressBar, IDC_PROGRESS, "", 131, 377, 195, 12, PBS_SMOOTH},
            {TextRight, IDC_FILES_PROCESSED, "Files processed: 0 of 0", 359, 370, 90, 12, label},
            {TextRight, IDC_DUPLICATES_FOUND, "Duplicates found: 0", 367, 383, 83, 12, label},
            {PushButton, IDC_ASSUME_ORIGINAL, "Assume duplicate as original", 387, 326, 63, 27,
                tab | BS_MULTILINE | WS_DISABLED},
        },
    };
    return dialog;
}

} // namespace res
