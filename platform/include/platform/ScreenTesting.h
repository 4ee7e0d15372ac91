#pragma once
// Tests that drive dialogs on the screen (the offscreen platform will do):
// real clicks and keys delivered to the widgets that draw the controls, and
// what those widgets show. Linked into tests only (platform_screen_testing).

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/ListCtrl.h"

namespace platform::testing {

// Shows a dialog made with Create (not modal) and gives it the focus, as the
// modal run would.
void Show(CDialog& dialog);
// Whether the dialog's window is on the screen.
bool IsWindowShown(const CDialog& dialog);
std::string WindowTitle(const CDialog& dialog);
// The sizes in pixels the window icon offers.
std::vector<int> WindowIconSizes(const CDialog& dialog);
struct Size {
    int width;
    int height;
};
Size WindowSize(const CDialog& dialog);
// The window with its frame.
Size FramedWindowSize(const CDialog& dialog);
Size ControlSize(const CWnd& control);
struct Rect {
    int x, y, width, height;
    bool operator==(const Rect&) const = default;
};
// Where the control's widget sits inside the window, in pixels.
Rect ControlRect(const CWnd& control);
// Whether the user can resize and maximise the window.
bool IsResizable(const CDialog& dialog);
// Resizes the window as the user does by its frame, or maximises it.
void ResizeWindow(CDialog& dialog, Size size);
void MaximiseWindow(CDialog& dialog);
// The free area of the window's screen, and whether the window with its
// frame lies on it.
Size AvailableScreenSize(const CDialog& dialog);
bool IsWhollyOnScreen(const CDialog& dialog);
// Whether a label's box is wide enough for its whole text.
bool ShowsWholeText(const CWnd& label);
// Whether the user cannot resize the window, and whether it sits in the
// middle of the screen (along the sides where it fits on the screen).
bool IsFixedSize(const CDialog& dialog);
bool IsCentredOnScreen(const CDialog& dialog);
// The dialog font's base units in pixels (average character width, height).
Size BaseUnits(const CDialog& dialog);

// A left click in the middle of the control's widget.
void Click(CWnd& control);
enum class Modifier { None, Control, Shift };
// A click on a row of the list, in the middle of a column's cell (by default
// the last column, away from the check box).
void ClickRow(CListCtrl& list, int row, Modifier held = Modifier::None, int column = -1);
// A click on a row's check box.
void ClickCheckBox(CListCtrl& list, int row);
// A double click on a row, in the middle of a column's cell (by default the
// last column).
void DoubleClickRow(CListCtrl& list, int row, int column = -1);
// A right click on a row: returns the items of the pop-up menu it opened
// ("" for a separator; none when no menu opened), choosing the one with the
// text given or closing the menu without a choice.
std::vector<std::string> RightClickRow(CListCtrl& list, int row, const std::string& choose = {});
// Focuses the edit, selects its text and types over it.
void TypeInto(CWnd& edit, const std::string& text);
// Chooses an item of a drop-down list as a user would.
void ChooseItem(CWnd& comboBox, int index);

enum class Key { Enter, Escape, AltSpace, AltF4, Up, Down, PageUp, PageDown, Home, End, Space };
// A key press on the widget that has the focus in the dialog's window.
void PressKey(CDialog& dialog, Key key);
// Gives a control the keyboard focus.
void Focus(CWnd& control);
// The window's close button (the window manager's close request).
void CloseWindow(CDialog& dialog);

// What the widgets show.
std::string ShownText(const CWnd& control); // label, button, edit; a drop-down list's current item
bool IsShownEnabled(const CWnd& control);
bool IsShownVisible(const CWnd& control);
bool IsShownBold(const CWnd& control);
bool HasFocus(const CWnd& control);
int ShownRowCount(const CListCtrl& list);
std::string ShownCell(const CListCtrl& list, int row, int column);
std::string ShownHeading(const CListCtrl& list, int column);
// A cell's text as it fits its column (shortened where it does not), and its
// tooltip.
std::string DrawnCell(const CListCtrl& list, int row, int column);
std::string ShownToolTip(const CListCtrl& list, int row, int column);
int ShownColumnWidth(const CListCtrl& list, int column);
// The width inside the list's frame and scroll bar that its rows are shown in.
int ShownRowWidth(const CListCtrl& list);
bool IsShownChecked(const CListCtrl& list, int row);
// "left", "center" or "right": how a cell's text is aligned.
std::string ShownAlignment(const CListCtrl& list, int row, int column);
bool IsShownSelected(const CListCtrl& list, int row);
// The row the list draws its focus frame on, or -1.
int ShownFocusRow(const CListCtrl& list);
// Rows the list shows whole right now.
int ShownPageRows(const CListCtrl& list);
// Whether a selected row is drawn highlighted right now.
bool IsSelectionDrawn(const CListCtrl& list);
// The colour a row is drawn in (its most frequent pixel), as 0xRRGGBB.
std::uint32_t DrawnRowColour(const CListCtrl& list, int row);
// Whether a frame is drawn down the row's left edge, apart from its fill.
bool IsRowFramed(const CListCtrl& list, int row);
// A picture of the control as it is drawn now, pixel by pixel (0xRRGGBB).
std::vector<std::uint32_t> DrawnPixels(const CWnd& control);
bool ShowsGrid(const CListCtrl& list);
bool IsShownChecked(const CWnd& checkBox);
int ShownProgress(const CWnd& progressBar);

// The system menu, opened with Alt+Space or a right-click on the point of
// the window given in dialog units. Returns the shown items ("" for a
// separator), or nothing when no menu opened; chooses the item with the
// text given, or closes the menu without a choice.
enum class MenuOpening { AltSpace, RightClick };
std::vector<std::string> OpenSystemMenu(
    CDialog& dialog, MenuOpening how, const std::string& choose = {}, int xDialogUnits = 3, int yDialogUnits = 3);

// Watches a control's widget being painted into its window, from now until
// the watch ends: how often, and what it showed at its last paint. Each
// paint can be made to take longer, as on a slow screen.
class PaintWatch {
public:
    explicit PaintWatch(const CWnd& control, std::chrono::microseconds slowerBy = {});
    ~PaintWatch();
    PaintWatch(const PaintWatch&) = delete;
    PaintWatch& operator=(const PaintWatch&) = delete;
    int Paints() const;
    // ShownText of a label or button, ShownProgress of a progress bar, as
    // they were at the last paint ("" and -1 before the first).
    std::string LastPaintedText() const;
    int LastPaintedProgress() const;

private:
    struct Filter;
    std::unique_ptr<Filter> m_filter;
};

// Runs the event loop as the program does while it waits for the user.
void WaitForUser(int milliseconds);
// What the event loop does before it waits for the user again: handles
// every event already waiting and paints every change.
void HandleWaitingEvents();

// The innermost dialog running modally, or nullptr.
CDialog* RunningModalDialog();
// Runs the action as soon as a dialog with this template runs modally (its
// window shown), from the event loop; gives up after the timeout.
void WhenDialogRuns(UINT templateId, std::function<void(CDialog&)> action, int timeoutMs = 5000);

// Ends every dialog still running modally once the time is up, so a test
// whose dialog never ends fails instead of hanging.
class ModalWatchdog {
public:
    explicit ModalWatchdog(int timeoutMs = 10000);
    ~ModalWatchdog();
    ModalWatchdog(const ModalWatchdog&) = delete;
    ModalWatchdog& operator=(const ModalWatchdog&) = delete;
    // Whether it had to end a dialog.
    bool Fired() const { return m_fired; }

private:
    struct Timer;
    std::unique_ptr<Timer> m_timer;
    bool m_fired = false;
};

} // namespace platform::testing
