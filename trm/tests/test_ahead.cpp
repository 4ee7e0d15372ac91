// The pool that analyses announced files ahead: order, window, dropping,
// and what it refuses to hand over.
#include "ahead.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using namespace std::chrono_literals;

const trm::Format kOne{nullptr, nullptr, 0}, kOther{nullptr, nullptr, 1};

// Records what it was asked to analyse; each analysis takes `delay`.
struct Recorder {
    std::mutex mutex;
    std::vector<std::string> asked;
    std::chrono::milliseconds delay{0};
    std::atomic<int> running{0}, most{0};

    trm::Ahead::Analyser analyser()
    {
        return [this](const char *path, const std::function<bool()> &, const trm::Ahead::Provisional &) {
            const int now = ++running;
            for (int m = most; now > m && !most.compare_exchange_weak(m, now);) {
            }
            {
                const std::lock_guard<std::mutex> lock(mutex);
                asked.push_back(path);
            }
            std::this_thread::sleep_for(delay);
            auto a = std::make_unique<trm::Analysis>();
            a->format = &kOne;
            a->id = trm::fileIdOf(path);
            --running;
            return a;
        };
    }
    std::vector<std::string> seen()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return asked;
    }
};

// Waits, boundedly, until `done` holds.
template <typename Done>
bool eventually(Done done)
{
    for (int i = 0; i < 500; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return done();
}

std::vector<std::string> names(int n, const std::string &prefix = "f")
{
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i)
        v.push_back(prefix + std::to_string(i));
    return v;
}

TEST(Ahead, AnalysesInTheOrderAnnouncedAndNoFurtherThanItsWindow)
{
    Recorder r;
    trm::Ahead ahead(4, 3, r.analyser());
    ahead.announce(names(10));
    ASSERT_TRUE(eventually([&] { return ahead.held() == 3; }));
    std::this_thread::sleep_for(50ms); // room for a fourth, were it allowed
    std::vector<std::string> first = r.seen();
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, (std::vector<std::string>{"f0", "f1", "f2"}));
    // Each file taken lets the window move on by one.
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(eventually([&] { return ahead.held() >= 1; })) << i;
        EXPECT_TRUE(ahead.take(("f" + std::to_string(i)).c_str(), kOne)) << i;
        EXPECT_LE(r.seen().size(), static_cast<std::size_t>(i + 4)) << i;
    }
    // Threads start them in order, but may get to their first step in any.
    std::vector<std::string> seen = r.seen();
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, names(10));
    EXPECT_EQ(ahead.pending(), 0u);
}

TEST(Ahead, HandsOverOnlyWhatTheCallAsksFor)
{
    struct Case {
        const char *what;
        std::vector<std::string> announced;
        std::string taken;
        bool handed;
        std::size_t pendingAfter;
    };
    const Case cases[] = {
        {"the next file", {"f0", "f1", "f2"}, "f0", true, 2},
        {"a later file: those before it are passed by", {"f0", "f1", "f2", "f3"}, "f2", true, 1},
        {"a file never announced: the rest stays", {"f0", "f1"}, "new", false, 2},
        {"the first of a path announced twice", {"f0", "f1", "f0", "f2"}, "f0", true, 3},
    };
    for (const Case &c : cases) {
        Recorder r;
        trm::Ahead ahead(2, 8, r.analyser());
        ahead.announce(c.announced);
        ASSERT_TRUE(eventually([&] { return ahead.held() == c.announced.size(); })) << c.what;
        EXPECT_EQ(ahead.take(c.taken.c_str(), kOne) != nullptr, c.handed) << c.what;
        EXPECT_EQ(ahead.pending(), c.pendingAfter) << c.what;
    }
}

TEST(Ahead, RefusesAnAnalysisOfAnotherFormatOrOfAFileChangedSince)
{
    const trmtest::TempFile file(trmtest::readAll(trmtest::fixture("a.mp3")), ".mp3");
    for (const bool changed : {false, true})
        for (const bool sameFormat : {true, false}) {
            Recorder r;
            trm::Ahead ahead(2, 4, r.analyser());
            ahead.announce({file.path()});
            ASSERT_TRUE(eventually([&] { return ahead.held() == 1; }));
            if (changed)
                std::ofstream(file.path(), std::ios::app) << "more";
            EXPECT_EQ(ahead.take(file.path(), sameFormat ? kOne : kOther) != nullptr, sameFormat && !changed)
                << "changed: " << changed << ", same format: " << sameFormat;
        }
}

TEST(Ahead, DropsEverythingAnnouncedAtAStopAndAtItsEnd)
{
    Recorder r;
    r.delay = 20ms;
    {
        trm::Ahead ahead(3, 6, r.analyser());
        ahead.announce(names(100));
        ASSERT_TRUE(eventually([&] { return r.seen().size() >= 3; }));
        ahead.drop();
        EXPECT_EQ(ahead.pending(), 0u);
        // What was in hand finishes; nothing more starts.
        ASSERT_TRUE(eventually([&] { return r.running == 0; }));
        const std::size_t asked = r.seen().size();
        EXPECT_LE(asked, 6u);
        EXPECT_EQ(ahead.held(), 0u);
        EXPECT_FALSE(ahead.take("f50", kOne));
        // A second search announces anew.
        ahead.announce(names(100, "g"));
        // Its first files, each thread taking one, in whichever order they
        // get to say so.
        ASSERT_TRUE(eventually([&] { return r.seen().size() >= asked + 3; }));
        const std::vector<std::string> seen = r.seen();
        std::vector<std::string> next(seen.begin() + static_cast<std::ptrdiff_t>(asked),
                                      seen.begin() + static_cast<std::ptrdiff_t>(asked + 3));
        std::sort(next.begin(), next.end());
        EXPECT_EQ(next, (std::vector<std::string>{"g0", "g1", "g2"}));
    } // unloading: the threads end with the files in hand
    EXPECT_EQ(r.running, 0);
    EXPECT_LE(r.most, 3);
}

TEST(Ahead, WithoutThreadsIgnoresAnnouncements)
{
    Recorder r;
    trm::Ahead ahead(0, 4, r.analyser());
    ahead.announce(names(4));
    EXPECT_EQ(ahead.pending(), 0u);
    EXPECT_FALSE(ahead.take("f0", kOne));
    EXPECT_TRUE(r.seen().empty());
}

} // namespace
