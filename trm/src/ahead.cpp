#include "ahead.h"

#include "side_reads.h"
#include "vector_state.h"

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

unsigned machineCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
    return cores > 0 ? static_cast<unsigned>(cores) : std::thread::hardware_concurrency();
}

} // namespace

Ahead::Ahead(unsigned threads, std::size_t window, Analyser analyser, Reviser reviser, Reviser opener)
    : threadCount_(threads), window_(std::max<std::size_t>(window, 1)), analyser_(std::move(analyser)),
      reviser_(std::move(reviser)), opener_(std::move(opener))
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
    for (std::thread &t : threads_)
        t.join();
}

void Ahead::announce(std::vector<std::string> paths)
{
    if (threadCount_ == 0 || paths.empty())
        return;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (std::string &p : paths) {
            auto job = std::make_shared<Job>();
            job->path = std::move(p);
            seqOf_.emplace(job->path, firstSeq_ + jobs_.size());
            jobs_.push_back(std::move(job));
        }
        // No thread to be had: the calls read their files themselves.
        try {
            while (threads_.size() < threadCount_)
                threads_.emplace_back([this] { run(); });
        } catch (const std::system_error &) {
        }
    }
    work_.notify_all();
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
    const std::lock_guard<std::mutex> lock(mutex_);
    gone = popFront(jobs_.size());
}

std::shared_ptr<Ahead::Job> Ahead::removeFront()
{
    std::shared_ptr<Job> job = std::move(jobs_.front());
    jobs_.pop_front();
    const auto [first, last] = seqOf_.equal_range(job->path);
    for (auto it = first; it != last; ++it)
        if (it->second == firstSeq_) {
            seqOf_.erase(it);
            break;
        }
    ++firstSeq_;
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

std::unique_ptr<Analysis> Ahead::take(const char *path, const Format &format)
{
    std::unique_ptr<Analysis> a;
    std::vector<std::unique_ptr<Analysis>> gone;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        const auto [first, last] = seqOf_.equal_range(path);
        if (first == last)
            return nullptr;
        std::uint64_t seq = first->second;
        for (auto it = first; it != last; ++it)
            seq = std::min(seq, it->second);
        gone = popFront(seq - firstSeq_);
        const std::shared_ptr<Job> job = removeFront();
        // The window has moved on by as many files as came into it.
        if (gone.empty())
            work_.notify_one();
        else
            work_.notify_all();
        if (job->state == Job::State::Waiting)
            return nullptr; // no thread got to it: nothing is gained by waiting
        ready_.wait(lock, [&] { return job->state == Job::State::Ready; });
        a = std::move(job->result);
        if (a)
            --held_;
    }
    // Another format than the call's, or the file changed since it was read.
    if (!a || a->format != &format || fileIdOf(path) != a->id)
        return nullptr;
    return a;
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
        bool revising = false, opening = false;
        Provisional before;
        work_.wait(lock, [&] {
            if (stopping_)
                return true;
            // The file the calls come to first: one to read, one held that
            // is behind what it depends on, or one of the first few held
            // that would open a group, to be made a provisional reference.
            // That only once those before it are, and it was compared with
            // them: it may well join one of them.
            const std::size_t n = std::min(window_, jobs_.size());
            std::size_t openers = 0;
            before.clear();
            for (std::size_t i = 0; i < n; ++i) {
                const Job &j = *jobs_[i];
                const bool ready = j.state == Job::State::Ready && j.result;
                revising = reviser_ && ready && j.seen < moves_;
                const bool opens = ready && !revising && j.result->opensGroup;
                opening = opener_ && opens && !j.opened && openers < kOpenersAhead && openers == before.size();
                if (j.state == Job::State::Waiting || revising || opening) {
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
        if (revising || opening) {
            job->opened = job->opened || opening;
            Analysis &held = *job->result;
            lock.unlock();
            try {
                (opening ? opener_ : reviser_)(held, job->path.c_str(), wanted, before);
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
        job->state = Job::State::Ready;
        ready_.notify_all();
    }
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
