#pragma once
// A dialog's window: titled from the template, fixed in size unless the
// template gives it a sizing frame, running modally until the dialog ends. Its keys and its close command become the
// dialog's messages: Esc the cancel command, Enter the default button's,
// Alt+Space and a right-click on the background its system menu, the close
// button and Alt+F4 the close command.

#include <QEventLoop>
#include <QWidget>

#include <vector>

#include "DialogUnits.h"
#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"

namespace platform::qt {

class DialogWindow final : public QWidget, public ControlView {
public:
    DialogWindow(CDialog& dialog, const QFont& font);

    CDialog& Dialog() const { return *m_dialog; }
    const DialogUnits& Units() const { return m_units; }
    // The default button's id: the template's default push button, or IDOK.
    void SetDefaultId(int id) { m_defaultId = id; }
    // Watches the keys of every control for the window's own keys.
    void WatchKeys();
    // Places a control's widget at its template rectangle (in pixels), moved
    // by its anchor as the window grows or shrinks.
    void AddToLayout(QWidget* widget, const Anchor& anchor);
    // Places one widget again, as after its text changed.
    void Relayout(QWidget* widget);

    INT_PTR RunModal();
    void EndModal();
    // Shows the window as a modal run does, without running: centred the
    // first time, active, the focus on the first tab stop.
    void ShowActive();
    // The innermost window running modally, or nullptr.
    static DialogWindow* Innermost();

    void ShowSystemMenu(const QPoint& globalPos);
    // Layer-internal: the system menu is up (tests read it through this).
    static QWidget* OpenSystemMenu();

    void Changed(Change what) override;
    void Rebind(CWnd&) override {}

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool HandleWindowKey(const QKeyEvent& key);
    void PressDefaultButton();
    void PressCancel();
    void PlaceFirstTime();
    void CentreInPlace();
    void FitOnScreen();
    void Place(QWidget* widget, const QRect& rect, const Anchor& anchor) const;
    void FocusFirstTabStop();

    CDialog* m_dialog;
    DialogUnits m_units;
    int m_defaultId = IDOK;
    QEventLoop* m_loop = nullptr;
    bool m_placed = false;
    QRect m_placeAround; // what the window is centred in
    QSize m_templateSize;
    struct LaidOut {
        QWidget* widget;
        QRect rect; // at the template's size
        Anchor anchor;
    };
    std::vector<LaidOut> m_layout;
};

} // namespace platform::qt
