#include "ahead.h"

#include "side_reads.h"
#include "vector_state.h"

#include <malloc.h>
#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace trm {
namespace {

// Files held that would open a group, made provisional references ahead:
// the next file's comparisons with what the call before it opens are then
// made before that call, and a few more would only be compared with in vain
// where one of those turns out to join a group after all.
constexpr std::size_t kOpenersAhead = 2;

// Each thread of the pool allocates from a malloc arena of its own, and
// frees buffers of a few hundred KB with each file (a decoder's, a digest's).
// Freeing one that was mapped raises glibc's threshold for mapping, after
// which such buffers come from the arenas, and each arena keeps what its
// thread once held at most: 100,000 files took a quarter more memory at 15
// threads. Pinned at glibc's own default, the threshold stays where it
// starts; it is the process's setting, and it changes nothing else.
void keepLargeBuffersMapped()
{
    static std::once_flag once;
    std::call_once(once, [] { mallopt(M_MMAP_THRESHOLD, 128 * 1024); });
}

unsigned machineCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
    return cores > 0 ? static_cast<unsigned>(cores) : std::thread::hardware_concurrency();
}

} // namespace

Ahead::Ahead(unsigned threads, std::size_t window, Analyser analyser, Ranker ranker, Decider decider,
             Reviser extender, Reviser reviser, Reviser opener)
    : threadCount_(threads), window_(std::max<std::size_t>(window, 1)), analyser_(std::move(analyser)),
      extender_(std::move(extender)), ranker_(std::move(ranker)), decider_(std::move(decider)), reviser_(std::move(reviser)),
      opener_(std::move(opener))
{
}

Ahead::~Ahead()
{
    std::vector<std::unique_ptr<Analysis>> gone;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        gone = popFront(jobs_.size());
    }
    work_.notify_all();
    deciding_.notify_all();
    ready_.notify_all();
    decided_.notify_all();
    for (std::thread &t : threads_)
        t.join();
    if (deciderThread_.joinable())
        deciderThread_.join();
}

void Ahead::announce(std::vector<std::string> paths)
{
    if (paths.empty())
        return;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // No thread to decide them: the calls read their files themselves.
        if (!deciderThread_.joinable()) {
            try {
                deciderThread_ = std::thread([this] { decide(); });
            } catch (const std::system_error &) {
                return;
            }
        }
        for (std::string &p : paths) {
            if (announced(p))
                continue;
            byPath_.erase(p); // decided, and announced again: decided again
            auto job = std::make_shared<Job>();
            job->path = std::move(p);
            byPath_.emplace(job->path, job);
            jobs_.push_back(std::move(job));
        }
        // Without threads of its own the deciding thread reads every file.
        if (threadCount_ > 0)
            keepLargeBuffersMapped();
        try {
            while (threads_.size() < threadCount_)
                threads_.emplace_back([this] { run(); });
        } catch (const std::system_error &) {
        }
    }
    work_.notify_all();
}

bool Ahead::announced(const std::string_view path) const
{
    const auto it = byPath_.find(path);
    return it != byPath_.end() && !it->second->decided;
}

void Ahead::moved()
{
    if (!reviser_)
        return;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        ++moves_;
    }
    work_.notify_all();
}

void Ahead::drop()
{
    std::vector<std::unique_ptr<Analysis>> gone;
    std::unordered_map<std::string_view, std::shared_ptr<Job>> undecided;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        gone = popFront(jobs_.size());
        if (inHand_)
            inHand_->dropped = true; // its thread stops, and it is not decided
        undecided.swap(byPath_);
        decidedSinceDrop_ = 0;
        rankingAsked_ = false;
        ++drops_;
    }
    deciding_.notify_all();
    decided_.notify_all();
}

std::shared_ptr<Ahead::Job> Ahead::removeFront()
{
    std::shared_ptr<Job> job = std::move(jobs_.front());
    jobs_.pop_front();
    if (ranked_ > 0)
        --ranked_;
    return job;
}

std::vector<std::unique_ptr<Analysis>> Ahead::popFront(std::size_t n)
{
    std::vector<std::unique_ptr<Analysis>> gone;
    for (; n > 0 && !jobs_.empty(); --n) {
        const std::shared_ptr<Job> job = removeFront();
        job->dropped = true;
        // One being revised is freed by its thread, once done with it.
        if (job->result && job->state != Job::State::Running) {
            gone.push_back(std::move(job->result));
            --held_;
        }
    }
    return gone;
}

