#pragma once
// Dialog templates as data: controls with ids, texts, kinds, positions and
// sizes in dialog units, and styles.

#include <span>
#include <vector>

#include "platform/String.h"
#include "platform/Types.h"

// Window and control styles the templates use.
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
inline constexpr DWORD DS_MODALFRAME = 0x0080;
inline constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
inline constexpr DWORD BS_MULTILINE = 0x00002000;
inline constexpr DWORD SS_CENTERIMAGE = 0x00000200;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080;
inline constexpr DWORD CBS_SORT = 0x0100;
inline constexpr DWORD PBS_SMOOTH = 0x01;
inline constexpr DWORD LVS_REPORT = 0x0001;
inline constexpr DWORD LVS_SINGLESEL = 0x0004;
inline constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;

enum class ControlKind {
    TextLeft,
    TextRight,
    EtchedLine,
    Icon,
    Edit,
    PushButton,
    DefaultPushButton,
    CheckBox,
    DropDownList,
    ListView,
    ProgressBar,
};

// How far each edge of a control follows the window when the user makes it
// larger or smaller than its template, in percent of the change: 0 stays,
// 100 moves with the window's right or bottom edge.
struct Anchor {
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct ControlTemplate {
    ControlKind kind;
    int id;
    const char* text; // for an icon: unused; see iconId
    int x, y, cx, cy;
    DWORD style = WS_VISIBLE;
    Anchor anchor = {};
    std::vector<const char*> items = {}; // a combo box's initial items
    UINT iconId = 0;
};

struct DialogTemplate {
    UINT id;
    const char* caption;
    int cx, cy;
    int fontPointSize;
    const char* fontFace;
    LONG fontWeight;
    DWORD style;
    DWORD exStyle;
    std::vector<ControlTemplate> controls;
    // With WS_THICKFRAME: the smallest size the window may take.
    int minCx = 0, minCy = 0;
};

// An icon in several sizes: PNG images plus a scalable one.
struct IconResource {
    UINT id;
    std::vector<std::span<const unsigned char>> images;
};

// Where the layer finds the program's resources; the program installs its
// table once at start-up.
struct ResourceTable {
    const DialogTemplate* (*findDialog)(UINT id);
    CString (*loadString)(UINT id);
    const IconResource* (*findIcon)(UINT id);
};

namespace platform {
void SetResources(const ResourceTable& table);
const ResourceTable& Resources();
} // namespace platform
