#pragma once
// A task that drains its messages after every small step would repaint its
// window at every step, which can cost as much as the step itself. From a
// drain until the event loop next waits for events, a window paints at most
// once a frame; a repaint asked for sooner waits for the frame's end, then
// shows the state of that moment, in whichever event loop runs by then.

#include <QWidget>

namespace platform::qt {

// The program drains its pending messages from inside a task.
void NoteMessageDrain();

// Throttles the repaints of a top-level window while a task drains.
void ThrottleRepaints(QWidget& window);

} // namespace platform::qt
