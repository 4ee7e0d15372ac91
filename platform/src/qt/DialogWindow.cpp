#include "DialogWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <vector>

#include "Deliver.h"
#include "Icons.h"
#include "Text.h"

namespace platform::qt {
namespace {
std::vector<DialogWindow*> g_running; // innermost last
} // namespace

DialogWindow::DialogWindow(CDialog& dialog, const QFont& font) : m_dialog(&dialog), m_units(font)
{
    const DialogTemplate& layout = *dialog.Template();
    // A window of the task bar stands on its own; other dialogs belong to
    // the window that opened them.
    const bool sizable = (layout.style & WS_THICKFRAME) != 0;
    Qt::WindowFlags flags = ((layout.exStyle & WS_EX_APPWINDOW) ? Qt::Window : Qt::Dialog) | Qt::CustomizeWindowHint
        | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (!sizable)
        flags |= Qt::MSWindowsFixedSizeDialogHint;
    if (layout.style & WS_MAXIMIZEBOX)
        flags |= Qt::WindowMaximizeButtonHint;
    setWindowFlags(flags);
    setFont(font);
    m_templateSize = QSize(m_units.X(layout.cx), m_units.Y(layout.cy));
    if (sizable) {
        setMinimumSize(std::min(m_templateSize.width(), m_units.X(layout.minCx)),
            std::min(m_templateSize.height(), m_units.Y(layout.minCy)));
        resize(m_templateSize);
    } else {
        setFixedSize(m_templateSize);
    }
    setWindowTitle(Shown(dialog.GetWindowText()));
}

void DialogWindow::Changed(Change what)
{
    switch (what) {
    case Change::Text:
        setWindowTitle(Shown(m_dialog->GetWindowText()));
        break;
    case Change::Value: {
        QIcon icon = ToQIcon(m_dialog->GetIcon(TRUE));
        if (icon.isNull())
            icon = ToQIcon(m_dialog->GetIcon(FALSE));
        setWindowIcon(icon);
        break;
    }
    case Change::Enabled:
        setEnabled(m_dialog->IsWindowEnabled() != FALSE);
        break;
    default:
        break;
    }
}

void DialogWindow::WatchKeys()
{
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

void DialogWindow::AddToLayout(QWidget* widget, const Anchor& anchor)
{
    m_layout.push_back({widget, widget->geometry(), anchor});
    Place(widget, widget->geometry(), anchor);
}

void DialogWindow::Relayout(QWidget* widget)
{
    for (const LaidOut& item : m_layout)
        if (item.widget == widget)
            Place(item.widget, item.rect, item.anchor);
}

void DialogWindow::Place(QWidget* widget, const QRect& rect, const Anchor& anchor) const
{
    const int dx = width() - m_templateSize.width();
    const int dy = height() - m_templateSize.height();
    QRect placed = rect.adjusted(
        dx * anchor.left / 100, dy * anchor.top / 100, dx * anchor.right / 100, dy * anchor.bottom / 100);
    // A label shows its whole text: it grows away from the side it is
    // aligned to, over whatever lies beside it.
    if (auto* label = qobject_cast<QLabel*>(widget); label && label->pixmap().isNull()) {
        const int wanted = label->sizeHint().width();
        if (wanted > placed.width()) {
            if (label->alignment() & Qt::AlignRight)
                placed.setLeft(placed.right() + 1 - wanted);
            else
                placed.setWidth(wanted);
            label->raise();
        }
    }
    widget->setGeometry(placed);
}

void DialogWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    for (const LaidOut& item : m_layout)
        Place(item.widget, item.rect, item.anchor);
}

INT_PTR DialogWindow::RunModal()
{
    if (m_dialog->HasEnded())
        return m_dialog->ModalResult();
    setWindowModality(Qt::ApplicationModal);
    ShowActive();
    QEventLoop loop;
    m_loop = &loop;
    g_running.push_back(this);
    // EndDialog from a handler deep inside a message drain only marks the
    // loop; it returns once that handler has unwound back to it.
    if (!m_dialog->HasEnded())
        loop.exec(QEventLoop::DialogExec);
    std::erase(g_running, this);
    m_loop = nullptr;
    hide();
    return m_dialog->ModalResult();
}

void DialogWindow::ShowActive()
{
    const bool firstTime = !m_placed;
    PlaceFirstTime();
    show();
    // The frame is known once the window is shown; the first placement
    // could only go by the client area.
    if (firstTime) {
        FitOnScreen();
        CentreInPlace();
    }
    activateWindow();
    // The styles draw a focus frame only once the keyboard has moved the
    // focus; the user sees where the keys go from the start.
    setAttribute(Qt::WA_KeyboardFocusChange);
    FocusFirstTabStop();
}

DialogWindow* DialogWindow::Innermost()
{
    return g_running.empty() ? nullptr : g_running.back();
}

void DialogWindow::EndModal()
{
    if (m_loop)
        m_loop->exit(0);
}

void DialogWindow::PlaceFirstTime()
{
    if (m_placed)
        return;
    m_placed = true;
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner || owner == this)
        owner = QApplication::activeWindow();
    QRect around;
    if (owner && owner != this && owner->isVisible()) {
        around = owner->frameGeometry();
        // A window manager keeps a dialog over the window that opened it.
        winId();
        if (QWindow* handle = windowHandle(); handle && owner->windowHandle())
            handle->setTransientParent(owner->windowHandle());
    } else if (const QScreen* screen = QGuiApplication::primaryScreen())
        around = screen->availableGeometry();
    m_placeAround = around;
    FitOnScreen();
    CentreInPlace();
}

