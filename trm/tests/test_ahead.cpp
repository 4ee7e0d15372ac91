// The files announced, decided richest first whatever the calls' order: the
// ranking, the window the pool reads ahead in, what it hands over, dropping.
#include "ahead.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
            // "copyN-..." files carry stream N; the others a stream of none.
            if (std::strncmp(path, "copy", 4) == 0)
                a->digest.emplace().bytes[0] = static_cast<std::uint8_t>(path[4]);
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

// Ranks "fN" by N (as a size), the highest first: announced in name order, decided the
// other way round; records what was decided, in order, and what it was given.
struct Deciding {
    std::mutex mutex;
    std::vector<std::string> order;
    std::vector<bool> given; // an analysis read ahead
    std::chrono::milliseconds delay{0};

    static trm::Ahead::Ranker ranker()
    {
        return [](const char *path) { return std::atof(std::strpbrk(path, "0123456789")); };
    }
    trm::Ahead::Decider decider()
    {
        return [this](std::unique_ptr<trm::Analysis> a, const char *path) {
            std::this_thread::sleep_for(delay);
            const std::lock_guard<std::mutex> lock(mutex);
            order.push_back(path);
            given.push_back(a != nullptr);
            trm::Ahead::Decision decision{{}, &kOne, 1};
            std::snprintf(decision.text.data(), decision.text.size(), "text of %s", path);
            return decision;
        };
    }
    std::vector<std::string> decided()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return order;
    }
};

std::vector<std::string> names(int n, const std::string &prefix = "f")
{
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i)
        v.push_back(prefix + std::to_string(i));
    return v;
}

TEST(Ahead, DecidesTheLargestFirstReadingNoFurtherAheadThanItsWindow)
{
    Recorder r;
    Deciding d;
    trm::Ahead ahead(4, 3, r.analyser(), d.ranker(), d.decider());
    ahead.announce(names(10));
    // Nothing is read ahead before a call asks: more may be announced.
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(r.seen().empty());
    EXPECT_EQ(ahead.decided(), 0u);
    EXPECT_FALSE(ahead.ready("f0"));
    // The poorest file's decision comes after every other's, and each
    // counts as decided before its call.
    const std::optional<trm::Ahead::Decision> last = ahead.decision("f0");
    ASSERT_TRUE(last);
    EXPECT_STREQ(last->text.data(), "text of f0");
    EXPECT_EQ(ahead.decided(), 10u);
    std::vector<std::string> richestFirst = names(10);
    std::reverse(richestFirst.begin(), richestFirst.end());
    EXPECT_EQ(d.decided(), richestFirst);
    // What the pool read it handed over, each file once; the decider read
    // the rest itself.
    std::vector<std::string> seen = r.seen();
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
    EXPECT_EQ(static_cast<std::size_t>(std::count(d.given.begin(), d.given.end(), true)), seen.size());
    EXPECT_EQ(ahead.pending(), 0u);
    // Every other decision waits for its call, and is handed over once.
    EXPECT_TRUE(ahead.ready("f9"));
    EXPECT_STREQ(ahead.decision("f9")->text.data(), "text of f9");
    EXPECT_FALSE(ahead.decision("f9"));
    EXPECT_FALSE(ahead.decision("f0"));
    EXPECT_EQ(ahead.decided(), 10u); // made, whether handed over or not
}

TEST(Ahead, KeepsToItsWindowAheadOfTheDecisions)
{
    Recorder r;
    Deciding d;
    d.delay = 20ms;
    trm::Ahead ahead(4, 3, r.analyser(), d.ranker(), d.decider());
    ahead.announce(names(12));
    EXPECT_FALSE(ahead.ready("f0"));
    // The pool reads at most a window of files beyond the one being
    // decided; the first is read by the deciding thread itself. What was
    // read is counted before what was decided, so that a test thread the
    // machine keeps waiting sees no more read than was allowed.
    ASSERT_TRUE(eventually([&] {
        const std::size_t read = r.seen().size(), decided = d.decided().size();
        EXPECT_LE(read, decided + 3) << decided;
        return decided == 12;
    }));
    EXPECT_TRUE(ahead.decision("f0"));
}

TEST(Ahead, AFileNotAnnouncedWaitsForEveryDecision)
{
    Recorder r;
    Deciding d;
    d.delay = 5ms;
    trm::Ahead ahead(2, 4, r.analyser(), d.ranker(), d.decider());
    EXPECT_TRUE(ahead.ready("new")); // nothing announced: nothing to wait for
    EXPECT_FALSE(ahead.decision("new"));
    ahead.announce({"f1", "f3", "f2", "f3"});
    EXPECT_EQ(ahead.pending(), 3u); // a path announced twice is decided once
    EXPECT_FALSE(ahead.ready("new"));
    EXPECT_FALSE(ahead.decision("new"));
    EXPECT_EQ(d.decided(), (std::vector<std::string>{"f3", "f2", "f1"}));
    // Files announced later are ranked among themselves once asked for.
    ahead.announce({"g5", "g7"});
    EXPECT_STREQ(ahead.decision("g5")->text.data(), "text of g5");
    EXPECT_EQ(d.decided(), (std::vector<std::string>{"f3", "f2", "f1", "g7", "g5"}));
}

