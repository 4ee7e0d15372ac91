#pragma once
// Menus: a window's system menu (the standard window commands plus what the
// program appends; choosing an item sends WM_SYSCOMMAND with its id), and
// pop-up menus the program fills and shows where the mouse is.

#include <vector>

#include "platform/String.h"
#include "platform/Types.h"

inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_SEPARATOR = 0x0800;

inline constexpr UINT SC_MOVE = 0xF010;
inline constexpr UINT SC_CLOSE = 0xF060;

inline constexpr UINT TPM_RIGHTBUTTON = 0x0002;
inline constexpr UINT TPM_RETURNCMD = 0x0100;

class CWnd;

struct POINT {
    LONG x = 0;
    LONG y = 0;
};

// Where the mouse pointer is, in screen coordinates; FALSE without a screen.
BOOL GetCursorPos(POINT* point);

class CMenu {
public:
    struct Item {
        UINT flags;
        UINT id;
        CString text;
    };

    // An empty pop-up menu, to append to and track.
    BOOL CreatePopupMenu();
    BOOL AppendMenu(UINT flags, UINT id = 0, const char* text = nullptr);
    // Shows the menu at a point of the screen until the user chooses an
    // item or leaves it. With TPM_RETURNCMD it returns the chosen item's id
    // (0 for none); without, the choice reaches the owner as WM_COMMAND and
    // it returns whether there was one.
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner) const;
    int GetMenuItemCount() const { return static_cast<int>(m_items.size()); }
    const std::vector<Item>& Items() const { return m_items; }

private:
    std::vector<Item> m_items;
};
