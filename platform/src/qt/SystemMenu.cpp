// The dialog's own system menu. Window managers here keep the title bar's
// menu to themselves, so the dialog shows its menu (the standard commands
// and what the program appended) itself; a choice is a system command.
#include <QAction>
#include <QMenu>
#include <QPointer>

#include "Deliver.h"
#include "DialogWindow.h"
#include "Text.h"

namespace platform::qt {
namespace {
QPointer<QMenu> g_openMenu;
} // namespace

QWidget* DialogWindow::OpenSystemMenu()
{
    return g_openMenu.data();
}

void DialogWindow::ShowSystemMenu(const QPoint& globalPos)
{
    const CMenu* items = m_dialog->GetSystemMenu(FALSE);
    if (!items || items->GetMenuItemCount() == 0)
        return;
    QMenu menu(this);
    for (const CMenu::Item& item : items->Items()) {
        if (item.flags & MF_SEPARATOR)
            menu.addSeparator();
        else
            menu.addAction(Shown(item.text))->setData(item.id);
    }
    g_openMenu = &menu;
    const QAction* chosen = menu.exec(globalPos);
    g_openMenu = nullptr;
    // The command runs after the menu has gone, so a dialog it opens (the
    // About box) is not nested in the menu's loop.
    if (chosen)
        Deliver(*m_dialog, WM_SYSCOMMAND, chosen->data().toUInt(), 0);
}

} // namespace platform::qt
