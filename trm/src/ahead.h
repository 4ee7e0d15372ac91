// Analyses the files a host has announced on a pool of threads, ahead of
// their calls, in the order announced and at most a window of files ahead.
// Only what does not depend on the groups is read ahead (see analysis.h),
// so the texts are those of a call that reads everything itself.
#pragma once

#include "analysis.h"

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
#include <unordered_map>
#include <vector>

namespace trm {

class Ahead {
public:
    // The provisional references of the files held before a file.
    using Provisional = std::vector<std::shared_ptr<Reference>>;

    // Analyses one announced file for whichever format it looks like;
    // `wanted` turns false once the file is dropped, or the pool stops.
    using Analyser = std::function<std::unique_ptr<Analysis>(const char *path, const std::function<bool()> &wanted,
                                                             const Provisional &before)>;

    // Goes on with an analysis held, once what it depends on has moved.
    using Reviser = std::function<void(Analysis &, const char *path, const std::function<bool()> &wanted,
                                       const Provisional &before)>;

    // `threads` 0 reads nothing ahead: announcements are ignored. The
    // threads start with the first announcement. `opener` reads ahead for an
    // analysis held whose call would open a group, for the first few such.
    Ahead(unsigned threads, std::size_t window, Analyser analyser, Reviser reviser = {}, Reviser opener = {});
    // Drops what is announced and waits for the files in hand.
    ~Ahead();
    Ahead(const Ahead &) = delete;
    Ahead &operator=(const Ahead &) = delete;

    // Appends to the files announced.
    void announce(std::vector<std::string> paths);
    // Forgets every file announced and not yet taken.
    void drop();
    // The analysis of `path` for `format` when it was announced (files
    // announced before it are dropped, as the host has passed them by) and
    // the file has not changed since; waits for a thread that is at it.
    // Null otherwise: the call reads the file itself.
    std::unique_ptr<Analysis> take(const char *path, const Format &format);

    // What the analyses held depend on has moved: each is revised once more.
    void moved();

    // Files announced and not yet taken or dropped; analyses held.
    std::size_t pending() const;
    std::size_t held() const;

private:
    struct Job {
        std::string path;
        enum class State : std::uint8_t { Waiting, Running, Ready } state = State::Waiting;
        std::atomic<bool> dropped{false};
        std::unique_ptr<Analysis> result;
        std::uint64_t seen = 0; // of moves_, when it was last worked on
        bool opened = false;    // whether `opener_` has been at it
    };
    using Jobs = std::deque<std::shared_ptr<Job>>;

    void run();
    std::shared_ptr<Job> removeFront();
    // Removes the first `n` jobs; what they hold is destroyed by the caller,
    // outside the lock.
    std::vector<std::unique_ptr<Analysis>> popFront(std::size_t n);

    const unsigned threadCount_;
    const std::size_t window_;
    const Analyser analyser_;
    const Reviser reviser_;
    const Reviser opener_;
    mutable std::mutex mutex_;
    // The threads wait for work, a call for the file it takes; a thread
    // done with a file looks for its next itself.
    std::condition_variable work_, ready_;
    Jobs jobs_;
    std::uint64_t firstSeq_ = 0; // of jobs_.front()
    // Keyed by the job's own path, which stays where it is while the job is
    // announced: a folder of 100,000 files kept every path twice.
    std::unordered_multimap<std::string_view, std::uint64_t> seqOf_;
    std::size_t held_ = 0;
    std::uint64_t moves_ = 0;
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> threads_;
};

// The threads a process gets: TRM_THREADS when set (1 reads nothing ahead),
// otherwise one per core the process may run on.
unsigned aheadThreads();

} // namespace trm
