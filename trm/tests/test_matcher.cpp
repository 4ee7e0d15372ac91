#include "matcher.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {

trm::Probe randomProbe(std::mt19937 &rng, std::int64_t durationMs)
{
    trm::Probe p;
    p.durationMs = durationMs;
    for (auto &w : p.words)
        w = static_cast<std::uint32_t>(rng());
    return p;
}

// The probe with about `share` of its bits flipped, as a lossy re-encode would.
trm::Probe damaged(const trm::Probe &p, double share, std::mt19937 &rng)
{
    std::bernoulli_distribution flip(share);
    trm::Probe q = p;
    for (auto &w : q.words)
        for (int b = 0; b < 32; ++b)
            if (flip(rng))
                w ^= 1u << b;
    return q;
}

bool isHexText(const std::string &s)
{
    return s.size() == 32 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST(Matcher, GroupsNearCopiesAndSeparatesTheRest)
{
    std::mt19937 rng(11);
    trm::Matcher m;
    const trm::Probe song = randomProbe(rng, 200000);
    const std::string text = m.sign(song);
    EXPECT_TRUE(isHexText(text)) << text;

    struct Case {
        const char *what;
        trm::Probe probe;
        bool joins;
    };
    trm::Probe shorter = song, longer = song;
    shorter.durationMs -= 30000;
    longer.durationMs += 800; // within the tolerance of header-less encodes
    const Case cases[] = {
        {"identical", song, true},
        {"re-encoded", damaged(song, 0.15, rng), true},
        {"slightly longer", longer, true},
        {"cut 30 s shorter", shorter, false},
        {"unrelated, same length", randomProbe(rng, 200000), false},
        {"heavily damaged", damaged(song, 0.4, rng), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(m.sign(c.probe) == text, c.joins) << c.what;
}

TEST(Matcher, ComparesWithAGroupsFirstMemberOnly)
{
    // b is close to a, c is close to b but far from a: c must not be pulled
    // into a's group through b.
    std::mt19937 rng(5);
    trm::Matcher m(trm::MatchRules{1000, 0.25});
    const trm::Probe a = randomProbe(rng, 100000);
    const trm::Probe b = damaged(a, 0.2, rng);
    const trm::Probe c = damaged(b, 0.2, rng);
    ASSERT_GT(trm::bitErrorRate(trm::keep(a), c), 0.25);
    const std::string ta = m.sign(a);
    EXPECT_EQ(m.sign(b), ta);
    EXPECT_NE(m.sign(c), ta);
    EXPECT_EQ(m.groupCount(), 2u);
}

TEST(Matcher, GivesTheSameTextsForTheSameSequence)
{
    std::mt19937 rng(3);
    std::vector<trm::Probe> probes;
    for (int i = 0; i < 20; ++i)
        probes.push_back(randomProbe(rng, 1000 + 300 * (i % 7)));
    for (int i = 0; i < 20; ++i)
        probes.push_back(damaged(probes[i], 0.1, rng));
    trm::Matcher first, second;
    for (const trm::Probe &p : probes)
        EXPECT_EQ(first.sign(p), second.sign(p));
    EXPECT_EQ(first.groupCount(), 20u);
}

TEST(Matcher, NeverHandsOneTextToTwoGroups)
{
    // Silent tracks that differ only in length are the likeliest clash: their
    // words are all equal.
    trm::Matcher m;
    std::set<std::string> texts;
    for (int i = 0; i < 300; ++i) {
        trm::Probe silent;
        silent.durationMs = 3000 + 1500 * i;
        EXPECT_TRUE(texts.insert(m.sign(silent)).second) << i;
    }
}

} // namespace
