#include "matcher.h"

#include "cache.h"
#include "comparison.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace trm {
namespace {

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

// The outcome of a comparison made ahead, if it was; perhaps with the
// provisional reference the candidate's group was opened from.
std::optional<Outcome> madeAhead(const Analysis *ahead, const Candidate &c)
{
    if (ahead)
        for (Outcome o : ahead->outcomes)
            if (o.serial == c.reference->serial && o.delta == c.delta) {
                o.index = c.reference->index;
                return o;
            }
    return std::nullopt;
}

} // namespace

Matcher::Placement Matcher::find(const NewFile &file, const Analysis *ahead, Remembered *learn)
{
    // No group near its length was open when its call began: sign() reads
    // the words around its anchors only where one is.
    if (!file.search)
        return Placement::into(nullptr);
    if (learn)
        learn->search = *file.search;
    // What was found ahead, and the groups opened since.
    const References::Nearby nearby = references_.nearby(file.outline, ahead ? ahead->candidatesUpTo : 0);
    const Choice choice = choose(
        candidatesOf(nearby.references, file.outline, *file.search, rules_,
                     ahead ? ahead->candidates : std::vector<Candidate>{}),
        [&](const Candidate &c) {
            const std::optional<Outcome> made = madeAhead(ahead, c);
            const Outcome o = made ? *made : compare(file, c, references_, rules_);
            if (learn && o.kind == Outcome::Kind::Compared && c.reference->firstKey)
                learn->comparisons.push_back({c.reference->firstKey, c.delta, o.result});
            return o;
        },
        rules_);
    if (!choice.settled)
        return Placement::unsettled();
    return Placement::into(choice.group ? &groups_[*choice.group] : nullptr);
}

void Matcher::workAhead(Analysis &a, const char *path, const std::function<bool()> &wanted,
                        const std::vector<std::shared_ptr<Reference>> &provisional)
{
    // Its call gives it the text of a stream signed before.
    if (streamSigned(a.digest))
        return;
    if (a.remembered) {
        // Its comparisons are remembered; finding its candidates is what is
        // left of the work, and the call goes on from there.
        const Remembered &r = *a.remembered;
        if (r.outline && !r.outline->silent && r.search) {
            const References::Nearby nearby = references_.nearby(*r.outline, a.candidatesUpTo);
            a.candidates = candidatesOf(nearby.references, *r.outline, *r.search, rules_, std::move(a.candidates));
            a.candidatesUpTo = nearby.upTo;
        }
        return;
    }
    if (!a.source || !a.outline || a.outline->silent)
        return;
    const References::Nearby nearby = references_.nearby(*a.outline, a.candidatesUpTo);
    // The words around its anchors wait for something to seek in them: a
    // group near its length, or a file held before it that would open one.
    if ((!nearby.references.empty() || !provisional.empty()) && !takeAnchorSearch(a))
        return;
    a.candidatesUpTo = nearby.upTo;
    if (!a.search) { // nothing near it yet, so nothing takes it
        a.opensGroup = true;
        return;
    }
    a.candidates = candidatesOf(nearby.references, *a.outline, *a.search, rules_, std::move(a.candidates));
    const NewFile file{*a.outline, &*a.search, path, *a.source, a.format->open};
    if (a.candidates.empty())
        a.opensGroup = true;
    else if (!chooseAhead(a, file, wanted))
        return;
    // Should a file before it open a group as it seems it will, the call
    // compares it with that group too, whatever the groups decide; and if
    // it would join that group, it opens none itself.
    for (const std::shared_ptr<Reference> &p : provisional) {
        if (std::find(a.comparedProvisionals.begin(), a.comparedProvisionals.end(), p->serial) ==
            a.comparedProvisionals.end()) {
            for (const Candidate &c : candidatesOf({p}, *a.outline, *a.search, rules_)) {
                if (!wanted())
                    return;
                if (!madeAhead(&a, c))
                    a.outcomes.push_back(compare(file, c, references_, rules_));
            }
            a.comparedProvisionals.push_back(p->serial);
        }
        if (a.opensGroup)
            for (const Outcome &o : a.outcomes)
                if (o.serial == p->serial && o.kind == Outcome::Kind::Compared && rules_.passes(o.result)) {
                    a.opensGroup = false;
                    a.provisional.reset();
                    break;
                }
    }
}

bool Matcher::chooseAhead(Analysis &a, const NewFile &file, const std::function<bool()> &wanted)
{
    // The very steps of its call, so that the outcomes it will ask for are
    // here; what was compared before is not compared again, and a group
    // opened since is compared when the pool comes back to the file, or by
    // the call itself.
    bool stopped = false;
    const Choice choice = choose(
        a.candidates,
        [&](const Candidate &c) {
            if (const std::optional<Outcome> made = madeAhead(&a, c))
                return *made;
            if (!wanted()) {
                stopped = true;
                return Outcome{c.reference->index, c.delta, Outcome::Kind::StreamFailed, {}}; // kept nowhere
            }
            a.outcomes.push_back(compare(file, c, references_, rules_));
            return a.outcomes.back();
        },
        rules_);
    a.opensGroup = !stopped && choice.settled && !choice.group;
    if (!a.opensGroup)
        a.provisional.reset(); // some group takes it after all
    return !stopped && choice.settled;
}

bool Matcher::seeksAnchors(const Outline &o) const
{
    return !o.silent && !references_.nearby(o).references.empty();
}

