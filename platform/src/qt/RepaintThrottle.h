#pragma once
// A task that drains its messages after every small step would repaint its
// window at every step, which can cost as much as the step itself. From a
// drain until an event loop next waits for events, a window paints at most
// once a frame, and less often where its paints are slow, so that painting
// takes a small share of the task's time. A repaint asked for sooner waits
// for the gap's end or for the moment an event loop waits, whichever comes
// first, and then shows the state of that moment.

#include <QWidget>

namespace platform::qt {

// The program drains its pending messages from inside a task.
void NoteMessageDrain();
// An event loop is about to wait for events: no task runs, and what the
// last one left is painted now.
void NoteEventLoopWaits();

// Throttles the repaints of a top-level window while a task drains.
void ThrottleRepaints(QWidget& window);

} // namespace platform::qt
