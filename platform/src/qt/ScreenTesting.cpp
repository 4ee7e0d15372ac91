// Test drivers for dialogs on the screen: events go to the widgets exactly
// as the window system would hand them over, and reads come from what the
// widgets show, never from the controls' state.
#include "platform/ScreenTesting.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <map>
#include <memory>

#include "DialogWindow.h"
#include "PathDelegate.h"
#include "RepaintThrottle.h"
#include "Text.h"
#include "Views.h"

namespace platform::testing {
namespace {

// A null view and a view of another class end alike: the cast gives nullptr and the test stops
// with an exception instead of driving a window that is not there.
qt::DialogWindow& WindowOf(const CDialog& dialog)
{
    auto* window = dynamic_cast<qt::DialogWindow*>(dialog.View());
    if (!window)
        throw std::logic_error("the dialog has no window: is there a QApplication?");
    return *window;
}

QWidget& WidgetOf(const CWnd& control)
{
    QWidget* widget = qt::WidgetOf(control);
    if (!widget)
        throw std::logic_error("the control has no widget");
    return *widget;
}

// The cast is made on a pointer, so a control of the wrong kind, say a label passed where a
// QTableView is needed, ends in a logic_error with a message and not in std::bad_cast.
template <class Widget>
Widget& As(const CWnd& control)
{
    auto* widget = dynamic_cast<Widget*>(&WidgetOf(control));
    if (!widget)
        throw std::logic_error("the control's widget is of another kind");
    return *widget;
}

// What a widget shows, as the bytes its view would hand the control.
std::string Bytes(const QString& text)
{
    return qt::Typed(text).str();
}

// Qt remembers a window's focus widget even while the window is inactive, so keys reach the right
// control whether or not the window manager has activated the dialog. With no focus widget the
// window itself takes the key.
QWidget& FocusTarget(const CDialog& dialog)
{
    qt::DialogWindow& window = WindowOf(dialog);
    QWidget* focused = window.focusWidget();
    return focused ? *focused : window;
}

QModelIndex Cell(const QTableView& view, int row, int column)
{
    return view.model()->index(row, column);
}

// Polls the event loop's idle moments until ready() holds, then acts once;
// the watcher can be stopped earlier through the pointer returned.
QPointer<QTimer> WhenReady(std::function<bool()> ready, std::function<void()> action, int timeoutMs)
{
    // The application owns the timer because it must go on ticking after this function has
    // returned, also inside the nested loop of a menu or a modal dialog.
    auto* timer = new QTimer(QCoreApplication::instance());
    auto deadline = std::make_shared<QDeadlineTimer>(timeoutMs);
    QObject::connect(
        timer, &QTimer::timeout, timer, [timer, deadline, ready = std::move(ready), action = std::move(action)] {
            // Readiness is tested before the deadline, so an overdue tick that finds the condition
            // met still acts. With a timeout of 2000 ms and a loop blocked for 3000 ms, the first
            // tick afterwards runs the action if ready() holds.
            if (ready()) {
                // Stopped before the action runs: an action may start an event loop of its own,
                // and a live timer would then tick in it and run the action a second time. The
                // deletion is deferred because this lambda is called from the timer's own signal.
                timer->stop();
                timer->deleteLater();
                action();
            } else if (deadline->hasExpired()) {
                // Expiry is silent: the action is dropped and nobody is told, so a caller notices
                // it only by the missing effect, such as an empty list of menu texts.
                timer->stop();
                timer->deleteLater();
            }
        });
    // The first test comes with the first tick, never inside this call, so a caller can set up the
    // watcher and then do what makes the condition true.
    timer->start(5);
    return timer;
}

} // namespace

void Show(CDialog& dialog)
{
    // Waits first for activation, which keyboard focus depends on. Where the window manager does
    // not grant it in time, it settles for the window being exposed, and a failure of that wait is
    // not reported either. The last two calls ask for activation again and deliver what has queued
    // up meanwhile.
    qt::DialogWindow& window = WindowOf(dialog);
    window.ShowActive();
    if (!QTest::qWaitForWindowActive(&window))
        static_cast<void>(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QApplication::processEvents();
}

bool IsWindowShown(const CDialog& dialog)
{
    return WindowOf(dialog).isVisible();
}

std::string WindowTitle(const CDialog& dialog)
{
    return Bytes(WindowOf(dialog).windowTitle());
}

// Lists widths only, one for each size the icon offers. Qt falls back to the application's icon
// when the window has none set, so a filled list does not prove that the dialog set its own.
std::vector<int> WindowIconSizes(const CDialog& dialog)
{
    std::vector<int> sizes;
    for (const QSize& size : WindowOf(dialog).windowIcon().availableSizes())
        sizes.push_back(size.width());
    return sizes;
}

Size WindowSize(const CDialog& dialog)
{
    const QSize size = WindowOf(dialog).size();
    return {size.width(), size.height()};
}

// Includes the title bar and borders the window manager adds, which WindowSize leaves out.
Size FramedWindowSize(const CDialog& dialog)
{
    const QSize size = WindowOf(dialog).frameGeometry().size();
    return {size.width(), size.height()};
}

Size ControlSize(const CWnd& control)
{
    const QSize size = WidgetOf(control).size();
    return {size.width(), size.height()};
}

// The position is relative to the parent widget, in pixels, not to the screen.
Rect ControlRect(const CWnd& control)
{
    const QRect rect = WidgetOf(control).geometry();
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

bool IsResizable(const CDialog& dialog)
{
    const qt::DialogWindow& window = WindowOf(dialog);
    // Two sizes differ as soon as one side does, so a window that can grow in width alone counts
    // as resizable, provided it also has the maximise button.
    return window.minimumSize() != window.maximumSize() && (window.windowFlags() & Qt::WindowMaximizeButtonHint);
}

void ResizeWindow(CDialog& dialog, Size size)
{
    // Qt keeps the new size within the window's minimum and maximum, so the result can differ from
    // the size asked for; read it back with WindowSize.
    WindowOf(dialog).resize(size.width, size.height);
    QApplication::processEvents();
}

void MaximiseWindow(CDialog& dialog)
{
    WindowOf(dialog).showMaximized();
    QApplication::processEvents();
}

Size AvailableScreenSize(const CDialog& dialog)
{
    const QScreen* screen = WindowOf(dialog).screen();
    // The available area leaves out panels and docks where the platform reports them. Without a
    // screen the default QSize makes the result -1 by -1, not 0 by 0.
    const QSize size = screen ? screen->availableGeometry().size() : QSize();
    return {size.width(), size.height()};
}

bool IsWhollyOnScreen(const CDialog& dialog)
{
    const qt::DialogWindow& window = WindowOf(dialog);
    const QScreen* screen = window.screen();
    return screen && screen->availableGeometry().contains(window.frameGeometry());
}

// Compares widths only: a label exactly as wide as its size hint passes, and its height is not
// looked at.
bool ShowsWholeText(const CWnd& label)
{
    const auto& shown = As<QLabel>(label);
    return shown.width() >= shown.sizeHint().width();
}

// Not the opposite of IsResizable: a window whose limits differ but which has no maximise button
// is neither. The present size must match the limits too.
bool IsFixedSize(const CDialog& dialog)
{
    const qt::DialogWindow& window = WindowOf(dialog);
    return window.minimumSize() == window.maximumSize() && window.minimumSize() == window.size();
}

bool IsCentredOnScreen(const CDialog& dialog)
{
    const qt::DialogWindow& window = WindowOf(dialog);
    const QScreen* screen = window.screen();
    if (!screen)
        return false;
    // Along a side where the window is larger than the screen the platform
    // may keep it on the screen instead.
    const QRect frame = window.frameGeometry();
    const QRect area = screen->availableGeometry();
    // QRect::center() works in whole pixels, hence the tolerance of one. On an area 1920 wide
    // starting at 0 the centre is 959; a frame 401 wide placed at 760 has its centre at 960 and
    // still counts as centred.
    const QPoint offset = frame.center() - area.center();
    return (frame.width() > area.width() || std::abs(offset.x()) <= 1)
        && (frame.height() > area.height() || std::abs(offset.y()) <= 1);
}

Size BaseUnits(const CDialog& dialog)
{
    const qt::DialogUnits& units = WindowOf(dialog).Units();
    return {units.BaseWidth(), units.BaseHeight()};
}

// The click is delivered before this returns, and so is all that its handler does. If the handler
// runs a modal dialog, the call lasts until that dialog ends, so WhenDialogRuns has to be set up
// beforehand.
void Click(CWnd& control)
{
    QWidget& widget = WidgetOf(control);
    QTest::mouseClick(&widget, Qt::LeftButton, {}, widget.rect().center());
}

void ClickRow(CListCtrl& list, int row, Modifier held, int column)
{
    auto& view = As<QTableView>(list);
    // A negative column stands for the last one: with three columns, -1 becomes 2. In a list of
    // several columns this keeps the click away from column 0, where ClickCheckBox finds the check
    // box. The max() keeps the index at 0 when there are no columns.
    const QModelIndex at = Cell(view, row, column >= 0 ? column : std::max(0, view.model()->columnCount() - 1));
    // visualRect() is in viewport coordinates, so a row that is scrolled out of view would give a
    // point outside the viewport. Scrolling must come before the rectangle is read.
    view.scrollTo(at);
    const Qt::KeyboardModifiers modifiers = held == Modifier::Control ? Qt::ControlModifier
        : held == Modifier::Shift                                     ? Qt::ShiftModifier
                                                                      : Qt::NoModifier;
    // Item views take their mouse input through the viewport, and the cell's rectangle is in its
    // coordinates; the view itself would be the wrong receiver.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers, view.visualRect(at).center());
}

void ClickCheckBox(CListCtrl& list, int row)
{
    auto& view = As<QTableView>(list);
    const QModelIndex at = Cell(view, row, 0);
    view.scrollTo(at);
    // The style is asked where it puts the indicator. initFrom() fills the rectangle with the
    // whole view's, so the cell's must be set after it, and without HasCheckIndicator the style
    // reserves no place for a box.
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.rect = view.visualRect(at);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = view.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &view);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, box.center());
}

void DoubleClickRow(CListCtrl& list, int row, int column)
{
    auto& view = As<QTableView>(list);
    const QModelIndex at = Cell(view, row, column >= 0 ? column : std::max(0, view.model()->columnCount() - 1));
    view.scrollTo(at);
    // QTest sends the first press and release as well as the double click, so handlers of a single
    // click run too.
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(at).center());
}

