/*
 * Keeps one status line on a terminal by erasing and rewriting it. The terminal check made at
 * construction silences the drawing elsewhere, and a tick count limits how often signing progress
 * is redrawn.
 */
#include "TerminalProgress.h"

#include <unistd.h>

#include "platform/Clock.h"

namespace cli {
namespace {
constexpr DWORD kRedrawMs = 100;
// Back to the start of the line and erase it.
constexpr const char* kClearLine = "\r\033[K";
} // namespace

TerminalProgress::TerminalProgress(std::FILE* err) : m_err(err), m_shown(isatty(fileno(err)) == 1)
{
}

void TerminalProgress::Counting()
{
    Show("corvanta-scan: counting files");
}

void TerminalProgress::Signed(int done, int total)
{
    if (!m_shown)
        return;
    const DWORD now = GetTickCount();
    // With 3 of 10 files done 40 ms after the last drawing nothing is drawn; 10 of 10 is drawn at
    // once.
    if (m_drawn && done < total && now - m_lastTick < kRedrawMs)
        return;
    m_lastTick = now;
    char text[80];
    std::snprintf(text, sizeof text, "corvanta-scan: %d of %d files signed", done, total);
    Show(text);
}

void TerminalProgress::Finish()
{
    if (!m_shown || !m_drawn)
        return;
    std::fputs(kClearLine, m_err);
    std::fflush(m_err);
    m_drawn = false;
}

void TerminalProgress::Show(const char* text)
{
    if (!m_shown)
        return;
    std::fputs(kClearLine, m_err);
    std::fputs(text, m_err);
    std::fflush(m_err);
    m_drawn = true;
}

} // namespace cli
