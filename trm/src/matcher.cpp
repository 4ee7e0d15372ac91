#include "matcher.h"

#include "cache.h"
#include "stretches_ahead.h"
#include "vector_state.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace trm {
namespace {

// Groups are indexed on audible length in buckets this wide; a copy that
// lacks audio at both ends is at most two trims shorter.
constexpr std::int64_t kAudibleBucketMs = static_cast<std::int64_t>(2000 * outline::kMaxTrimSeconds);
// An anchor with fewer words of sound than this cannot place a file.
constexpr int kMinAnchorWords = 6;

std::int64_t audibleMs(const Outline &o) { return std::llround(o.audibleSeconds() * 1000); }

bool informative(const AnchorPrint &p)
{
    return std::count_if(p.levels.begin(), p.levels.end(), [](Level l) { return l != Level::Quiet; }) >=
           kMinAnchorWords;
}

// Whether two files end (or start) at about the same place: where their
// audible audio does, or, for a soft end that a gain difference stretches,
// where their loud audio does. Places in samples at fp::kRate, on one
// timeline; a loud place of -1 is none near the end.
bool endsAgree(double audible, double loud, double otherAudible, double otherLoud)
{
    const double trim = outline::kMaxTrimSeconds * fp::kRate;
    const double gap = std::abs(audible - otherAudible);
    if (gap <= trim)
        return true;
    return gap <= outline::kMaxSoftSeconds * fp::kRate && loud >= 0 && otherLoud >= 0 &&
           std::abs(loud - otherLoud) <= trim;
}

std::uint64_t mix(std::uint64_t h, std::uint64_t v)
{
    // splitmix64 finaliser over a running state: cheap, and every input bit
    // reaches every output bit.
    h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    h ^= h >> 30;
    h *= 0xbf58476d1ce4e5b9ULL;
    h ^= h >> 27;
    h *= 0x94d049bb133111ebULL;
    h ^= h >> 31;
    return h;
}

} // namespace

std::vector<Matcher::Candidate> Matcher::alignments(std::uint32_t index, const Outline &o,
                                                    const AnchorSearch &search) const
{
    const Outline &first = groups_[index].outline;
    struct Anchor {
        const AnchorPrint &print;
        const Stretch &words;
        double from, at;
    };
    const Anchor anchors[] = {{first.head, search.head, search.headFrom, first.headAt},
                              {first.tail, search.tail, search.tailFrom, first.tailAt}};
    // Each anchor that fits proposes an offset; the dense prints decide. One
    // that fits nowhere may lie in replaced audio, or in a quiet ending whose
    // words are mostly codec noise.
    std::vector<Candidate> proposed;
    for (const Anchor &a : anchors) {
        if (!informative(a.print))
            continue;
        const Fit fit = bestFit(a.print, a.words, kMinAnchorWords);
        if (fit.first < 0 || fit.agreement.rate() > rules_.maxAnchorRate)
            continue;
        const double delta = a.from + fit.first * fp::kHop - a.at;
        // Each end may lack a little audio, no more.
        if (!endsAgree(first.start, first.loudStart, o.start - delta, o.loudStart < 0 ? -1 : o.loudStart - delta) ||
            !endsAgree(first.end, first.loudEnd, o.end - delta, o.loudEnd < 0 ? -1 : o.loudEnd - delta))
            continue;
        if (!proposed.empty() && std::abs(delta - proposed.front().delta) <= rules_.maxDriftHops * fp::kHop) {
            proposed.front().anchor = std::max(proposed.front().anchor, fit.agreement.rate());
            continue;
        }
        proposed.push_back({index, delta, fit.agreement.rate()});
    }
    return proposed;
}

// A group's first file opened again by its path.
struct Matcher::Reopened {
    std::unique_ptr<AudioSource> source;
    std::optional<StretchReader> reader;
    // Whether it could be opened and read.
    bool open(const Group &g)
    {
        if ((source = g.open(g.path.c_str())))
            reader = StretchReader::open(*source);
        return reader.has_value();
    }
};

