// Template of the About box, in dialog units.
#include "Templates.h"

namespace res {

const DialogTemplate& AboutDialog()
{
    using enum ControlKind;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and every caller sees the same object. The icon and texts share the id -1, so only the
    // button can be told apart by id.
    static const DialogTemplate dialog {
        IDD_ABOUT,
        "About Corvanta",
        235,
        55,
        8,
        "Microsoft Sans Serif",
        FW_NORMAL,
        WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
        0,
        {
            {Icon, -1, "", 11, 17, 20, 20, WS_VISIBLE, {}, {}, IDR_MAINICON},
            {TextLeft, -1, "Corvanta Version 1.0", 40, 10, 119, 12, WS_VISIBLE},
            {TextLeft, -1, "Made by the Corvanta developers", 40, 25, 188, 12, WS_VISIBLE},
            {DefaultPushButton, IDOK, "OK", 178, 7, 50, 16, WS_VISIBLE | WS_TABSTOP},
        },
    };
    return dialog;
}

} // namespace res