std::optional<Ahead::Decision> Ahead::decision(const char *path)
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (stopping_)
            return std::nullopt;
        if (const auto it = byPath_.find(path); it != byPath_.end() && it->second->decided) {
            const Decision d = it->second->decision;
            byPath_.erase(it);
            return d;
        }
        if (!announced(path) && idle())
            return std::nullopt;
        rankingAsked_ = true;
        deciding_.notify_one();
        decided_.wait(lock);
    }
}

bool Ahead::ready(const char *path)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (const auto it = byPath_.find(path); it != byPath_.end() && it->second->decided)
        return true;
    if (!announced(path) && idle())
        return true;
    rankingAsked_ = true;
    deciding_.notify_one();
    return false;
}

bool Ahead::rank(std::unique_lock<std::mutex> &lock)
{
    std::vector<std::shared_ptr<Job>> round(jobs_.begin() + static_cast<std::ptrdiff_t>(ranked_), jobs_.end());
    const std::uint64_t drops = drops_;
    lock.unlock();
    for (const std::shared_ptr<Job> &job : round) {
        try {
            job->rank = ranker_(job->path.c_str());
        } catch (...) {
            job->rank = 0; // last; its decision fails or reads it as a call would
        }
    }
    lock.lock();
    if (drops != drops_ || stopping_)
        return false;
    // The largest first: it keeps the most of a recording, and judges the
    // rest. Ties go by path, so that nothing depends on the order announced.
    const auto from = jobs_.begin() + static_cast<std::ptrdiff_t>(ranked_);
    std::sort(from, from + static_cast<std::ptrdiff_t>(round.size()),
              [](const std::shared_ptr<Job> &a, const std::shared_ptr<Job> &b) {
                  return a->rank != b->rank ? a->rank > b->rank : a->path < b->path;
              });
    ranked_ += round.size();
    return true;
}

void Ahead::decide()
{
    clearUpperVectorState();
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        deciding_.wait(lock, [&] { return stopping_ || (rankingAsked_ && !jobs_.empty()); });
        if (stopping_)
            return;
        if (ranked_ == 0) {
            if (!rank(lock))
                continue;
            work_.notify_all();
        }
        const std::uint64_t drops = drops_;
        inHand_ = removeFront();
        const std::shared_ptr<Job> job = inHand_;
        work_.notify_all(); // the window moves on
        std::unique_ptr<Analysis> a;
        if (job->state != Job::State::Waiting) {
            ready_.wait(lock, [&] { return job->state == Job::State::Ready; });
            if (job->result)
                inHandStream_ = job->result->digest;
            a = std::move(job->result);
            if (a)
                --held_;
        } // else no thread got to it: the decider reads it itself
        lock.unlock();
        if (job->dropped) {
            a.reset();
            lock.lock();
            inHand_.reset();
            inHandStream_.reset();
            decided_.notify_all();
            continue;
        }
        if (a && fileIdOf(job->path.c_str()) != a->id)
            a.reset(); // changed since it was read
        Decision d;
        try {
            d = decider_(std::move(a), job->path.c_str());
        } catch (...) {
            d = {};
        }
        clearUpperVectorState();
        lock.lock();
        if (drops == drops_ && !stopping_) {
            job->decision = d;
            job->decided = true;
            ++decidedSinceDrop_;
        }
        inHand_.reset();
        inHandStream_.reset();
        // A round ends with its last file; the next waits to be asked for.
        if (ranked_ == 0)
            rankingAsked_ = false;
        decided_.notify_all();
    }
}

