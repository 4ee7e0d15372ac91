/*
 * Routes desktop requests to a handler that either fails the running test or records each request
 * with its path and gives one fixed answer.
 */
#include "test_support/Desktop.h"

#include <gtest/gtest.h>

namespace test_support {

void FailOnDesktopRequests()
{
    platform::SetDesktopForTesting([](platform::DesktopRequest, const std::string& path) {
        ADD_FAILURE() << "unexpected request to the desktop for " << path;
        return false;
    });
}

DesktopRecorder::DesktopRecorder(bool done)
{
    // The handler holds this recorder's address, so the destructor must replace it.
    platform::SetDesktopForTesting([this, done](platform::DesktopRequest request, const std::string& path) {
        m_requests.push_back((request == platform::DesktopRequest::Open ? "open " : "show ") + path);
        return done;
    });
}

DesktopRecorder::~DesktopRecorder()
{
    FailOnDesktopRequests();
}

} // namespace test_support
