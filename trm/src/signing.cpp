#include "signing.h"

#include <algorithm>

namespace trm {
namespace {

// Outcomes of comparisons kept per file, the latest first.
constexpr std::size_t kMaxRemembered = 16;

// Keeps what a call that read the file learnt, with the outcomes of
// comparisons remembered before that it did not repeat.
void remember(Cache &cache, const char *path, const Analysis &a, Remembered learned,
              const std::optional<Remembered> &before)
{
    if (!a.id || (!learned.digest && !learned.outline))
        return;
    if (before)
        for (const Remembered::Comparison &c : before->comparisons)
            if (std::none_of(learned.comparisons.begin(), learned.comparisons.end(),
                             [&](const auto &n) { return n.first == c.first && n.delta == c.delta; }))
                learned.comparisons.push_back(c);
    if (learned.comparisons.size() > kMaxRemembered)
        learned.comparisons.resize(kMaxRemembered);
    cache.store(path, *a.id, a.format->code, learned);
}

} // namespace

std::string signFile(Matcher &matcher, Cache *cache, std::unique_ptr<Analysis> a, const char *path,
                     const Format &format)
{
    if (!a)
        a = analyse(path, format, false, cache);
    // A copy held ahead keeps no source, only its digest.
    if (!a->source && !a->remembered && !a->digest)
        return {};
    const std::optional<Remembered> before = a->remembered;
    Remembered learned;
    std::string text = matcher.sign(*a, path, cache ? &learned : nullptr);
    // A file settled by what was remembered taught nothing new.
    if (!text.empty() && cache && !a->remembered)
        remember(*cache, path, *a, std::move(learned), before);
    return text;
}

} // namespace trm