// Opens the group's first file again only once a half-way print is asked for.
class Matcher::HalfwayReader {
public:
    explicit HalfwayReader(const Group &group) : group_(group) {}
    std::optional<DensePrint> operator()(std::size_t k)
    {
        if (!opened_) {
            opened_ = true;
            file_.open(group_);
        }
        if (!file_.reader)
            return std::nullopt;
        return takeDensePrint(*file_.reader, group_.outline, k);
    }

private:
    const Group &group_;
    bool opened_ = false;
    Reopened file_;
};

// Reads a group's compared prints from its first file on a thread of its
// own (two, each with a source of its own and every second print, where the
// source seeks exactly), so that the new file's side of the comparison is
// read meanwhile; the comparison waits only for a print that is not there
// yet. Once finished, the group is Read or Unreadable just as if its prints
// had been read first, and a comparison with prints that turned out
// unreadable counts for nothing.
class Matcher::DenseLoad {
public:
    explicit DenseLoad(Group &group) : group_(group)
    {
        // Sized up front, so that filling them in moves nothing the
        // comparison is reading.
        const std::size_t n = comparedCount(group.outline);
        group.dense.prints.resize(n);
        group.dense.shapes.resize(n);
        arrived_.assign(n, false);
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error &) {
            run(); // no thread to be had: read them all first
        }
    }
    DenseLoad(const DenseLoad &) = delete;
    DenseLoad &operator=(const DenseLoad &) = delete;
    ~DenseLoad() { join(); }

    bool wait(std::size_t i)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return arrived_[i] || done_; });
        return arrived_[i];
    }

    // Whether the group's prints were read; rethrows what reading them threw.
    bool finish()
    {
        join();
        if (error_)
            std::rethrow_exception(std::exchange(error_, nullptr));
        return group_.denseState == Group::Dense::Read;
    }

private:
    void run() noexcept
    {
        // A new thread may start with whatever vector state creating it left.
        clearUpperVectorState();
        try {
            Reopened one;
            if (one.open(group_))
                read_ = one.source->seeksExactly() && arrived_.size() > 1 ? readShared(one) : readAlone(one);
        } catch (...) {
            read_ = false;
            error_ = std::current_exception();
        }
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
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
            *side.reader, group_.outline, group_.dense, [this](std::size_t i) { arrived(i); }, first, step);
    }

    bool readAlone(Reopened &one) { return take(one, 0, 1) && one.reader->trustworthy(); }

    // The odd prints from a second source on a thread of its own; trust is
    // judged over both.
    bool readShared(Reopened &one)
    {
        Reopened two;
        if (!two.open(group_))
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

    void join()
    {
        if (thread_.joinable())
            thread_.join();
        if (joined_)
            return;
        joined_ = true;
        group_.denseState = read_ ? Group::Dense::Read : Group::Dense::Unreadable;
        if (!read_)
            group_.dense = {};
    }

    Group &group_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<bool> arrived_; // per print
    bool done_ = false;         // no more will come
    bool read_ = false, joined_ = false;
    std::exception_ptr error_;
};

void Matcher::keep(std::uint32_t index)
{
    kept_.push_back(index);
    keptBytes_ += bytesOf(groups_[index].dense);
    keepWithinBudget(index);
}

void Matcher::keepWithinBudget(std::uint32_t keep)
{
    while (keptBytes_ > rules_.maxKeptDenseBytes && kept_.size() > 1) {
        auto oldest = kept_.end();
        for (auto it = kept_.begin(); it != kept_.end(); ++it)
            if (*it != keep && (oldest == kept_.end() || groups_[*it].lastCompared < groups_[*oldest].lastCompared))
                oldest = it;
        Group &g = groups_[*oldest];
        keptBytes_ -= bytesOf(g.dense);
        g.dense = {};
        g.denseState = Group::Dense::NotRead;
        kept_.erase(oldest);
    }
}