void Matcher::readAhead(Analysis &a, const char *path, const std::function<bool()> &wanted) const
{
    if (a.opensGroup && !a.provisional && a.outline && !a.outline->silent)
        a.provisional = References::provisional(*a.outline, path, a.format->open, wanted);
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
            const std::int64_t gap = std::llabs(g.durationMs - o.durationMs);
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

void Matcher::remember(const StreamDigest &digest, const Group *group)
{
    const std::unique_lock<std::shared_mutex> lock(streamsMutex_);
    byStream_.emplace(digest, group);
}

bool Matcher::streamSigned(const std::optional<StreamDigest> &digest) const
{
    if (!digest)
        return false;
    const std::shared_lock<std::shared_mutex> lock(streamsMutex_);
    return byStream_.contains(*digest);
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
    if (!reader)
        return {};
    std::optional<Outline> o = takeOutline(*reader);
    if (!o || (!o->silent && !takeAnchors(*reader, *o)))
        return {};
    std::optional<AnchorSearch> search;
    if (seeksAnchors(*o) && !(search = takeAnchorSearch(*reader, *o)))
        return {};
    const Group *g = place(NewFile{*o, search ? &*search : nullptr, path, source, open}, nullptr, nullptr, 0);
    if (!g)
        return {};
    if (digest)
        remember(*digest, g);
    return text(g->key);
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
        if (const Placement p = recall(*a.remembered, o, a); p.kind != Placement::Kind::Unsettled) {
            const Group *group = p.kind == Placement::Kind::Joins ? p.group : open(o, path, a.format->open, firstKey);
            if (a.digest)
                remember(*a.digest, group);
            return text(group->key);
        }
        // What was remembered does not settle it: the file is read as if
        // nothing had been.
        a.remembered.reset();
        a.candidates.clear();
        a.candidatesUpTo = 0;
        a.source = a.format->open(path);
        if (!a.source)
            return {};
    }
    // A copy held ahead let its source go; the stream it copies failed.
    if (!a.source && !(a.source = a.format->open(path)))
        return {};
    takeOutline(a);
    if (!a.outline)
        return {};
    if (seeksAnchors(*a.outline) && !takeAnchorSearch(a))
        return {};
    const Group *g = place(NewFile{*a.outline, a.search ? &*a.search : nullptr, path, *a.source, a.format->open}, &a,
                           learn, firstKey);
    if (!g)
        return {};
    if (a.digest)
        remember(*a.digest, g);
    if (learn)
        learn->outline = *a.outline;
    return text(g->key);
}

Matcher::Placement Matcher::recall(const Remembered &r, Outline &o, const Analysis &ahead)
{
    if (!r.outline)
        return Placement::unsettled();
    o = *r.outline;
    if (o.silent)
        return Placement::into(findSilent(o));
    std::vector<std::shared_ptr<Reference>> nearby = references_.nearby(o).references;
    if (nearby.empty())
        return Placement::into(nullptr);
    if (!r.search)
        return Placement::unsettled();
    // The candidates found ahead, and those of the groups opened since.
    std::erase_if(nearby, [&](const auto &ref) { return ref->index < ahead.candidatesUpTo; });
    // The same steps as a comparison would take, each outcome as it was
    // remembered; one not remembered, and the file is compared after all.
    bool missing = false;
    const Choice choice = choose(
        candidatesOf(nearby, o, *r.search, rules_, ahead.candidates),
        [&](const Candidate &c) {
            const Reference &ref = *c.reference;
            Outcome out{ref.index, c.delta, Outcome::Kind::Unreadable, {}};
            if (ref.unreadable())
                return out;
            const std::optional<FileId> id = fileIdOf(ref.path.c_str());
            const auto it = std::find_if(r.comparisons.begin(), r.comparisons.end(),
                                         [&](const auto &k) { return k.first == ref.firstKey && k.delta == c.delta; });
            if (!ref.firstKey || !id || fileKey(ref.path, *id) != ref.firstKey || it == r.comparisons.end()) {
                missing = true;
                out.kind = Outcome::Kind::StreamFailed; // stops the choice
                return out;
            }
            out.kind = Outcome::Kind::Compared;
            out.result = it->result;
            return out;
        },
        rules_);
    if (missing || !choice.settled)
        return Placement::unsettled();
    return Placement::into(choice.group ? &groups_[*choice.group] : nullptr);
}

const Matcher::Group *Matcher::place(const NewFile &file, const Analysis *ahead, Remembered *learn,
                                     std::uint64_t firstKey)
{
    if (file.outline.silent) {
        if (const Group *g = findSilent(file.outline))
            return g;
    } else {
        const Placement p = find(file, ahead, learn);
        if (p.kind == Placement::Kind::Unsettled)
            return nullptr;
        if (p.kind == Placement::Kind::Joins)
            return p.group;
    }
    return open(file.outline, file.path, file.open, firstKey, ahead ? ahead->provisional.get() : nullptr);
}

const Matcher::Group *Matcher::open(const Outline &o, const char *path, Opener open, std::uint64_t firstKey,
                                    const Reference *provisional)
{
    const auto index = static_cast<std::uint32_t>(groups_.size());
    Group g{freshKey(o), o.durationMs, nullptr};
    if (!o.silent) {
        g.reference = provisional
                          ? std::make_shared<Reference>(index, o, path, open, firstKey, provisional->serial)
                          : std::make_shared<Reference>(index, o, path, open, firstKey);
        if (provisional)
            references_.adopt(g.reference, *provisional);
    }
    groups_.push_back(std::move(g));
    if (o.silent)
        bySilentLength_[bucketOf(o.durationMs, rules_.silentToleranceMs)].push_back(index);
    else
        references_.add(groups_.back().reference);
    return &groups_.back();
}

} // namespace trm
