#pragma once
// The desktop in tests: no test may start an application or a file manager.
// Without a recorder every request fails the running test and is refused; a
// recorder collects them instead and answers as told.
//
//   test_support::DesktopRecorder desktop;
//   ... double-click a row ...
//   EXPECT_EQ(desktop.Requests(), (std::vector<std::string> {"open /music/a.mp3"}));

#include <string>
#include <vector>

#include "platform/Shell.h"

namespace test_support {

class DesktopRecorder {
public:
    // done: what every request answers (false: no application or file
    // manager could be asked).
    explicit DesktopRecorder(bool done = true);
    ~DesktopRecorder();
    DesktopRecorder(const DesktopRecorder&) = delete;
    DesktopRecorder& operator=(const DesktopRecorder&) = delete;

    // "open PATH" or "show PATH", in order.
    const std::vector<std::string>& Requests() const { return m_requests; }
    void Clear() { m_requests.clear(); }

private:
    std::vector<std::string> m_requests;
};

// The handler in force without a recorder (installed by the test main).
void FailOnDesktopRequests();

} // namespace test_support
