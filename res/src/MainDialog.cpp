// Template of the main dialog, in dialog units.
#include "Templates.h"

namespace res {

// Builds the main dialog's template on the first call and returns that same object from then on.
// Each control's row gives its kind, id, text, left, top, width, height and style, then an
// optional anchor; a row without one keeps its place and size.
const DialogTemplate& MainDialog()
{
    constexpr DWORD visible = WS_VISIBLE;
    // Given to controls the user operates; labels, lines and the progress bar go without, so the
    // Tab key passes them by.
    constexpr DWORD tab = WS_VISIBLE | WS_TABSTOP;
    // Centres the text vertically, so a 12-unit label lines up with the 12-unit field beside it.
    constexpr DWORD label = WS_VISIBLE | SS_CENTERIMAGE;
    // The two lists take the room the window gains, three parts to one, and
    // whatever sits right of or below them moves along. The buttons beside
    // a list spread along its height in shares that keep them apart down to
    // the smallest size.
    constexpr Anchor widen {0, 0, 100, 0};
    constexpr Anchor right {100, 0, 100, 0};
    // The numbers are the percentages of the window's growth added to the left, top, right and
    // bottom edges. With 100 units more height this list grows from 198 to 273 and the duplicates
    // list from 68 to 93.
    constexpr Anchor originals {0, 0, 100, 75};
    constexpr Anchor rightByOriginals {100, 75, 100, 75};
    // Left and right move fully, top and bottom by one share, so a button keeps its size. At 284
    // units high, 118 fewer, Clear moves up about 26 to 104, just below Start search, which ends
    // at 103; Select all moves up about 52 to 118, where Clear ends.
    constexpr auto besideOriginals = [](int share) { return Anchor {100, share, 100, share}; };
    // The share is above 75 because Delete duplicates must clear the button below it: 118 units
    // shorter, it ends near 207 while that one starts at 208.
    constexpr Anchor besideDuplicates {100, 78, 100, 78};
    constexpr Anchor byOriginals {0, 75, 0, 75};
    constexpr Anchor widenByOriginals {0, 75, 100, 75};
    // The top follows the first list's bottom edge and the bottom follows the window, which leaves
    // this list a quarter of the growth.
    constexpr Anchor duplicates {0, 75, 100, 100};
    constexpr Anchor bottom {0, 100, 0, 100};
    constexpr Anchor widenAtBottom {0, 100, 100, 100};
    constexpr Anchor rightAtBottom {100, 100, 100, 100};
    using enum ControlKind;
    // The filter's entries must equal the patterns in kFilters, since FindFilter compares whole
    // strings. The two buttons that act on duplicates start disabled.
    static const DialogTemplate dialog {
        IDD_MAIN,
        "Find duplicate mp3's",
        457,
        402,
        8,
        "Microsoft Sans Serif",
        FW_NORMAL,
        WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX,
        WS_EX_APPWINDOW,
        {
            {TextLeft, IDC_LBL_SETTINGS, "Settings", 7, 7, 41, 12, label},
            {EtchedLine, -1, "", 41, 13, 409, 1, visible, widen},
            {TextLeft, -1, "Directory", 7, 22, 33, 12, label},
            {Edit, IDC_DIRECTORY, "", 40, 22, 343, 12, tab | ES_AUTOHSCROLL, widen},
            {PushButton, IDC_BROWSE, "Browse...", 387, 22, 63, 12, tab, right},
            {TextLeft, -1, "Filter", 7, 37, 33, 12, label},
            {DropDownList, IDC_FILTER, "", 40, 37, 82, 86, tab, {}, {"*.mp3", "*.ogg", "*.mp3;*.ogg"}},
            {CheckBox, IDC_RECURSE, "Recurse subdirectories", 135, 37, 88, 12, tab},
            {TextLeft, IDC_LBL_ORIGINALS, "Original files", 7, 52, 65, 12, label},
            {EtchedLine, -1, "", 57, 58, 393, 1, visible, widen},
            // The group whose duplicates are listed stays marked while the
            // duplicates list has the focus.
            {ListView, IDC_ORIGINALS, "", 7, 67, 375, 198, tab | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                originals},
            {DefaultPushButton, IDC_START, "Start search", 387, 67, 63, 36, tab | BS_MULTILINE, right},
            {PushButton, IDC_CLEAR, "Clear", 387, 130, 63, 14, tab | BS_MULTILINE, besideOriginals(22)},
            {PushButton, IDC_SELECT_ALL, "Select all", 387, 170, 63, 14, tab, besideOriginals(44)},
            {PushButton, IDC_DESELECT_ALL, "Deselect all", 387, 187, 63, 14, tab, besideOriginals(46)},
            {PushButton, IDC_INVERT, "Invert selection", 387, 204, 63, 14, tab, besideOriginals(48)},
            {PushButton, IDCANCEL, "Exit", 387, 251, 63, 14, tab, rightByOriginals},
            {TextLeft, IDC_LBL_DUPLICATES, "Duplicate files", 8, 269, 61, 12, label, byOriginals},
            {EtchedLine, -1, "", 65, 275, 385, 1, visible, widenByOriginals},
            {ListView, IDC_DUPLICATES, "", 7, 285, 375, 68, tab | LVS_REPORT, duplicates},
            {PushButton, IDC_DELETE, "Delete duplicates", 387, 285, 63, 14, tab | BS_MULTILINE | WS_DISABLED,
                besideDuplicates},
            {TextLeft, IDC_LBL_PROGRESS, "Search progress", 7, 356, 61, 12, label, bottom},
            {EtchedLine, -1, "", 73, 362, 377, 1, visible, widenAtBottom},
            {TextLeft, IDC_TIME_LEFT, "Time left: 0:0:0", 7, 370, 73, 12, label, bottom},
            {TextLeft, IDC_TOTAL_TIME, "Total time: 0:0:0", 7, 383, 73, 12, label, bottom},
            {ProgressBar, IDC_PROGRESS, "", 131, 377, 195, 12, PBS_SMOOTH, widenAtBottom},
            {TextRight, IDC_FILES_PROCESSED, "Files processed: 0 of 0", 359, 370, 90, 12, label, rightAtBottom},
            {TextRight, IDC_DUPLICATES_FOUND, "Duplicates found: 0", 367, 383, 83, 12, label, rightAtBottom},
            {PushButton, IDC_ASSUME_ORIGINAL, "Assume duplicate as original", 387, 326, 63, 27,
                tab | BS_MULTILINE | WS_DISABLED, rightAtBottom},
        },
        340,
        284,
    };
    return dialog;
}

} // namespace res