std::vector<std::uint32_t> Matcher::nearbyGroups(const Outline &o) const
{
    const std::int64_t ms = audibleMs(o);
    std::vector<std::uint32_t> nearby;
    const std::int64_t bucket = bucketOf(ms, kAudibleBucketMs);
    for (std::int64_t b = bucket - 1; b <= bucket + 1; ++b)
        if (const auto it = byAudible_.find(b); it != byAudible_.end())
            for (const std::uint32_t index : it->second)
                if (std::llabs(audibleMs(groups_[index].outline) - ms) <= kAudibleBucketMs)
                    nearby.push_back(index);
    return nearby;
}

std::vector<Matcher::Candidate> Matcher::candidatesOf(const std::vector<std::uint32_t> &nearby, const Outline &o,
                                                      const AnchorSearch &search) const
{
    std::vector<Candidate> candidates;
    for (const std::uint32_t index : nearby)
        for (const Candidate &c : alignments(index, o, search))
            candidates.push_back(c);
    // Best anchors first, so that the usual single match is read first; ties
    // to the older group, so that the outcome does not depend on how the
    // index happens to be laid out.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
        return a.anchor != b.anchor ? a.anchor < b.anchor : a.index < b.index;
    });
    return candidates;
}

bool MatchRules::passes(const DenseResult &r) const
{
    return !(r.heard == 0 || r.heard < minHeardShare * r.places || // too little evidence
             r.worst > maxPrintRate || r.mean > maxMeanRate ||     // the bits
             r.shapes.share() > maxOwnShapeShare ||                // the shapes
             r.shapes.hasOwnLines(minOwnLines, maxOwnLineShare) || // the lines
             std::abs(r.shapes.gain()) > maxGainDb);               // the gain
}

Matcher::Placement Matcher::find(StretchReader &reader, Outline &o, const char *path, Opener open, Remembered *learn)
{
    const std::vector<std::uint32_t> nearby = nearbyGroups(o);
    if (nearby.empty())
        return takeAnchors(reader, o) ? Placement::into(nullptr) : Placement::unsettled();

    const std::optional<AnchorSearch> search = takeAnchorSearch(reader, o);
    if (!search)
        return Placement::unsettled();
    if (learn) {
        learn->anchorsFromSearch = true;
        learn->search = *search;
    }
    const std::vector<Candidate> candidates = candidatesOf(nearby, o, *search);
    // Of several groups that pass, the closest: an edit or a remix of a
    // recording that opened a group of its own must not draw the recording's
    // copies away. A remix adds to the shape where bits hardly change, so the
    // shape decides first.
    const PrintLimits limits = rules_.printLimits();
    std::optional<std::uint32_t> best;
    std::pair<double, double> bestCloseness;
    for (const Candidate &c : candidates) {
        if (c.index == best)
            continue;
        Group &g = groups_[c.index];
        g.lastCompared = ++comparisons_;
        if (g.denseState == Group::Dense::Unreadable)
            continue;
        std::optional<DenseLoad> load;
        if (g.denseState == Group::Dense::NotRead)
            load.emplace(g);
        HalfwayReader halfway(g);
        // The new file's side is read by two sources where they read the
        // same.
        std::optional<StretchesAhead> ahead;
        if (reader.source().seeksExactly())
            if (std::unique_ptr<AudioSource> second = open(path))
                ahead.emplace(std::move(second), o, g.outline, c.delta);
        const std::optional<DenseResult> r = compareDense(
            reader, o, g.outline, g.dense, [&](std::size_t i) { return !load || load->wait(i); }, std::ref(halfway),
            c.delta, limits, ahead ? &*ahead : nullptr);
        if (load) {
            if (!load->finish())
                continue;
            keep(c.index);
        }
        if (!r)
            return Placement::unsettled();
        if (learn && g.firstKey)
            learn->comparisons.push_back({g.firstKey, c.delta, *r});
        if (!rules_.passes(*r))
            continue;
        const std::pair<double, double> closeness{r->shapes.share(), r->mean};
        if (!best || closeness < bestCloseness || (closeness == bestCloseness && c.index < *best)) {
            best = c.index;
            bestCloseness = closeness;
        }
    }
    return Placement::into(best ? &groups_[*best] : nullptr);
}

