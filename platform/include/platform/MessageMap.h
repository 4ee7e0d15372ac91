#pragma once
// Message maps: static tables that bind messages, control ids and
// notification codes to a window class's handlers. A class's table names its
// base's table, and the first match from the most derived class wins.
//
//   const MessageMap* CMyDlg::GetMessageMap() const
//   {
//       static const MessageMapEntry entries[] = {
//           msg::Command<&CMyDlg::OnStart>(IDC_START),
//           msg::Close<&CMyDlg::OnClose>(),
//       };
//       static const MessageMap map {CDialog::GetMessageMap(), entries};
//       return &map;
//   }

#include <span>

#include "platform/Types.h"

class CWnd;
struct NMHDR;

inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_QUERYDRAGICON = 0x0037;
inline constexpr UINT WM_NOTIFY = 0x004E;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;

inline constexpr UINT BN_CLICKED = 0;

inline constexpr WPARAM MAKEWPARAM(UINT low, UINT high)
{
    return static_cast<WPARAM>((low & 0xFFFF) | ((high & 0xFFFF) << 16));
}
inline constexpr UINT LOWORD(WPARAM value)
{
    return static_cast<UINT>(value & 0xFFFF);
}
inline constexpr UINT HIWORD(WPARAM value)
{
    return static_cast<UINT>((value >> 16) & 0xFFFF);
}

struct MessageMapEntry {
    UINT message;
    UINT code; // WM_COMMAND and WM_NOTIFY: the notification code
    UINT id; // WM_COMMAND and WM_NOTIFY: the control id
    LRESULT (*call)(CWnd& window, WPARAM wParam, LPARAM lParam);
};

struct MessageMap {
    const MessageMap* base;
    std::span<const MessageMapEntry> entries;
};

namespace msg {
namespace detail {
template <class>
struct ClassOf;
template <class C, class F>
struct ClassOf<F C::*> {
    using type = C;
};
template <auto Handler>
using Window = typename ClassOf<decltype(Handler)>::type;
} // namespace detail

// A button press: void Handler().
template <auto Handler>
constexpr MessageMapEntry Command(UINT id)
{
    return {WM_COMMAND, BN_CLICKED, id, [](CWnd& w, WPARAM, LPARAM) -> LRESULT {
                (static_cast<detail::Window<Handler>&>(w).*Handler)();
                return 0;
            }};
}

// A control's notification: void Handler(NMHDR*, LRESULT*).
template <auto Handler>
constexpr MessageMapEntry Notify(UINT code, UINT id)
{
    return {WM_NOTIFY, code, id, [](CWnd& w, WPARAM, LPARAM l) -> LRESULT {
                LRESULT result = 0;
                (static_cast<detail::Window<Handler>&>(w).*Handler)(reinterpret_cast<NMHDR*>(l), &result);
                return result;
            }};
}

// void Handler(UINT nID, LPARAM lParam).
template <auto Handler>
constexpr MessageMapEntry SysCommand()
{
    return {WM_SYSCOMMAND, 0, 0, [](CWnd& w, WPARAM wp, LPARAM l) -> LRESULT {
                (static_cast<detail::Window<Handler>&>(w).*Handler)(static_cast<UINT>(wp), l);
                return 0;
            }};
}

// void Handler() for WM_CLOSE, WM_PAINT.
template <UINT Message, auto Handler>
constexpr MessageMapEntry Plain()
{
    return {Message, 0, 0, [](CWnd& w, WPARAM, LPARAM) -> LRESULT {
                (static_cast<detail::Window<Handler>&>(w).*Handler)();
                return 0;
            }};
}
template <auto Handler>
constexpr MessageMapEntry Close()
{
    return Plain<WM_CLOSE, Handler>();
}
template <auto Handler>
constexpr MessageMapEntry Paint()
{
    return Plain<WM_PAINT, Handler>();
}

// Returns an icon: HICON Handler().
template <auto Handler>
constexpr MessageMapEntry QueryDragIcon()
{
    return {WM_QUERYDRAGICON, 0, 0, [](CWnd& w, WPARAM, LPARAM) -> LRESULT {
                return reinterpret_cast<LRESULT>((static_cast<detail::Window<Handler>&>(w).*Handler)());
            }};
}
} // namespace msg
