// Before a test process exits, the threads its tests joined are gone: the
// leak checker stops every thread the process lists at exit, and its tracer
// crashes on one the kernel is still taking down a moment after its join.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>

namespace {

int threadsListed()
{
    std::error_code error;
    const std::filesystem::directory_iterator tasks("/proc/self/task", error);
    return error ? 0 : static_cast<int>(std::distance(tasks, std::filesystem::directory_iterator{}));
}

// Waits, up to a second, until `done` holds.
template <typename Done>
void awaitBriefly(Done done)
{
    for (int waited = 0; waited < 1000 && !done(); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

class ThreadsSettle : public testing::Environment {
public:
    // The threads of a process that has joined all of its own: a
    // sanitizer's runtime starts one of its own with the first thread.
    void SetUp() override
    {
        pid_t tid = 0;
        std::thread([&] { tid = gettid(); }).join();
        const std::string task = "/proc/self/task/" + std::to_string(tid);
        awaitBriefly([&] { return !std::filesystem::exists(task); });
        settled_ = threadsListed();
    }
    void TearDown() override
    {
        awaitBriefly([&] { return threadsListed() <= settled_; });
    }

private:
    int settled_ = 0;
};

[[maybe_unused]] testing::Environment *const kThreadsSettle = testing::AddGlobalTestEnvironment(new ThreadsSettle);

} // namespace