const Matcher::Group *Matcher::findSilent(const Outline &o) const
{
    const Group *best = nullptr;
    std::int64_t bestGap = 0;
    const std::int64_t bucket = bucketOf(o.durationMs, rules_.silentToleranceMs);
    for (std::int64_t b = bucket - 1; b <= bucket + 1; ++b) {
        const auto it = bySilentLength_.find(b);
        if (it == bySilentLength_.end())
            continue;
        for (const std::uint32_t index : it->second) {
            const Group &g = groups_[index];
            const std::int64_t gap = std::llabs(g.outline.durationMs - o.durationMs);
            if (gap > rules_.silentToleranceMs)
                continue;
            if (!best || gap < bestGap || (gap == bestGap && &g < best)) {
                best = &g;
                bestGap = gap;
            }
        }
    }
    return best;
}

Matcher::Key Matcher::freshKey(const Outline &o)
{
    std::vector<std::uint64_t> parts = {static_cast<std::uint64_t>(o.durationMs), o.silent,
                                        static_cast<std::uint64_t>(audibleMs(o))};
    for (const AnchorPrint *p : {&o.head, &o.tail})
        for (int i = 0; i < outline::kAnchorWords; ++i)
            parts.push_back(p->levels[i] == Level::Quiet ? 0x100000000ULL : p->bits[i]);
    for (std::uint64_t salt = 0;; ++salt) {
        Key key{0x6a09e667f3bcc908ULL ^ salt, 0xbb67ae8584caa73bULL + salt};
        for (const std::uint64_t v : parts) {
            key.hi = mix(key.hi, v);
            key.lo = mix(key.lo, ~v);
        }
        // Two groups must never share a text, however unlikely the clash.
        if (issued_.insert(key).second)
            return key;
    }
}

std::string Matcher::text(const Key &key)
{
    static const char digits[] = "0123456789abcdef";
    std::string out(32, '0');
    for (int i = 0; i < 16; ++i) {
        out[i] = digits[(key.hi >> (60 - 4 * i)) & 0xf];
        out[16 + i] = digits[(key.lo >> (60 - 4 * i)) & 0xf];
    }
    return out;
}

std::string Matcher::seen(const std::optional<StreamDigest> &digest) const
{
    if (digest)
        if (const auto it = byStream_.find(*digest); it != byStream_.end())
            return text(it->second->key);
    return {};
}

std::string Matcher::sign(AudioSource &source, const char *path, Opener open, const std::optional<StreamDigest> &digest)
{
    if (std::string t = seen(digest); !t.empty())
        return t;
    std::optional<StretchReader> reader = StretchReader::open(source);
    std::optional<Outline> o;
    if (reader)
        o = takeOutline(*reader);
    return signOutlined(reader, o, path, open, digest);
}

std::string Matcher::sign(Analysis &a, const char *path, Remembered *learn)
{
    if (learn)
        learn->digest = a.digest;
    if (std::string t = seen(a.digest); !t.empty())
        return t;
    const std::uint64_t firstKey = a.id ? fileKey(path, *a.id) : 0;
    if (a.remembered) {
        Outline o;
        if (const Placement p = recall(*a.remembered, o); p.kind != Placement::Kind::Unsettled) {
            const Group *group = p.kind == Placement::Kind::Joins ? p.group : open(o, path, a.format->open, firstKey);
            if (a.digest)
                byStream_.emplace(*a.digest, group);
            return text(group->key);
        }
        // What was remembered does not settle it: the file is read as if
        // nothing had been.
        a.remembered.reset();
        a.source = a.format->open(path);
        if (!a.source)
            return {};
    }
    takeOutline(a);
    const std::string t = signOutlined(a.reader, a.outline, path, a.format->open, a.digest, learn, firstKey);
    if (learn && !t.empty())
        learn->outline = *a.outline;
    return t;
}