namespace {

// The texts an open menu shows (a separator as an empty one), and a click on
// the item choose, or a close when it has none.
std::vector<std::string> ChooseFromMenu(QMenu& menu, const std::string& choose)
{
    std::vector<std::string> shown;
    QAction* chosen = nullptr;
    for (QAction* action : menu.actions()) {
        shown.push_back(action->isSeparator() ? std::string() : Bytes(action->text()));
        // Texts are compared as the action holds them, with any mnemonic ampersand: an item
        // "&Close" is not found as "Close". If several items match, the last one is clicked.
        if (!action->isSeparator() && Bytes(action->text()) == choose)
            chosen = action;
    }
    // Either branch ends the menu's own loop, which the caller is blocked in. The texts have been
    // collected by then, so they do not depend on the menu living on.
    if (chosen)
        QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(chosen).center());
    else
        menu.close();
    return shown;
}

} // namespace

std::vector<std::string> RightClickRow(CListCtrl& list, int row, const std::string& choose)
{
    std::vector<std::string> shown;
    // Set up before the right click, because a menu run with exec() blocks the sendEvent() below
    // until it closes; only a timer ticking in the menu's loop can read it and choose. The cast
    // ignores popups that are not menus, such as a combo box's list.
    const QPointer<QTimer> watcher = WhenReady([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); },
        [&shown, choose] { shown = ChooseFromMenu(*qobject_cast<QMenu*>(QApplication::activePopupWidget()), choose); },
        2000);
    auto& view = As<QTableView>(list);
    const QModelIndex at = Cell(view, row, std::max(0, view.model()->columnCount() - 1));
    view.scrollTo(at);
    const QPoint point = view.visualRect(at).center();
    // The press and release the menu follows, as the window system sends them.
    QTest::mouseClick(view.viewport(), Qt::RightButton, {}, point);
    // QTest's right click brings no context menu event with it, so one is sent by hand, with the
    // point both in viewport and in screen coordinates.
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, view.viewport()->mapToGlobal(point));
    QApplication::sendEvent(view.viewport(), &event);
    // The watcher's action writes to shown by reference, so it must not outlive this call. The
    // QPointer is null if the timer has already been deleted; if it has fired but still awaits
    // deletion, stopping it again does nothing. When no menu opened, the result is empty.
    if (watcher) {
        watcher->stop();
        watcher->deleteLater();
    }
    return shown;
}

