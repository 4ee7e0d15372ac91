#pragma once
// Progress of a scan on stderr, kept to one line that is rewritten in place;
// shown only when stderr is a terminal, so a redirected run prints nothing
// there but its one-line messages.

#include <cstdio>

#include "platform/Types.h"

namespace cli {

class TerminalProgress {
public:
    // Shows on err when it is a terminal.
    explicit TerminalProgress(std::FILE* err);
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    void Counting();
    // Redrawn at most a few times a second, and always for the last file.
    void Signed(int done, int total);
    // Clears the line for whatever follows.
    void Finish();

private:
    void Show(const char* text);

    std::FILE* m_err;
    bool m_shown;
    bool m_drawn = false;
    DWORD m_lastTick = 0;
};

} // namespace cli
