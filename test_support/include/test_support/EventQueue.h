#pragma once
// Things a user does while a command runs: posted to the program's event
// queue, they happen the next time the program dispatches pending messages
// (a search does between files), exactly as a real press would.

#include <functional>

class CDialog;

namespace test_support {

void PostToEventQueue(std::function<void()> task);
// A press of the dialog's button with this id.
void PostButtonPress(CDialog& dialog, int id);
// The window's close command (the caption's close button, Alt+F4).
void PostClose(CDialog& dialog);
// Presses the button now, as the message map would dispatch it.
void PressButton(CDialog& dialog, int id);

} // namespace test_support
