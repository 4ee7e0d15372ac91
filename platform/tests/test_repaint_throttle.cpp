// A task that drains its messages after every step, as a search does after
// every file: while it runs the window paints at most once a frame, and
// slow paints take a small share of its time; the last state reaches the
// screen whether the program waits for the user or goes on draining.
#include <gtest/gtest.h>

#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/Controls.h"
#include "platform/Dialog.h"
#include "platform/Messages.h"
#include "platform/ScreenTesting.h"

namespace screen = platform::testing;

namespace {

using Clock = std::chrono::steady_clock;

constexpr UINT kTemplate = 901;
constexpr int kProgress = 10;
constexpr int kLabel = 11;
constexpr int kSteps = 400;
constexpr double kFrameMs = 16;

const DialogTemplate* FindDialog(UINT id)
{
    using enum ControlKind;
    static const DialogTemplate dialog {
        kTemplate,
        "Task",
        200,
        60,
        8,
        "Sans",
        FW_NORMAL,
        WS_POPUP | WS_CAPTION | WS_SYSMENU,
        0,
        {
            {ProgressBar, kProgress, "", 5, 5, 190, 12, WS_VISIBLE},
            {TextLeft, kLabel, "Idle", 5, 20, 120, 12, WS_VISIBLE},
            {DefaultPushButton, IDOK, "OK", 140, 40, 55, 14, WS_VISIBLE | WS_TABSTOP},
        },
    };
    return id == kTemplate ? &dialog : nullptr;
}

std::string StepText(int step)
{
    return "Step " + std::to_string(step) + " of " + std::to_string(kSteps);
}

// Spins for a while, as the work of one step would.
void Work(std::chrono::microseconds length)
{
    const auto until = Clock::now() + length;
    while (Clock::now() < until) {
    }
}

class RepaintThrottle : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetResources({&FindDialog, nullptr, nullptr});
        ASSERT_TRUE(dialog.Create());
        screen::Show(dialog);
        screen::WaitForUser(50); // the first paint of the window is behind us
        Bar().SetRange32(0, kSteps);
    }

    CProgressCtrl& Bar() const { return static_cast<CProgressCtrl&>(*dialog.GetDlgItem(kProgress)); }
    CWnd& Label() const { return *dialog.GetDlgItem(kLabel); }

    // Steps the bar and the label, draining after each step; returns the
    // milliseconds it took.
    double RunTask(int steps, std::chrono::microseconds work)
    {
        const auto start = Clock::now();
        for (int step = 1; step <= steps; ++step) {
            Work(work);
            Bar().SetPos(step);
            Label().SetWindowText(StepText(step).c_str());
            platform::DispatchPendingMessages();
        }
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }

    CDialog dialog {kTemplate};
};

TEST_F(RepaintThrottle, ATaskThatDrainsAfterEveryStepPaintsAtMostOnceAFrame)
{
    const screen::PaintWatch label(Label());
    const screen::PaintWatch bar(Bar());
    const double ms = RunTask(kSteps, std::chrono::microseconds(200));

    // Every step changes the label: unthrottled, it paints at every one.
    const int frames = static_cast<int>(ms / kFrameMs) + 2;
    EXPECT_LE(label.Paints(), frames) << "in " << ms << " ms";
    EXPECT_LE(bar.Paints(), frames) << "in " << ms << " ms";
    EXPECT_GE(label.Paints(), 1) << "the task never showed its progress";
}

TEST_F(RepaintThrottle, SlowPaintsTakeASmallShareOfTheTask)
{
    constexpr auto kPaint = std::chrono::milliseconds(5);
    const screen::PaintWatch label(Label(), kPaint);
    const double ms = RunTask(kSteps, std::chrono::milliseconds(1));

    // Once a frame, painting would take a third of the time.
    const double paintMs = label.Paints() * std::chrono::duration<double, std::milli>(kPaint).count();
    EXPECT_LE(paintMs, ms / 10) << label.Paints() << " paints in " << ms << " ms";
    EXPECT_GE(label.Paints(), 2) << "the screen stood still";
}

TEST_F(RepaintThrottle, TheLastStepIsPaintedWhereverTheProgramGoesOn)
{
    struct Case {
        const char* after;
        void (*goOn)();
    };
    const Case cases[] = {
        {"waiting for the user", [] { screen::WaitForUser(50); }},
        {"draining with nothing to change",
            [] {
                for (const auto until = Clock::now() + std::chrono::milliseconds(400); Clock::now() < until;) {
                    Work(std::chrono::milliseconds(1));
                    platform::DispatchPendingMessages();
                }
            }},
    };
    for (const Case& c : cases) {
        // A slow paint just before the task: the gap after it outlasts the
        // wait for the user.
        const screen::PaintWatch label(Label(), std::chrono::milliseconds(12));
        const screen::PaintWatch bar(Bar(), std::chrono::milliseconds(12));
        Bar().SetPos(0);
        Label().SetWindowText("Starting");
        screen::WaitForUser(50);
        // Steps shorter than a frame: the last one is held back.
        const double ms = RunTask(kSteps, std::chrono::microseconds(0));
        c.goOn();
        EXPECT_EQ(label.LastPaintedText(), StepText(kSteps)) << c.after << ", task " << ms << " ms";
        EXPECT_EQ(bar.LastPaintedProgress(), kSteps) << c.after;
    }
}

TEST_F(RepaintThrottle, OutsideATaskEveryChangeIsPaintedAtOnce)
{
    const screen::PaintWatch label(Label());
    for (int step = 1; step <= 3; ++step) {
        Label().SetWindowText(StepText(step).c_str());
        // One turn of the event loop, as after a click that changed the label.
        QApplication::processEvents();
        EXPECT_EQ(label.LastPaintedText(), StepText(step));
    }
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