void Ahead::run()
{
    // A new thread may start with whatever vector state creating it left.
    clearUpperVectorState();
    // Half the cores busy with files already, and reads of their own on
    // more threads would only crowd the others.
    const SideReads sideReads(2 * threadCount_ <= machineCores());
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        std::shared_ptr<Job> job;
        bool extending = false, revising = false, opening = false;
        Provisional before;
        work_.wait(lock, [&] {
            if (stopping_)
                return true;
            // The file decided first: one to read, one whose digest is read
            // and every file's before it, one held that is behind what it
            // depends on, or one of the first few held that would open a
            // group, to be made a provisional reference. That only once
            // those before it are, and it was compared with them: it may
            // well join one of them.
            // Copies hold nothing but their digest, and count for nothing.
            std::size_t openers = 0, counted = 0;
            before.clear();
            for (std::size_t i = 0; i < ranked_ && counted < window_; ++i) {
                Job &j = *jobs_[i];
                const bool ready = j.state == Job::State::Ready && j.result;
                extending = ready && !j.extended && digestsOfItsSizeBefore(i);
                if (extending && !extender_) {
                    j.extended = true;
                    extending = false;
                }
                if (extending && copyOfOneBefore(i))
                    j.copy = true; // a thread lets its source go
                counted += !j.copy;
                revising = reviser_ && ready && j.extended && !j.copy && j.seen < moves_;
                const bool opens = ready && j.extended && !revising && j.result->opensGroup;
                opening = opener_ && opens && !j.opened && openers < kOpenersAhead && openers == before.size();
                if (j.state == Job::State::Waiting || extending || revising || opening) {
                    job = jobs_[i];
                    return true;
                }
                openers += opens;
                if (ready && j.result->provisional)
                    before.push_back(j.result->provisional);
            }
            return false;
        });
        if (stopping_)
            return;
        job->state = Job::State::Running;
        job->seen = moves_;
        const auto wanted = [&] { return !job->dropped && !stopping_; };
        if (extending || revising || opening) {
            job->opened = job->opened || opening;
            job->extended = true;
            Analysis &held = *job->result;
            lock.unlock();
            try {
                if (job->copy) {
                    held.reader.reset();
                    held.source.reset();
                } else {
                    (opening ? opener_ : extending ? extender_ : reviser_)(held, job->path.c_str(), wanted, before);
                }
            } catch (...) {
                // What it had stays; the call does the rest itself.
            }
            clearUpperVectorState();
            lock.lock();
            // The files after it are compared with what it would open.
            if (opening && held.provisional) {
                ++moves_;
                work_.notify_all();
            }
            if (job->dropped && job->result) {
                std::unique_ptr<Analysis> gone = std::move(job->result);
                --held_;
                lock.unlock();
                gone.reset();
                lock.lock();
            }
            job->state = Job::State::Ready;
            ready_.notify_all();
            continue;
        }
        lock.unlock();
        std::unique_ptr<Analysis> a;
        try {
            a = analyser_(job->path.c_str(), wanted, before);
        } catch (...) {
            a.reset(); // the call reads the file itself, and fails as it would
        }
        clearUpperVectorState();
        lock.lock();
        if (job->dropped) {
            lock.unlock();
            a.reset();
            lock.lock();
        } else {
            job->result = std::move(a);
            if (job->result)
                ++held_;
        }
        job->digested = true;
        job->state = Job::State::Ready;
        ready_.notify_all();
        work_.notify_all(); // the files after it may go on
    }
}

bool Ahead::digestsOfItsSizeBefore(std::size_t i) const
{
    for (std::size_t k = i; k-- > 0 && jobs_[k]->rank == jobs_[i]->rank;)
        if (!jobs_[k]->digested)
            return false;
    return true;
}

bool Ahead::copyOfOneBefore(std::size_t i) const
{
    const std::optional<StreamDigest> &digest = jobs_[i]->result->digest;
    if (!digest)
        return false;
    if (inHandStream_ == digest)
        return true;
    // Byte-for-byte copies are of one size, and so next to each other; a
    // copy with other tags is read as if it were not one.
    for (std::size_t k = i; k-- > 0 && jobs_[k]->rank == jobs_[i]->rank;)
        if (const Job &j = *jobs_[k]; j.result && j.result->digest == digest)
            return true;
    return false;
}

std::size_t Ahead::pending() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return jobs_.size();
}

std::size_t Ahead::held() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return held_;
}

std::size_t Ahead::decided() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return decidedSinceDrop_;
}

unsigned aheadThreads()
{
    if (const char *v = std::getenv("TRM_THREADS")) {
        char *end = nullptr;
        const long n = std::strtol(v, &end, 10);
        if (end != v && *end == '\0' && n >= 1 && n <= 1024)
            return n == 1 ? 0 : static_cast<unsigned>(n);
    }
    const unsigned n = machineCores();
    return n > 1 ? n : 0;
}

} // namespace trm
