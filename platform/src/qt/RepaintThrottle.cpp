#include "RepaintThrottle.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace platform::qt {
namespace {

constexpr qint64 kMs = 1000000; // in nanoseconds
constexpr qint64 kFrame = 16 * kMs;
// Painting takes at most about a twentieth of the task's time...
constexpr qint64 kTaskTimePerPaintTime = 20;
// ...unless the screen would then be still for longer than this.
constexpr qint64 kLongestGap = 250 * kMs;

class Throttle;
std::vector<Throttle*> g_throttles;

// Between a drain and the moment an event loop waits for events: the task
// that drained still runs.
bool g_taskDraining = false;

// Sits on the window and sees the requests to bring its backing store up to
// date: posted ones for update() and the sent ones of repaint(). Qt posts no
// further request while one is outstanding, so a request held back here must
// be answered here: by the timer, or when an event loop waits.
class Throttle final : public QObject {
public:
    explicit Throttle(QWidget& window) : QObject(&window), m_window(window)
    {
        m_late.setSingleShot(true);
        m_late.setTimerType(Qt::PreciseTimer);
        connect(&m_late, &QTimer::timeout, this, &Throttle::Paint);
        window.installEventFilter(this);
        g_throttles.push_back(this);
    }

    ~Throttle() override { std::erase(g_throttles, this); }

    void PaintHeldBack()
    {
        if (m_late.isActive() && !m_painting)
            Paint();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::UpdateRequest || watched != &m_window || m_painting)
            return false;
        if (g_taskDraining && m_sincePaint.isValid() && m_sincePaint.nsecsElapsed() < m_gap) {
            if (!m_late.isActive())
                m_late.start(static_cast<int>((m_gap - m_sincePaint.nsecsElapsed()) / kMs + 1));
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
        QElapsedTimer painting;
        painting.start();
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(&m_window, &request);
        m_gap = std::clamp(kTaskTimePerPaintTime * painting.nsecsElapsed(), kFrame, kLongestGap);
        m_painting = false;
        // The gap counts from the end of a paint, so a paint that takes long
        // still leaves the task its share.
        m_sincePaint.start();
    }

    QWidget& m_window;
    QTimer m_late;
    QElapsedTimer m_sincePaint;
    qint64 m_gap = kFrame;
    bool m_painting = false;
};

void WatchForIdle()
{
    static QMetaObject::Connection connection;
    if (connection)
        return;
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        connection = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &NoteEventLoopWaits);
}

} // namespace

void NoteMessageDrain()
{
    g_taskDraining = true;
}

void NoteEventLoopWaits()
{
    g_taskDraining = false;
    // A paint runs the dialog's paint handler, which may make or end windows.
    const std::vector<Throttle*> throttles = g_throttles;
    for (Throttle* throttle : throttles)
        if (std::find(g_throttles.begin(), g_throttles.end(), throttle) != g_throttles.end())
            throttle->PaintHeldBack();
}

void ThrottleRepaints(QWidget& window)
{
    WatchForIdle();
    new Throttle(window);
}

} // namespace platform::qt
