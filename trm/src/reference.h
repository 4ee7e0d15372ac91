// A group's first file as comparisons see it, on whichever thread they run:
// its outline and path never change once the group is open, and its
// compared prints are read from it once, by the first comparison that needs
// them, then shared. Reading them is the same steps on fresh sources every
// time, so prints dropped to save memory and read again are the very same.
#pragma once

#include "analysis.h"
#include "dense.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace trm {

class References;
class DenseLoad;

class Reference {
public:
    // `serial` is that of the provisional reference it stands in for, if any.
    Reference(std::uint32_t index, Outline outline, std::string path, Opener open, std::uint64_t firstKey,
              std::uint64_t serial = nextSerial())
        : index(index), outline(std::move(outline)), path(std::move(path)), open(open), firstKey(firstKey),
          serial(serial)
    {
    }
    Reference(const Reference &) = delete;
    Reference &operator=(const Reference &) = delete;

    const std::uint32_t index; // of the group, among all groups
    const Outline outline;
    const std::string path;
    const Opener open;
    const std::uint64_t firstKey; // fileKey() when it was signed; 0: unknown
    // Names it in the outcomes of comparisons with it, made before its group
    // was given an index: a file held ahead that would open a group is a
    // provisional reference (index kProvisional), and the group it opens
    // takes its serial.
    const std::uint64_t serial;
    static constexpr std::uint32_t kProvisional = UINT32_MAX;
    static std::uint64_t nextSerial();

    // Whether its prints turned out unreadable: it then takes no file.
    bool unreadable() const;

private:
    friend class DenseUse;
    friend class References;
    enum class State : std::uint8_t { NotRead, Reading, Read, Unreadable };

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    State state_ = State::NotRead;
    std::shared_ptr<const DenseFile> dense_;
    // While Reading: the read, which other comparisons follow print by print.
    std::shared_ptr<DenseLoad> loading_;
    std::shared_ptr<const DenseFile> loadingFile_;
    std::atomic<std::uint64_t> lastUsed_{0};
};

// The groups' first files that comparisons may use, indexed on audible
// length; what their prints hold is kept within a budget.
class References {
public:
    explicit References(std::size_t maxKeptBytes) : maxKeptBytes_(maxKeptBytes) {}

    void add(std::shared_ptr<Reference> reference);
    // Those of about the same audible length as `outline` whose group's
    // index is `from` or more, oldest first; `upTo` is past the index of
    // every reference there is now.
    struct Nearby {
        std::vector<std::shared_ptr<Reference>> references;
        std::uint32_t upTo = 0;
    };
    Nearby nearby(const Outline &outline, std::uint32_t from = 0) const;

    // A provisional reference whose prints are read, or unreadable: the
    // prints read as a comparison with it would read them. Empty when
    // `wanted` said stop first.
    static std::shared_ptr<Reference> provisional(const Outline &outline, std::string path, Opener open,
                                                  const std::function<bool()> &wanted);
    // Gives a reference just opened what its provisional one read.
    void adopt(const std::shared_ptr<Reference> &reference, const Reference &provisional);

private:
    friend class DenseUse;
    // Counts a reference's freshly read prints, and drops those of the
    // references used longest ago while the budget is exceeded.
    void kept(const std::shared_ptr<Reference> &reference, std::size_t bytes);

    const std::size_t maxKeptBytes_;
    mutable std::mutex mutex_;
    std::unordered_map<std::int64_t, std::vector<std::shared_ptr<Reference>>> byAudible_;
    std::uint32_t upTo_ = 0;
    struct Kept {
        std::shared_ptr<Reference> reference;
        std::size_t bytes;
    };
    std::vector<Kept> kept_;
    std::size_t keptBytes_ = 0;
    std::atomic<std::uint64_t> uses_{0};
};

// Audible lengths this close may hold copies: a copy that lacks audio at
// both ends is at most two trims shorter.
constexpr std::int64_t kAudibleBucketMs = static_cast<std::int64_t>(2000 * outline::kMaxTrimSeconds);
std::int64_t audibleMs(const Outline &o);

// One comparison's hold on a reference's prints: there already, being read
// (a thread of its own reads them while the comparisons that need them
// follow it print by print; the comparison that started it publishes them
// once read), or unreadable.
class DenseUse {
public:
    DenseUse(References &references, std::shared_ptr<Reference> reference);
    DenseUse(const DenseUse &) = delete;
    DenseUse &operator=(const DenseUse &) = delete;
    // Finishes a read this use started, where the comparison ended without
    // finish() (a throw), so that the comparisons following it are told.
    ~DenseUse();

    bool unreadable() const { return !dense_; }
    const DenseFile &file() const { return *dense_; }
    // Whether print i can be used, waiting for it while it is read.
    bool arrived(std::size_t i);
    // Once the comparison is done: whether the prints were readable, so that
    // the comparison counts. Rethrows what reading them threw.
    bool finish();

private:
    References &references_;
    std::shared_ptr<Reference> reference_;
    std::shared_ptr<const DenseFile> dense_; // null: unreadable
    std::shared_ptr<DenseLoad> load_;        // while they are read
    bool reads_ = false;                     // whether this use started the read
};

} // namespace trm
