#include "RepaintThrottle.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>

namespace platform::qt {
namespace {

constexpr qint64 kFrameMs = 16;

// Between a drain and the moment an event loop waits for events: the task
// that drained still runs.
bool g_taskDraining = false;

void WatchForIdle()
{
    static QMetaObject::Connection connection;
    if (connection)
        return;
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        connection = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [] { g_taskDraining = false; });
}

// Sits on the window and sees the requests to bring its backing store up to
// date: posted ones for update() and the sent ones of repaint(). Qt posts no
// further request while one is outstanding, so a request held back here must
// be answered by the timer.
class Throttle final : public QObject {
public:
    explicit Throttle(QWidget& window) : QObject(&window), m_window(window)
    {
        m_late.setSingleShot(true);
        m_late.setTimerType(Qt::PreciseTimer);
        connect(&m_late, &QTimer::timeout, this, &Throttle::Paint);
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::UpdateRequest || watched != &m_window || m_painting)
            return false;
        if (g_taskDraining && m_sincePaint.isValid() && m_sincePaint.elapsed() < kFrameMs) {
            if (!m_late.isActive())
                m_late.start(static_cast<int>(kFrameMs - m_sincePaint.elapsed()));
            return true;
        }
        Paint();
        return true;
    }

private:
    void Paint()
    {
        m_late.stop();
        m_painting = true;
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(&m_window, &request);
        m_painting = false;
        // A frame counts from the end of its paint, so a paint that takes
        // long still leaves the task the rest of the frame.
        m_sincePaint.start();
    }

    QWidget& m_window;
    QTimer m_late;
    QElapsedTimer m_sincePaint;
    bool m_painting = false;
};

} // namespace

void NoteMessageDrain()
{
    g_taskDraining = true;
}

void ThrottleRepaints(QWidget& window)
{
    WatchForIdle();
    new Throttle(window);
}

} // namespace platform::qt
