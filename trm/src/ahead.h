// Decides the files a host has announced in an order of its own, the largest
// first, whatever order their calls come in: a group is judged by the file
// that opened it, and the rules are not transitive at their edges, so a copy
// at a low bit rate that opened a group would let in what a good copy keeps
// out. Every file announced is ranked before the first of them is decided;
// then one thread decides them in rank order while a pool analyses them
// ahead, at most a window of files ahead. Only what does not depend on the
// groups is read ahead (see analysis.h), so the texts are those of calls
// made in rank order, at any number of threads.
#pragma once

#include "analysis.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <optional>
#include <unordered_map>
#include <vector>

namespace trm {

class Ahead {
public:
    // The provisional references of the files held before a file.
    using Provisional = std::vector<std::shared_ptr<Reference>>;

    // Analyses one announced file for whichever format it looks like, as far
    // as its stream's digest; `wanted` turns false once the file is
    // dropped, or the pool stops.
    using Analyser = std::function<std::unique_ptr<Analysis>(const char *path, const std::function<bool()> &wanted,
                                                             const Provisional &before)>;

    // Goes on with an analysis held, once what it depends on has moved.
    using Reviser = std::function<void(Analysis &, const char *path, const std::function<bool()> &wanted,
                                       const Provisional &before)>;

    // What ranks an announced file, the highest first.
    using Ranker = std::function<double(const char *path)>;

    // What a file was decided to be. Kept for each file until its call, so
    // small: a folder of 100,000 files may be decided before the first call
    // comes for the last of them.
    struct Decision {
        std::array<char, 40> text{}; // zero-terminated; empty: it failed
        const Format *format = nullptr;
        std::uint64_t file = 0; // its fileKey() before it was read; 0: unknown
    };
    // Decides one file, from what was analysed of it ahead (null: nothing
    // was, or the file changed since), on the deciding thread.
    using Decider = std::function<Decision(std::unique_ptr<Analysis>, const char *path)>;

    // `threads` analyse ahead (0: none; the deciding thread reads each file
    // itself). The threads start with the first announcement. `extender`
    // goes on with an analysis once the files of its size just before it
    // have their digests, unless one of them carries the same stream: its
    // decision will find that stream signed. `reviser` goes on once what it depends on has
    // moved; `opener` reads ahead for an analysis held that would open a
    // group, for the first few.
    Ahead(unsigned threads, std::size_t window, Analyser analyser, Ranker ranker, Decider decider,
          Reviser extender = {}, Reviser reviser = {}, Reviser opener = {});
    // Drops what is announced and waits for the files in hand.
    ~Ahead();
    Ahead(const Ahead &) = delete;
    Ahead &operator=(const Ahead &) = delete;

    // Appends to the files announced; a path announced and not yet decided
    // is not added twice. They are ranked once a call asks for one of them.
    void announce(std::vector<std::string> paths);
    // Forgets every file announced, and every decision not yet asked for.
    void drop();
    // The decision of an announced file, once it is made; handed over once.
    // Nullopt for a file not announced, or asked for before: then only once
    // every file announced is decided, so that a call that reads the file
    // itself finds the same groups at any number of threads.
    std::optional<Decision> decision(const char *path);
    // Whether decision() would return at once; asking starts the ranking.
    bool ready(const char *path);

    // What the analyses held depend on has moved: each is revised once more.
    void moved();

    // Files announced and not yet decided or dropped; analyses held; files
    // announced since the last drop and decided.
    std::size_t pending() const;
    std::size_t held() const;
    std::size_t decided() const;

private:
    struct Job {
        std::string path;
        enum class State : std::uint8_t { Waiting, Running, Ready } state = State::Waiting;
        std::atomic<bool> dropped{false};
        std::unique_ptr<Analysis> result;
        std::uint64_t seen = 0; // of moves_, when it was last worked on
        bool opened = false;    // whether `opener_` has been at it
        bool digested = false;  // the analyser is done with it
        bool extended = false;  // `extender_` has been at it, or needs not
        bool copy = false;      // of a stream held before it
        bool decided = false;
        double rank = 0;
        Decision decision; // once decided
    };
    using Jobs = std::deque<std::shared_ptr<Job>>;

    void run();
    void decide();
    // Puts the jobs announced since the last ranking in rank order, `lock`
    // released while they are looked at; false when they were dropped.
    bool rank(std::unique_lock<std::mutex> &lock);
    std::shared_ptr<Job> removeFront();
    // Removes the first `n` jobs; what they hold is destroyed by the caller,
    // outside the lock.
    std::vector<std::unique_ptr<Analysis>> popFront(std::size_t n);
    bool announced(const std::string_view path) const;
    // Whether every job just before the i-th, of its size, has its digest;
    // whether one of them carries the i-th's stream.
    bool digestsOfItsSizeBefore(std::size_t i) const;
    bool copyOfOneBefore(std::size_t i) const;
    bool idle() const { return jobs_.empty() && !inHand_; }

    const unsigned threadCount_;
    const std::size_t window_;
    const Analyser analyser_;
    const Reviser extender_;
    const Ranker ranker_;
    const Decider decider_;
    const Reviser reviser_;
    const Reviser opener_;
    mutable std::mutex mutex_;
    // The threads wait for work, the deciding thread for a ranking asked
    // for and for the file it decides next, a call for its decision.
    std::condition_variable work_, ready_, deciding_, decided_;
    // The ranked jobs first, in rank order, then those announced since.
    Jobs jobs_;
    std::size_t ranked_ = 0;
    bool rankingAsked_ = false;
    std::shared_ptr<Job> inHand_; // being decided
    std::optional<StreamDigest> inHandStream_;
    std::uint64_t drops_ = 0;
    // Every job announced or decided and not yet called for, keyed by its
    // own path, which stays where it is while the job lives: a folder of
    // 100,000 files kept every path twice.
    std::unordered_map<std::string_view, std::shared_ptr<Job>> byPath_;
    std::size_t held_ = 0;
    std::size_t decidedSinceDrop_ = 0;
    std::uint64_t moves_ = 0;
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> threads_;
    std::thread deciderThread_;
};

// The threads a process gets: TRM_THREADS when set (1 reads nothing ahead),
// otherwise one per core the process may run on.
unsigned aheadThreads();

} // namespace trm
