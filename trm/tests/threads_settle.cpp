// Before a test process exits, the threads its tests joined are gone: the
// leak checker stops every thread the process lists at exit, and its tracer
// crashes on one the kernel is still taking down a moment after its join.
#include "support.h"

#include <gtest/gtest.h>

namespace {

class ThreadsSettle : public testing::Environment {
public:
    void SetUp() override { settled_ = trmtest::threadsOnceOneIsJoined(); }
    void TearDown() override
    {
        trmtest::within(1000, [&] { return trmtest::threadsListed() <= settled_; });
    }

private:
    int settled_ = 0;
};

[[maybe_unused]] testing::Environment *const kThreadsSettle = testing::AddGlobalTestEnvironment(new ThreadsSettle);

} // namespace