void TypeInto(CWnd& edit, const std::string& text)
{
    auto& line = As<QLineEdit>(edit);
    line.setFocus(Qt::OtherFocusReason);
    // The first character typed replaces the selected old text. With an empty text nothing is
    // typed, so the old content stays, selected.
    line.selectAll();
    for (const QChar character : qt::Shown(CString(text))) {
        // QTest knows keys for ASCII only; other letters arrive as text alone,
        // as from an input method.
        if (character.unicode() < 0x80)
            QTest::keyClick(&line, character.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, &line, Qt::Key_unknown, QString(character), Qt::NoModifier);
    }
}

void ChooseItem(CWnd& comboBox, int index)
{
    auto& combo = As<QComboBox>(comboBox);
    // Home goes to the first item and each Down moves one on, so index 2 passes through items 0
    // and 1, and the combo box may report a change at each step. An index past the end stops at
    // the last item.
    QTest::keyClick(&combo, Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(&combo, Qt::Key_Down);
}

void PressKey(CDialog& dialog, Key key)
{
    // The key goes to the focused control first; Qt passes a key that the control does not accept
    // up through its parents to the window, where dialog keys can be handled.
    QWidget& target = FocusTarget(dialog);
    switch (key) {
    case Key::Enter:
        QTest::keyClick(&target, Qt::Key_Return);
        break;
    case Key::Escape:
        QTest::keyClick(&target, Qt::Key_Escape);
        break;
    case Key::AltSpace:
        QTest::keyClick(&target, Qt::Key_Space, Qt::AltModifier);
        break;
    case Key::AltF4:
        QTest::keyClick(&target, Qt::Key_F4, Qt::AltModifier);
        break;
    case Key::Up:
        QTest::keyClick(&target, Qt::Key_Up);
        break;
    case Key::Down:
        QTest::keyClick(&target, Qt::Key_Down);
        break;
    case Key::PageUp:
        QTest::keyClick(&target, Qt::Key_PageUp);
        break;
    case Key::PageDown:
        QTest::keyClick(&target, Qt::Key_PageDown);
        break;
    case Key::Home:
        QTest::keyClick(&target, Qt::Key_Home);
        break;
    case Key::End:
        QTest::keyClick(&target, Qt::Key_End);
        break;
    case Key::Space:
        QTest::keyClick(&target, Qt::Key_Space);
        break;
    }
}

// In an inactive window this only marks the control as the one to get the focus: PressKey already
// finds it, but HasFocus stays false until the window is active.
void Focus(CWnd& control)
{
    WidgetOf(control).setFocus(Qt::OtherFocusReason);
}

void CloseWindow(CDialog& dialog)
{
    // close() sends a close event, which the window may refuse, so the dialog can still be open
    // afterwards.
    WindowOf(dialog).close();
}

std::string ShownText(const CWnd& control)
{
    QWidget& widget = WidgetOf(control);
    if (auto* label = qobject_cast<QLabel*>(&widget))
        return Bytes(label->text());
    if (auto* line = qobject_cast<QLineEdit*>(&widget))
        return Bytes(line->text());
    if (auto* combo = qobject_cast<QComboBox*>(&widget))
        return Bytes(combo->currentText());
    if (auto* button = qobject_cast<QAbstractButton*>(&widget)) {
        // A button can carry its text in a child label, and then the label holds what the user
        // sees, so it is preferred to the button's own text. QAbstractButton covers push buttons
        // and check boxes alike.
        if (const auto* wrapped = button->findChild<QLabel*>())
            return Bytes(wrapped->text());
        return Bytes(button->text());
    }
    // A widget of another kind, such as a progress bar or a list, gives an empty text and no
    // error.
    return {};
}

bool IsShownEnabled(const CWnd& control)
{
    // False also when the control itself is enabled but a parent is disabled, since Qt counts that
    // as disabled.
    return WidgetOf(control).isEnabled();
}

bool IsShownVisible(const CWnd& control)
{
    QWidget& widget = WidgetOf(control);
    // Asks whether the control would be visible if its window were, so the answer holds before
    // Show as well.
    return widget.isVisibleTo(widget.window());
}

bool IsShownBold(const CWnd& control)
{
    return WidgetOf(control).font().weight() >= QFont::Bold;
}

bool HasFocus(const CWnd& control)
{
    return WidgetOf(control).hasFocus();
}

int ShownRowCount(const CListCtrl& list)
{
    return As<QTableView>(list).model()->rowCount();
}

std::string ShownCell(const CListCtrl& list, int row, int column)
{
    const auto& view = As<QTableView>(list);
    // The whole text from the model, before the column's width cuts it; DrawnCell gives the
    // shortened one.
    return Bytes(Cell(view, row, column).data(Qt::DisplayRole).toString());
}

std::string DrawnCell(const CListCtrl& list, int row, int column)
{
    const auto& view = As<QTableView>(list);
    const QModelIndex at = Cell(view, row, column);
    // Builds the option a view would hand its delegate: font, metrics, elide mode and cell
    // rectangle together decide how much of a path fits. With any other delegate the whole text is
    // returned, even if the screen shows it elided.
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.widget = &view;
    option.font = view.font();
    option.fontMetrics = view.fontMetrics();
    option.textElideMode = view.textElideMode();
    option.rect = view.visualRect(at);
    if (const auto* paths = dynamic_cast<const qt::PathDelegate*>(view.itemDelegate()))
        return Bytes(paths->DrawnText(option, at));
    return Bytes(at.data(Qt::DisplayRole).toString());
}

std::string ShownToolTip(const CListCtrl& list, int row, int column)
{
    const auto& view = As<QTableView>(list);
    return Bytes(Cell(view, row, column).data(Qt::ToolTipRole).toString());
}

std::string ShownHeading(const CListCtrl& list, int column)
{
    return Bytes(As<QTableView>(list).model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
}

int ShownColumnWidth(const CListCtrl& list, int column)
{
    return As<QTableView>(list).horizontalHeader()->sectionSize(column);
}

int ShownRowWidth(const CListCtrl& list)
{
    // The viewport leaves out the headers and a vertical scroll bar, so the width shrinks when a
    // scroll bar takes up room.
    return As<QTableView>(list).viewport()->width();
}

bool IsShownChecked(const CListCtrl& list, int row)
{
    const auto& view = As<QTableView>(list);
    // A cell without a check state reads as 0, which is Qt::Unchecked, and a partly checked one is
    // not Qt::Checked either, so both give false.
    return Cell(view, row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

std::string ShownAlignment(const CListCtrl& list, int row, int column)
{
    const auto& view = As<QTableView>(list);
    const auto alignment = Cell(view, row, column).data(Qt::TextAlignmentRole).value<Qt::Alignment>();
    if (alignment & Qt::AlignRight)
        return "right";
    if (alignment & Qt::AlignHCenter)
        return "center";
    // Reached also when the model gives no alignment, so "left" is the default as well as an
    // explicit answer.
    return "left";
}

bool IsShownSelected(const CListCtrl& list, int row)
{
    const auto& view = As<QTableView>(list);
    // Only column 0 is asked, so a selection that leaves out the first cell of the row does not
    // count.
    return view.selectionModel()->isSelected(Cell(view, row, 0));
}

int ShownFocusRow(const CListCtrl& list)
{
    // The current cell is where the keyboard stands and is independent of the selection: a row can
    // have the focus without being selected. No current cell gives -1.
    const QModelIndex current = As<QTableView>(list).currentIndex();
    return current.isValid() ? current.row() : -1;
}

int ShownPageRows(const CListCtrl& list)
{
    const auto& view = As<QTableView>(list);
    const QRect area = view.viewport()->rect();
    int whole = 0;
    for (int row = 0; row < view.model()->rowCount(); ++row)
        if (area.contains(view.visualRect(Cell(view, row, 0)).adjusted(0, 0, 0, -1)))
            ++whole;
    return whole;
}

bool IsSelectionDrawn(const CListCtrl& list)
{
    auto& view = As<QTableView>(list);
    const QImage drawn = view.viewport()->grab().toImage();
    // The application's palette for this kind of widget, not the view's own, so a selection
    // painted in a colour the list set for itself is not found.
    const QPalette standard = QApplication::palette(&view);
    const QRgb active = standard.color(QPalette::Active, QPalette::Highlight).rgb();
    const QRgb inactive = standard.color(QPalette::Inactive, QPalette::Highlight).rgb();
    // Both highlight colours count because the list may be drawn with or without an active window.
    // Alpha is forced to opaque on both sides so that only the colour is compared, and the first
    // matching pixel ends the scan.
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (const QRgb pixel = drawn.pixel(x, y) | 0xFF000000u;
                pixel == (active | 0xFF000000u) || pixel == (inactive | 0xFF000000u))
                return true;
    return false;
}

namespace {

// The row's rectangle in the pixels of a picture of the list's viewport.
QRect RowPixels(const QTableView& view, const QImage& picture, int row)
{
    // A grabbed picture is in device pixels, the view in logical ones. At a ratio of 1.5 a row at
    // 20 with height 21 runs from 30 to 62, and the next row, at 41, starts at 62: rounding both
    // edges, not the height, leaves no gap. A row out of view gives an empty rectangle.
    const qreal ratio = picture.devicePixelRatio();
    const int top = qRound(view.rowViewportPosition(row) * ratio);
    const int bottom = qRound((view.rowViewportPosition(row) + view.rowHeight(row)) * ratio);
    return QRect(0, top, picture.width(), bottom - top) & picture.rect();
}

std::uint32_t MostFrequent(const QImage& picture, const QRect& area)
{
    // A row's fill covers more pixels than its text, so the commonest colour is taken for it. On a
    // tie the lowest colour value wins, as the map is sorted and max_element keeps the first. An
    // empty area gives 0, the same as black.
    std::map<std::uint32_t, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[picture.pixel(x, y) & 0xFFFFFFu];
    const auto most = std::max_element(
        counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return most == counts.end() ? 0 : most->first;
}

} // namespace

std::uint32_t DrawnRowColour(const CListCtrl& list, int row)
{
    auto& view = As<QTableView>(list);
    const QImage picture = view.viewport()->grab().toImage();
    return MostFrequent(picture, RowPixels(view, picture, row));
}

bool IsRowFramed(const CListCtrl& list, int row)
{
    auto& view = As<QTableView>(list);
    const QImage picture = view.viewport()->grab().toImage();
    const QRect area = RowPixels(view, picture, row);
    const std::uint32_t fill = MostFrequent(picture, area);
    // The row's first column of pixels, down to its grid line.
    const int gridLine = qRound(picture.devicePixelRatio());
    for (int y = area.top(); y <= area.bottom() - gridLine; ++y)
        if ((picture.pixel(area.left(), y) & 0xFFFFFFu) != fill)
            return true;
    return false;
}

std::vector<std::uint32_t> DrawnPixels(const CWnd& control)
{
    // One format for all platforms, so that two pictures can be compared number by number. Pixels
    // follow row by row, the one at x, y being number y * width + x, with the width in device
    // pixels.
    const QImage picture = WidgetOf(control).grab().toImage().convertToFormat(QImage::Format_RGB32);
    std::vector<std::uint32_t> pixels;
    pixels.reserve(static_cast<size_t>(picture.width()) * static_cast<size_t>(picture.height()));
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            pixels.push_back(picture.pixel(x, y) & 0xFFFFFFu);
    return pixels;
}

bool ShowsGrid(const CListCtrl& list)
{
    return As<QTableView>(list).showGrid();
}

bool IsShownChecked(const CWnd& checkBox)
{
    return As<QCheckBox>(checkBox).isChecked();
}

int ShownProgress(const CWnd& progressBar)
{
    return As<QProgressBar>(progressBar).value();
}

std::vector<std::string> OpenSystemMenu(
    CDialog& dialog, MenuOpening how, const std::string& choose, int xDialogUnits, int yDialogUnits)
{
    std::vector<std::string> shown;
    // Must be running before the key or click below, which does not return while the menu is open.
    const QPointer<QTimer> watcher = WhenReady([] { return qt::DialogWindow::OpenSystemMenu() != nullptr; },
        [&shown, choose] { shown = ChooseFromMenu(*static_cast<QMenu*>(qt::DialogWindow::OpenSystemMenu()), choose); },
        2000);
    qt::DialogWindow& window = WindowOf(dialog);
    if (how == MenuOpening::AltSpace) {
        PressKey(dialog, Key::AltSpace);
    } else {
        const QPoint at(window.Units().X(xDialogUnits), window.Units().Y(yDialogUnits));
        // The event goes to the innermost child at the point, as a real right click would, or to
        // the window where no child lies. Its position is therefore converted from window to child
        // coordinates.
        QWidget* target = window.childAt(at);
        if (!target)
            target = &window;
        QContextMenuEvent event(QContextMenuEvent::Mouse, target->mapFrom(&window, at), window.mapToGlobal(at));
        QApplication::sendEvent(target, &event);
    }
    // The menu runs inside the key or click that opened it: once that has
    // returned, a menu that never opened will not open for this watcher.
    if (watcher) {
        watcher->stop();
        watcher->deleteLater();
    }
    return shown;
}

// Sits in front of the control's widget and sees each paint event before the widget does. It keeps
// a reference to the control, which must outlive the watch. A progress bar updates only progress,
// any other widget only text.
struct PaintWatch::Filter final : QObject {
    Filter(const CWnd& control, std::chrono::microseconds slowerBy) : control(control), slowerBy(slowerBy)
    {
        WidgetOf(control).installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            // Spins instead of sleeping, so the paint costs its time on this thread as slow
            // drawing does. A delay of zero ends the loop at the first test.
            for (const auto until = std::chrono::steady_clock::now() + slowerBy;
                 std::chrono::steady_clock::now() < until;) {
            }
            // Read after the delay and just before the widget draws, so it is the state this paint
            // is about to show; a later change appears here only once it is painted.
            if (auto* bar = qobject_cast<QProgressBar*>(&WidgetOf(control)))
                progress = bar->value();
            else
                text = ShownText(control);
        }
        // False passes the event on; true would swallow the paint and leave the widget undrawn.
        return false;
    }

    const CWnd& control;
    const std::chrono::microseconds slowerBy;
    int paints = 0;
    std::string text;
    // Stays -1 until a progress bar has been painted, which tells "never painted" from a bar at 0.
    int progress = -1;
};

PaintWatch::PaintWatch(const CWnd& control, std::chrono::microseconds slowerBy)
    : m_filter(std::make_unique<Filter>(control, slowerBy))
{
}

PaintWatch::~PaintWatch() = default;

int PaintWatch::Paints() const
{
    return m_filter->paints;
}

std::string PaintWatch::LastPaintedText() const
{
    return m_filter->text;
}

int PaintWatch::LastPaintedProgress() const
{
    return m_filter->progress;
}

void WaitForUser(int milliseconds)
{
    // A real loop, which waits for events, unlike HandleWaitingEvents; timers fire and delayed
    // repaints can come due while it runs.
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

void HandleWaitingEvents()
{
    // processEvents() does not wait, so the repaint throttle has to be told by hand that the task
    // is over. It is told first, so that repaints it held back are not kept waiting past this
    // call.
    qt::NoteEventLoopWaits();
    QApplication::processEvents();
}

CDialog* RunningModalDialog()
{
    qt::DialogWindow* window = qt::DialogWindow::Innermost();
    return window ? &window->Dialog() : nullptr;
}

void WhenDialogRuns(UINT templateId, std::function<void(CDialog&)> action, int timeoutMs)
{
    // Returns at once and must be called before the dialog opens; the action then runs inside that
    // dialog's own loop. Only the innermost dialog is compared, so one covered by a nested dialog
    // is not matched until that has closed. If the time runs out, the action is never called.
    WhenReady(
        [templateId] {
            const qt::DialogWindow* window = qt::DialogWindow::Innermost();
            return window && window->isVisible() && window->Dialog().TemplateId() == templateId;
        },
        [action = std::move(action)] { action(qt::DialogWindow::Innermost()->Dialog()); }, timeoutMs);
}

struct ModalWatchdog::Timer {
    QTimer timer;
};

ModalWatchdog::ModalWatchdog(int timeoutMs) : m_timer(std::make_unique<Timer>())
{
    QObject::connect(&m_timer->timer, &QTimer::timeout, &m_timer->timer, [this] {
        // After the first timeout the timer ticks every 50 ms, and each tick ends only the
        // innermost dialog. With two nested dialogs and a timeout of 10000 ms, the inner one is
        // ended at about 10 s and the outer one a tick later.
        m_timer->timer.setInterval(50);
        if (CDialog* running = RunningModalDialog()) {
            // Set only when a dialog was really running, so a timeout that finds none does not
            // count as fired, though the watchdog keeps looking until it is destroyed.
            m_fired = true;
            running->EndDialog(-1);
        }
    });
    m_timer->timer.start(timeoutMs);
}

// Destroying the timer also ends its connection, so the lambda cannot run with a dead watchdog.
ModalWatchdog::~ModalWatchdog() = default;

} // namespace platform::testing