TEST(Ahead, ReadsOnlyTheFirstOfCopiesOfAStreamHeldBeyondItsDigest)
{
    // Of one size, so ranked side by side, by path.
    const std::vector<std::string> files = {"copy1-d", "copy1-a", "copy2-a", "copy1-b", "copy1-c", "other"};
    Recorder r;
    Deciding d;
    d.delay = 100ms; // the pool reads the others meanwhile
    std::mutex mutex;
    std::vector<std::string> extended;
    const trm::Ahead::Reviser extender = [&](trm::Analysis &, const char *path, const std::function<bool()> &,
                                             const trm::Ahead::Provisional &) {
        const std::lock_guard<std::mutex> lock(mutex);
        extended.push_back(path);
    };
    trm::Ahead ahead(4, 8, r.analyser(), [](const char *) { return 1.0; }, d.decider(), extender);
    ahead.announce(files);
    EXPECT_TRUE(ahead.decision("other"));
    EXPECT_EQ(d.decided(), (std::vector<std::string>{"copy1-a", "copy1-b", "copy1-c", "copy1-d", "copy2-a", "other"}));
    // The first is decided at once, read by the deciding thread; of the
    // files held, the first of stream 1 is read on, and so are stream 2 and
    // the file of no stream, but not the copies of stream 1 after it.
    const std::lock_guard<std::mutex> lock(mutex);
    std::sort(extended.begin(), extended.end());
    EXPECT_EQ(extended, (std::vector<std::string>{"copy1-b", "copy2-a", "other"}));
    EXPECT_EQ(d.given, (std::vector<bool>{false, true, true, true, true, true}));
}

TEST(Ahead, GivesTheDeciderNoAnalysisOfAFileChangedSince)
{
    const trmtest::TempFile file(trmtest::readAll(trmtest::fixture("a.mp3")), ".mp3");
    for (const bool changed : {false, true}) {
        Recorder r;
        Deciding d;
        trm::Ahead ahead(2, 4, r.analyser(), d.ranker(), d.decider());
        ahead.announce({file.path()});
        EXPECT_FALSE(ahead.ready(file.path()));
        ASSERT_TRUE(eventually([&] { return ahead.held() == 1 || !d.decided().empty(); }));
        if (changed)
            std::ofstream(file.path(), std::ios::app) << "more";
        ASSERT_TRUE(ahead.decision(file.path()));
        ASSERT_EQ(d.given.size(), 1u);
        if (changed) {
            EXPECT_FALSE(d.given[0]);
        }
    }
}

TEST(Ahead, DropsEverythingAnnouncedAtAStopAndAtItsEnd)
{
    Recorder r;
    r.delay = 20ms;
    // Deciding no faster than the pool reads, so that a busy machine cannot
    // let the decider read every file itself before the pool starts.
    Deciding d;
    d.delay = 20ms;
    {
        trm::Ahead ahead(3, 6, r.analyser(), d.ranker(), d.decider());
        ahead.announce(names(100));
        EXPECT_FALSE(ahead.ready("f0"));
        ASSERT_TRUE(eventually([&] { return r.seen().size() >= 3 && ahead.decided() >= 1; }));
        ahead.drop();
        EXPECT_EQ(ahead.pending(), 0u);
        // What was in hand finishes; nothing more starts, no decision is
        // waited for, and none counts.
        ASSERT_TRUE(eventually([&] { return r.running == 0; }));
        EXPECT_FALSE(ahead.decision("f50")); // once the file in hand is done
        const std::size_t asked = r.seen().size(), decided = d.decided().size();
        EXPECT_LE(asked, decided + 6);
        EXPECT_EQ(ahead.held(), 0u);
        std::this_thread::sleep_for(2 * d.delay);
        EXPECT_EQ(r.seen().size(), asked);
        EXPECT_EQ(d.decided().size(), decided);
        EXPECT_EQ(ahead.decided(), 0u);
        EXPECT_FALSE(ahead.decision("f99"));
        // A second search announces anew.
        ahead.announce(names(5, "g"));
        EXPECT_STREQ(ahead.decision("g4")->text.data(), "text of g4");
        EXPECT_TRUE(eventually([&] { return ahead.decided() == 5; }));
    } // unloading: the threads end with the files in hand
    EXPECT_EQ(r.running, 0);
    EXPECT_LE(r.most, 3);
}

TEST(Ahead, WithoutThreadsTheDeciderReadsEveryFileItself)
{
    Recorder r;
    Deciding d;
    trm::Ahead ahead(0, 4, r.analyser(), d.ranker(), d.decider());
    ahead.announce(names(4));
    EXPECT_STREQ(ahead.decision("f0")->text.data(), "text of f0");
    EXPECT_EQ(d.decided(), (std::vector<std::string>{"f3", "f2", "f1", "f0"}));
    EXPECT_EQ(d.given, std::vector<bool>(4, false));
    EXPECT_TRUE(r.seen().empty());
}

} // namespace