Matcher::Placement Matcher::recall(const Remembered &r, Outline &o)
{
    if (!r.outline)
        return Placement::unsettled();
    o = *r.outline;
    if (o.silent)
        return Placement::into(findSilent(o));
    const std::vector<std::uint32_t> nearby = nearbyGroups(o);
    if (nearby.empty())
        return r.anchorsFromSearch ? Placement::unsettled() : Placement::into(nullptr);
    if (!r.anchorsFromSearch || !r.search)
        return Placement::unsettled();
    // The same steps as a comparison would take, each outcome as it was
    // remembered; one not remembered, and the file is compared after all.
    std::optional<std::uint32_t> best;
    std::pair<double, double> bestCloseness;
    std::vector<std::uint32_t> compared;
    for (const Candidate &c : candidatesOf(nearby, o, *r.search)) {
        if (c.index == best)
            continue;
        const Group &g = groups_[c.index];
        compared.push_back(c.index);
        if (g.denseState == Group::Dense::Unreadable)
            continue;
        const std::optional<FileId> id = fileIdOf(g.path.c_str());
        if (!g.firstKey || !id || fileKey(g.path, *id) != g.firstKey)
            return Placement::unsettled();
        const auto it = std::find_if(r.comparisons.begin(), r.comparisons.end(), [&](const Remembered::Comparison &k) {
            return k.first == g.firstKey && k.delta == c.delta;
        });
        if (it == r.comparisons.end())
            return Placement::unsettled();
        if (!rules_.passes(it->result))
            continue;
        const std::pair<double, double> closeness{it->result.shapes.share(), it->result.mean};
        if (!best || closeness < bestCloseness || (closeness == bestCloseness && c.index < *best)) {
            best = c.index;
            bestCloseness = closeness;
        }
    }
    for (const std::uint32_t index : compared)
        groups_[index].lastCompared = ++comparisons_;
    return Placement::into(best ? &groups_[*best] : nullptr);
}

std::string Matcher::signOutlined(std::optional<StretchReader> &reader, std::optional<Outline> &o, const char *path,
                                  Opener open, const std::optional<StreamDigest> &digest, Remembered *learn,
                                  std::uint64_t firstKey)
{
    if (!reader || !o)
        return {};
    const Group *g = place(*reader, *o, path, open, learn, firstKey);
    if (!g)
        return {};
    if (digest)
        byStream_.emplace(*digest, g);
    return text(g->key);
}

const Matcher::Group *Matcher::place(StretchReader &reader, Outline &o, const char *path, Opener open,
                                     Remembered *learn, std::uint64_t firstKey)
{
    if (o.silent) {
        if (const Group *g = findSilent(o))
            return g;
    } else {
        const Placement p = find(reader, o, path, open, learn);
        if (p.kind == Placement::Kind::Unsettled)
            return nullptr;
        if (p.kind == Placement::Kind::Joins)
            return p.group;
    }
    return this->open(o, path, open, firstKey);
}

const Matcher::Group *Matcher::open(const Outline &o, const char *path, Opener open, std::uint64_t firstKey)
{
    const Key key = freshKey(o);
    groups_.push_back({o, path, open, key, {}, Group::Dense::NotRead});
    groups_.back().firstKey = firstKey;
    const auto index = static_cast<std::uint32_t>(groups_.size() - 1);
    if (o.silent)
        bySilentLength_[bucketOf(o.durationMs, rules_.silentToleranceMs)].push_back(index);
    else
        byAudible_[bucketOf(audibleMs(o), kAudibleBucketMs)].push_back(index);
    return &groups_.back();
}

} // namespace trm
