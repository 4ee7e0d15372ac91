#include "reference.h"

#include "side_reads.h"
#include "vector_state.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

namespace trm {

std::int64_t audibleMs(const Outline &o) { return std::llround(o.audibleSeconds() * 1000); }

bool Reference::unreadable() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return state_ == State::Unreadable;
}

void References::add(std::shared_ptr<Reference> reference)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    upTo_ = std::max(upTo_, reference->index + 1);
    byAudible_[audibleMs(reference->outline) / kAudibleBucketMs].push_back(std::move(reference));
}

References::Nearby References::nearby(const Outline &o, std::uint32_t from) const
{
    const std::int64_t ms = audibleMs(o);
    const std::int64_t bucket = ms / kAudibleBucketMs;
    Nearby found;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        found.upTo = upTo_;
        for (std::int64_t b = bucket - 1; b <= bucket + 1; ++b)
            if (const auto it = byAudible_.find(b); it != byAudible_.end())
                // Each bucket is in the order added, so the newest are last.
                for (auto r = it->second.rbegin(); r != it->second.rend() && (*r)->index >= from; ++r)
                    if (std::llabs(audibleMs((*r)->outline) - ms) <= kAudibleBucketMs)
                        found.references.push_back(*r);
    }
    std::sort(found.references.begin(), found.references.end(),
              [](const auto &a, const auto &b) { return a->index < b->index; });
    return found;
}

void References::kept(const std::shared_ptr<Reference> &reference, std::size_t bytes)
{
    std::vector<std::shared_ptr<const DenseFile>> dropped; // freed outside the locks
    const std::lock_guard<std::mutex> lock(mutex_);
    kept_.push_back({reference, bytes});
    keptBytes_ += bytes;
    while (keptBytes_ > maxKeptBytes_ && kept_.size() > 1) {
        auto oldest = kept_.end();
        for (auto it = kept_.begin(); it != kept_.end(); ++it)
            if (it->reference != reference &&
                (oldest == kept_.end() || it->reference->lastUsed_ < oldest->reference->lastUsed_))
                oldest = it;
        Reference &r = *oldest->reference;
        {
            const std::lock_guard<std::mutex> own(r.mutex_);
            if (r.state_ == Reference::State::Read) {
                dropped.push_back(std::move(r.dense_));
                r.state_ = Reference::State::NotRead;
            }
        }
        keptBytes_ -= oldest->bytes;
        kept_.erase(oldest);
    }
}

namespace {

// A reference's file opened again by its path.
struct Reopened {
    std::unique_ptr<AudioSource> source;
    std::optional<StretchReader> reader;
    bool open(const Reference &r)
    {
        if ((source = r.open(r.path.c_str())))
            reader = StretchReader::open(*source);
        return reader.has_value();
    }
};

} // namespace

// Reads a reference's compared prints from its file on a thread of its own
// (two, each with a source of its own and every second print, where the
// source seeks exactly), so that the new file's side of the comparison is
// read meanwhile; the comparison waits only for a print that is not there
// yet.
class DenseLoad {
public:
    DenseLoad(const Reference &reference, DenseFile &file)
        : reference_(reference), file_(file), sideReads_(sideReadsAllowed())
    {
        // Sized up front, so that filling them in moves nothing the
        // comparison is reading.
        const std::size_t n = comparedCount(reference.outline);
        file.prints.resize(n);
        file.shapes.resize(n);
        arrived_.assign(n, false);
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error &) {
            run(); // no thread to be had: read them all first
        }
    }
    DenseLoad(const DenseLoad &) = delete;
    DenseLoad &operator=(const DenseLoad &) = delete;
    ~DenseLoad()
    {
        if (thread_.joinable())
            thread_.join();
    }

    bool wait(std::size_t i)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return arrived_[i] || done_; });
        return arrived_[i];
    }

    // Whether the prints were read and can be trusted, once they are; for
    // the comparisons that did not start the read.
    bool outcome()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return done_; });
        return ok_;
    }

    // Whether the prints were read; rethrows what reading them threw.
    bool finish()
    {
        if (thread_.joinable())
            thread_.join();
        if (error_)
            std::rethrow_exception(std::exchange(error_, nullptr));
        return read_;
    }

private:
    void run() noexcept
    {
        // A new thread may start with whatever vector state creating it left.
        clearUpperVectorState();
        try {
            Reopened one;
            if (one.open(reference_))
                read_ = sideReads_ && one.source->seeksExactly() && arrived_.size() > 1 ? readShared(one)
                                                                                   : readAlone(one);
        } catch (...) {
            read_ = false;
            error_ = std::current_exception();
        }
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
            ok_ = read_ && !error_;
        }
        changed_.notify_all();
    }

    void arrived(std::size_t i)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            arrived_[i] = true;
        }
        changed_.notify_all();
    }

    // Prints `first`, `first + step`, ...
    bool take(Reopened &side, std::size_t first, std::size_t step)
    {
        return takeDense(
            *side.reader, reference_.outline, file_, [this](std::size_t i) { arrived(i); }, first, step);
    }

    bool readAlone(Reopened &one) { return take(one, 0, 1) && one.reader->trustworthy(); }

    // The odd prints from a second source on a thread of its own; trust is
    // judged over both.
    bool readShared(Reopened &one)
    {
        Reopened two;
        if (!two.open(reference_))
            return readAlone(one);
        bool twoRead = false;
        std::exception_ptr twoError;
        std::thread other;
        try {
            other = std::thread([&] {
                clearUpperVectorState();
                try {
                    twoRead = take(two, 1, 2);
                } catch (...) {
                    twoError = std::current_exception();
                }
            });
        } catch (const std::system_error &) {
            return readAlone(one);
        }
        bool oneRead = false;
        try {
            oneRead = take(one, 0, 2);
        } catch (...) {
            other.join();
            throw;
        }
        other.join();
        if (twoError)
            std::rethrow_exception(twoError);
        return oneRead && twoRead && StretchReader::trustworthy(*one.reader, *two.reader);
    }

    const Reference &reference_;
    DenseFile &file_;
    const bool sideReads_; // else by one source only
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<bool> arrived_; // per print
    bool done_ = false;         // no more will come
    bool ok_ = false;           // once done
    bool read_ = false;
    std::exception_ptr error_;
};

