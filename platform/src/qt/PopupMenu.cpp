// Pop-up menus shown by the program where the mouse is, and where that is.
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>

#include "Text.h"
#include "platform/Menu.h"
#include "platform/MessageMap.h"
#include "platform/Wnd.h"

BOOL GetCursorPos(POINT* point)
{
    // The cursor can be asked for only under a widget application; with none, or with a null
    // point, the call fails and writes nothing.
    if (!point || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return FALSE;
    const QPoint at = QCursor::pos();
    point->x = at.x();
    point->y = at.y();
    return TRUE;
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner) const
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || m_items.empty())
        return 0;
    // An owner without a widget view leaves the active window as the menu's parent.
    auto* ownerWidget = owner ? dynamic_cast<QWidget*>(owner->View()) : nullptr;
    QMenu menu(ownerWidget ? ownerWidget->window() : QApplication::activeWindow());
    for (const Item& item : m_items) {
        if (item.flags & MF_SEPARATOR)
            menu.addSeparator();
        else
            menu.addAction(platform::qt::Shown(item.text))->setData(item.id);
    }
    // Blocks until the user picks an entry or dismisses the menu; dismissal gives null and so id
    // 0, which means nothing was chosen.
    const QAction* chosen = menu.exec(QPoint(x, y));
    const UINT id = chosen ? chosen->data().toUInt() : 0;
    // With this flag the caller gets the id itself and the owner no command.
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(id);
    if (id != 0 && owner)
        owner->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    return id != 0 ? TRUE : FALSE;
}
