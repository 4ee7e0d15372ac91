/*
 * Swaps the program's message box handler for one that fails the test or one that collects boxes.
 * Both return IDOK, so the code that opened the box carries on.
 */
#include "test_support/MessageBoxes.h"

#include <gtest/gtest.h>

namespace test_support {

void FailOnMessageBoxes()
{
    platform::SetMessageBoxHandlerForTesting([](const platform::ShownMessage& message) {
        ADD_FAILURE() << "unexpected message box: \"" << message.text.str() << "\"";
        return IDOK;
    });
}

MessageBoxRecorder::MessageBoxRecorder()
{
    platform::SetMessageBoxHandlerForTesting([this](const platform::ShownMessage& message) {
        // Stored before the reaction runs, so the reaction already finds this box in Shown().
        m_shown.push_back(message);
        if (m_reaction)
            m_reaction(message);
        return IDOK;
    });
}

MessageBoxRecorder::~MessageBoxRecorder()
{
    // Restores the failing handler, not an outer recorder, so recorders do not nest.
    FailOnMessageBoxes();
}

std::vector<std::string> MessageBoxRecorder::Texts() const
{
    std::vector<std::string> texts;
    for (const auto& message : m_shown)
        texts.push_back(message.text.str());
    return texts;
}

void MessageBoxRecorder::WhileShown(std::function<void(const platform::ShownMessage&)> reaction)
{
    m_reaction = std::move(reaction);
}

} // namespace test_support
