#include "matcher.h"

#include <cstdlib>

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

} // namespace

std::int32_t Matcher::bucketOf(std::int64_t durationMs) const
{
    return static_cast<std::int32_t>(durationMs / rules_.durationToleranceMs);
}

const Matcher::Group *Matcher::findGroup(const Probe &probe) const
{
    const Group *best = nullptr;
    std::uint32_t bestIndex = 0;
    double bestRate = 0;
    const std::int32_t bucket = bucketOf(probe.durationMs);
    for (std::int32_t b = bucket - 1; b <= bucket + 1; ++b) {
        const auto it = byDuration_.find(b);
        if (it == byDuration_.end())
            continue;
        for (const std::uint32_t index : it->second) {
            const Group &group = groups_[index];
            if (std::llabs(group.print.durationMs - probe.durationMs) > rules_.durationToleranceMs)
                continue;
            const double rate = bitErrorRate(group.print, probe);
            if (rate > rules_.maxBitErrorRate)
                continue;
            // Ties go to the older group, so the outcome does not depend on
            // how the index happens to be laid out.
            if (!best || rate < bestRate || (rate == bestRate && index < bestIndex)) {
                best = &group;
                bestIndex = index;
                bestRate = rate;
            }
        }
    }
    return best;
}

Matcher::Key Matcher::freshKey(const KeptPrint &print)
{
    for (std::uint64_t salt = 0;; ++salt) {
        Key key{0x6a09e667f3bcc908ULL ^ salt, 0xbb67ae8584caa73bULL + salt};
        key.hi = mix(key.hi, static_cast<std::uint64_t>(print.durationMs));
        key.lo = mix(key.lo, static_cast<std::uint64_t>(print.durationMs));
        for (std::size_t i = 0; i < print.words.size(); ++i) {
            // Words of silence are noise; only their silence counts.
            const std::uint64_t w = print.silent[i] ? 0x100000000ULL : print.words[i];
            key.hi = mix(key.hi, w);
            key.lo = mix(key.lo, ~w);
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

std::string Matcher::sign(const Probe &probe)
{
    if (const Group *group = findGroup(probe))
        return text(group->key);
    KeptPrint print = keep(probe);
    const Key key = freshKey(print);
    groups_.push_back({print, key});
    byDuration_[bucketOf(probe.durationMs)].push_back(static_cast<std::uint32_t>(groups_.size() - 1));
    return text(key);
}

} // namespace trm