// A window larger than the screen (a large scale, a small screen) shrinks
// to it, as far as its smallest size allows.
void DialogWindow::FitOnScreen()
{
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen || minimumSize() == maximumSize())
        return;
    const QRect area = screen->availableGeometry();
    QSize frame = frameGeometry().size() - size();
    // Before the window is shown its frame is not known: leave room for a
    // title bar and borders.
    if (frame.isEmpty())
        frame = QSize(2 * m_units.X(2), m_units.Y(12) + 2 * m_units.X(2));
    const QSize fits = (area.size() - frame).boundedTo(m_templateSize).expandedTo(minimumSize());
    if (fits != size())
        resize(fits);
}

void DialogWindow::CentreInPlace()
{
    if (!m_placeAround.isValid())
        return;
    const QRect frame = frameGeometry();
    QPoint topLeft = m_placeAround.center() - QPoint((frame.width() - 1) / 2, (frame.height() - 1) / 2);
    // Centred over its owner or not, the window opens on the screen, its
    // title bar first.
    if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        topLeft.setX(std::max(area.left(), std::min(topLeft.x(), area.right() + 1 - frame.width())));
        topLeft.setY(std::max(area.top(), std::min(topLeft.y(), area.bottom() + 1 - frame.height())));
    }
    move(topLeft);
}

void DialogWindow::FocusFirstTabStop()
{
    for (CWnd* control : m_dialog->Controls()) {
        auto* widget = dynamic_cast<QWidget*>(control->View());
        if (widget && (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() && !widget->isHidden()) {
            widget->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void DialogWindow::PressDefaultButton()
{
    // Enter presses the focused push button rather than the default one.
    if (auto* button = qobject_cast<QPushButton*>(focusWidget()); button && button->isEnabled()) {
        button->click();
        return;
    }
    const CWnd* control = m_dialog->GetDlgItem(m_defaultId);
    if (!control || control->IsWindowEnabled())
        DeliverCommand(*m_dialog, m_defaultId);
}

void DialogWindow::PressCancel()
{
    // Esc is the Exit button's key: while the program has disabled the
    // button (a search runs) Esc must not end the dialog either.
    const CWnd* cancel = m_dialog->GetDlgItem(IDCANCEL);
    if (!cancel || cancel->IsWindowEnabled())
        DeliverCommand(*m_dialog, IDCANCEL);
}

bool DialogWindow::HandleWindowKey(const QKeyEvent& key)
{
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::AltModifier && key.key() == Qt::Key_Space) {
        ShowSystemMenu(mapToGlobal(QPoint(0, 0)));
        return true;
    }
    if (modifiers == Qt::AltModifier && key.key() == Qt::Key_F4) {
        Deliver(*m_dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        return true;
    }
    return false;
}

bool DialogWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && HandleWindowKey(static_cast<QKeyEvent&>(*event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

void DialogWindow::keyPressEvent(QKeyEvent* event)
{
    if (HandleWindowKey(*event))
        return;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::NoModifier && event->key() == Qt::Key_Escape) {
        PressCancel();
        return;
    }
    if (modifiers == Qt::NoModifier && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        PressDefaultButton();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DialogWindow::closeEvent(QCloseEvent* event)
{
    // Only the dialog decides whether it ends: the close button is its close
    // command, and the window stays until EndDialog.
    event->ignore();
    if (!m_dialog->HasEnded())
        Deliver(*m_dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void DialogWindow::contextMenuEvent(QContextMenuEvent* event)
{
    if (event->reason() == QContextMenuEvent::Mouse && !childAt(event->pos()))
        ShowSystemMenu(event->globalPos());
    else
        event->ignore();
}

void DialogWindow::paintEvent(QPaintEvent* event)
{
    Deliver(*m_dialog, WM_PAINT);
    QWidget::paintEvent(event);
}

} // namespace platform::qt