DenseUse::DenseUse(References &references, std::shared_ptr<Reference> reference)
    : references_(references), reference_(std::move(reference))
{
    Reference &r = *reference_;
    r.lastUsed_ = ++references_.uses_;
    std::unique_lock<std::mutex> lock(r.mutex_);
    // A read just begun is followed once it has a thread.
    r.changed_.wait(lock, [&] { return r.state_ != Reference::State::Reading || r.loading_; });
    switch (r.state_) {
    case Reference::State::Read:
        dense_ = r.dense_;
        return;
    case Reference::State::Unreadable:
        return;
    case Reference::State::Reading:
        load_ = r.loading_;
        dense_ = r.loadingFile_;
        return;
    case Reference::State::NotRead:
        break;
    }
    r.state_ = Reference::State::Reading;
    lock.unlock();
    try {
        auto file = std::make_shared<DenseFile>();
        auto load = std::make_shared<DenseLoad>(r, *file);
        lock.lock();
        r.loading_ = load_ = std::move(load);
        r.loadingFile_ = dense_ = std::move(file);
        reads_ = true;
        lock.unlock();
        r.changed_.notify_all();
    } catch (...) {
        if (!lock.owns_lock())
            lock.lock();
        r.state_ = Reference::State::NotRead;
        lock.unlock();
        r.changed_.notify_all();
        throw;
    }
}

DenseUse::~DenseUse()
{
    if (!reads_)
        return;
    try {
        finish();
    } catch (...) {
    }
}

bool DenseUse::arrived(std::size_t i) { return !load_ || load_->wait(i); }

bool DenseUse::finish()
{
    if (!load_)
        return dense_ != nullptr;
    Reference &r = *reference_;
    if (!reads_) {
        const bool read = load_->outcome();
        load_.reset();
        if (!read)
            dense_.reset();
        return read;
    }
    reads_ = false;
    bool read = false;
    std::exception_ptr error;
    try {
        read = load_->finish();
    } catch (...) {
        error = std::current_exception();
    }
    {
        const std::lock_guard<std::mutex> lock(r.mutex_);
        // A failure to allocate says nothing of the file: the next
        // comparison reads it again.
        r.state_ = error ? Reference::State::NotRead : read ? Reference::State::Read : Reference::State::Unreadable;
        if (read)
            r.dense_ = dense_;
        r.loading_.reset();
        r.loadingFile_.reset();
    }
    r.changed_.notify_all();
    load_.reset();
    if (error)
        std::rethrow_exception(error);
    if (!read) {
        dense_.reset();
        return false;
    }
    references_.kept(reference_, bytesOf(*dense_));
    return true;
}

std::uint64_t Reference::nextSerial()
{
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

std::shared_ptr<Reference> References::provisional(const Outline &outline, std::string path, Opener open,
                                                   const std::function<bool()> &wanted)
{
    auto r = std::make_shared<Reference>(Reference::kProvisional, outline, std::move(path), open, 0);
    // The steps a comparison's read of them takes with one source, so that
    // the prints are the very same.
    struct Stopped {};
    auto file = std::make_shared<DenseFile>();
    const std::size_t n = comparedCount(outline);
    file->prints.resize(n);
    file->shapes.resize(n);
    Reopened one;
    bool read = false;
    try {
        read = one.open(*r) && takeDense(*one.reader, outline, *file, [&](std::size_t) {
            if (!wanted())
                throw Stopped{};
        }) && one.reader->trustworthy();
    } catch (const Stopped &) {
        return nullptr;
    }
    r->state_ = read ? Reference::State::Read : Reference::State::Unreadable;
    if (read)
        r->dense_ = std::move(file);
    return r;
}

void References::adopt(const std::shared_ptr<Reference> &reference, const Reference &provisional)
{
    std::shared_ptr<const DenseFile> prints;
    {
        const std::lock_guard<std::mutex> own(provisional.mutex_);
        if (provisional.state_ != Reference::State::Read && provisional.state_ != Reference::State::Unreadable)
            return; // dropped to save memory: read when needed
        prints = provisional.dense_;
    }
    {
        const std::lock_guard<std::mutex> lock(reference->mutex_);
        reference->state_ = prints ? Reference::State::Read : Reference::State::Unreadable;
        reference->dense_ = prints;
    }
    if (prints)
        kept(reference, bytesOf(*prints));
}

} // namespace trm
