#include "stretches_ahead.h"

#include "vector_state.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace trm {

StretchesAhead::StretchesAhead(std::unique_ptr<AudioSource> source, const Outline &mine, const Outline &first,
                               double delta)
    : source_(std::move(source)), places_(densePlaces(first)), delta_(delta), span_(sharedSpan(mine, first, delta))
{
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error &) {
        done_ = true; // compareDense reads them all itself
    }
}

StretchesAhead::~StretchesAhead()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

bool StretchesAhead::take(std::size_t k, Stretch &out)
{
    std::unique_lock<std::mutex> lock(mutex_);
    asked_ = std::max(asked_, k + 1);
    changed_.notify_all();
    if (k % 4 != 2)
        return false;
    changed_.wait(lock, [&] { return readyAt_ == k || done_; });
    if (readyAt_ != k)
        return false;
    readyAt_ = 0;
    changed_.notify_all();
    if (!readyOk_)
        return false;
    std::swap(out, ready_);
    return true;
}

void StretchesAhead::run() noexcept
{
    // A new thread may start with whatever vector state creating it left.
    clearUpperVectorState();
    try {
        std::optional<StretchReader> reader = StretchReader::open(*source_);
        Stretch s;
        for (std::size_t k = 2; reader && k < places_.size(); k += 4) {
            if (!span_.holds(places_[k]))
                continue; // never compared
            {
                // Not before compareDense has come to the place before it,
                // so that little is read past a print that fails.
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [&] { return stop_ || (asked_ + 1 >= k && readyAt_ == 0); });
                if (stop_)
                    break;
            }
            const bool ok = reader->read(searchedFrom(places_[k], delta_), dense::kSearchedWords, s, true);
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                std::swap(ready_, s);
                readyAt_ = k;
                readyOk_ = ok;
            }
            changed_.notify_all();
        }
    } catch (...) {
        // compareDense reads what is left itself.
    }
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
    }
    changed_.notify_all();
}

} // namespace trm
