#pragma once
// Message boxes in tests. Without a recorder every box (the error box too)
// fails the running test and is answered OK; a recorder collects them instead.
//
//   test_support::MessageBoxRecorder boxes;
//   dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_START, BN_CLICKED));
//   EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"No files found."});

#include <functional>
#include <string>
#include <vector>

#include "platform/MessageBox.h"

namespace test_support {

class MessageBoxRecorder {
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    // Every box shown since construction (or the last Clear), in order.
    const std::vector<platform::ShownMessage>& Shown() const { return m_shown; }
    std::vector<std::string> Texts() const;
    void Clear() { m_shown.clear(); }

    // Runs while a box is "open", before it is answered OK: what a user does
    // while the box is up.
    void WhileShown(std::function<void(const platform::ShownMessage&)> reaction);

private:
    std::vector<platform::ShownMessage> m_shown;
    std::function<void(const platform::ShownMessage&)> m_reaction;
};

// The handler in force without a recorder (installed by the test main).
void FailOnMessageBoxes();

} // namespace test_support
