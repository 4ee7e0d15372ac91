// The layout of a cache entry: whatever a load learnt of a file reads back
// bit for bit, so that a remembered comparison decides as the live one did;
// a real entry stays small; damage reads as nothing.
#include "analysis.h"
#include "cache_format.h"
#include "matcher.h"
#include "signing.h"
#include "support.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>

namespace {

using trmtest::fixture;

// Comparing with == would take 0 and -0.0 for equal and would find a NaN unequal to itself; the
// bit patterns tell the first two apart and match the last.
std::uint64_t bitsOf(double v) { return std::bit_cast<std::uint64_t>(v); }

// Every field, doubles to the bit.
void expectSame(const trm::Remembered &a, const trm::Remembered &b)
{
    // ASSERT leaves the function on a mismatch, so below this line both sides have the part or
    // neither has, and testing one is enough before reading both.
    ASSERT_EQ(a.digest.has_value(), b.digest.has_value());
    if (a.digest) {
        EXPECT_EQ(*a.digest, *b.digest);
    }
    ASSERT_EQ(a.outline.has_value(), b.outline.has_value());
    if (a.outline) {
        const trm::Outline &x = *a.outline, &y = *b.outline;
        EXPECT_EQ(x.durationMs, y.durationMs);
        EXPECT_EQ(x.silent, y.silent);
        const double xs[] = {x.start, x.end, x.loudStart, x.loudEnd, x.headAt, x.tailAt};
        const double ys[] = {y.start, y.end, y.loudStart, y.loudEnd, y.headAt, y.tailAt};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(bitsOf(xs[i]), bitsOf(ys[i])) << "outline number " << i << ": " << xs[i];
        EXPECT_EQ(x.head.bits, y.head.bits);
        EXPECT_EQ(x.head.levels, y.head.levels);
        EXPECT_EQ(x.tail.bits, y.tail.bits);
        EXPECT_EQ(x.tail.levels, y.tail.levels);
    }
    ASSERT_EQ(a.search.has_value(), b.search.has_value());
    if (a.search) {
        for (const auto &[s, t] :
             {std::pair{&a.search->head, &b.search->head}, std::pair{&a.search->tail, &b.search->tail}}) {
            EXPECT_EQ(s->bits, t->bits);
            EXPECT_EQ(s->levels, t->levels);
            EXPECT_EQ(s->shape, t->shape);
            EXPECT_EQ(s->fine, t->fine);
        }
        EXPECT_EQ(bitsOf(a.search->headFrom), bitsOf(b.search->headFrom));
        EXPECT_EQ(bitsOf(a.search->tailFrom), bitsOf(b.search->tailFrom));
    }
    // The loop takes its length from the first list and indexes both, so the sizes have to agree
    // first.
    ASSERT_EQ(a.comparisons.size(), b.comparisons.size());
    for (std::size_t i = 0; i < a.comparisons.size(); ++i) {
        const trm::Remembered::Comparison &c = a.comparisons[i], &d = b.comparisons[i];
        EXPECT_EQ(c.first, d.first);
        const trm::DenseResult &r = c.result, &s = d.result;
        EXPECT_EQ(r.compared, s.compared);
        EXPECT_EQ(r.places, s.places);
        EXPECT_EQ(r.heard, s.heard);
        for (const auto &[x, y] : {std::pair{c.delta, d.delta}, std::pair{r.worst, s.worst}, std::pair{r.mean, s.mean},
                                   std::pair{r.shapes.gainDb, s.shapes.gainDb}})
            EXPECT_EQ(bitsOf(x), bitsOf(y)) << x;
        // Both arrays list the fields in the same order, so the index printed on a failure names
        // the field: 0 is added, 9 is bassLost.
        const long xs[] = {r.shapes.added,      r.shapes.heardTheirs, r.shapes.lost,      r.shapes.heardMine,
                           r.shapes.linesAdded, r.shapes.linesTheirs, r.shapes.linesLost, r.shapes.linesMine,
                           r.shapes.bassAdded,  r.shapes.bassLost};
        const long ys[] = {s.shapes.added,      s.shapes.heardTheirs, s.shapes.lost,      s.shapes.heardMine,
                           s.shapes.linesAdded, s.shapes.linesTheirs, s.shapes.linesLost, s.shapes.linesMine,
                           s.shapes.bassAdded,  s.shapes.bassLost};
        for (std::size_t k = 0; k < std::size(xs); ++k)
            EXPECT_EQ(xs[k], ys[k]) << k;
        EXPECT_EQ(r.shapes.prints, s.shapes.prints);
    }
}

trm::Remembered roundTrip(const trm::Remembered &r)
{
    const std::optional<trm::Remembered> back = trm::deserialise(trm::serialise(r));
    EXPECT_TRUE(back);
    // EXPECT does not stop the test, so a failed read returns an empty entry. The caller's
    // comparison then fails too, and no empty optional is read.
    return back ? *back : trm::Remembered{};
}

// What a load learns of `path`, signed after `before` in the same load.
trm::Remembered learnt(const std::string &path, const std::vector<std::string> &before)
{
    const trm::Format mp3{trm::openMpeg, trm::digestMpegStream, 0}, ogg{trm::openVorbis, trm::digestVorbisStream, 1};
    const auto formatOf = [&](const std::string &p) { return p.ends_with(".ogg") ? &ogg : &mp3; };
    trm::Matcher matcher;
    // The texts are dropped; these calls only open the groups that the file in question will be
    // compared with.
    for (const std::string &p : before)
        trm::signFile(matcher, nullptr, nullptr, p.c_str(), *formatOf(p));
    std::unique_ptr<trm::Analysis> a = trm::analyse(path.c_str(), *formatOf(path), false);
    trm::Remembered r;
    // Signing fills r as it goes. A file with no text is reported, but what was gathered is still
    // returned.
    EXPECT_FALSE(matcher.sign(*a, path.c_str(), &r).empty()) << path;
    return r;
}

TEST(CacheFormat, WhatARealLoadLearntReadsBackBitForBitInAFewBytesAWord)
{
    struct Case {
        const char *file;
        std::vector<std::string> before;
    };
    // Each file comes after at least one other, so that there is a group to compare it with; the
    // two checks below make sure that a search and a comparison really took place.
    const Case cases[] = {
        {"a_v6.mp3", {fixture("a.mp3"), fixture("a.ogg")}}, // compared with two groups
        {"c.ogg", {fixture("c.mp3")}},
        {"a_gain.ogg", {fixture("a.mp3"), fixture("b.mp3"), fixture("a_v6.mp3")}},
    };
    for (const Case &c : cases) {
        const trm::Remembered r = learnt(fixture(c.file), c.before);
        ASSERT_TRUE(r.search) << c.file;
        EXPECT_FALSE(r.comparisons.empty()) << c.file;
        expectSame(roundTrip(r), r);
        // Stored as they were read, the anchor stretches' words alone took
        // 34 bits each.
        const std::size_t words = r.search->head.bits.size() + r.search->tail.bits.size();
        // The size is that of the whole entry, outline and comparisons included. With 600 words it
        // must stay under 1800 bytes, where 34 bits for each word would come to 2550 for the words
        // alone.
        EXPECT_LT(trm::serialise(r).size() * 8, 24 * words) << c.file;
        // The outline's anchor prints are the stretches' middles, not kept
        // a second time.
        trm::Remembered moved = r;
        // One flipped bit is enough for the head print to differ from the middle of its stretch,
        // so it can no longer be left out. The entry must then grow by at least two prints, head
        // and tail, though only the head was changed.
        moved.outline->head.bits[0] ^= 1;
        EXPECT_GE(trm::serialise(moved).size(), trm::serialise(r).size() + sizeof(trm::AnchorPrint) * 2) << c.file;
        expectSame(roundTrip(moved), moved);
    }
}

TEST(CacheFormat, NumbersKeepEveryBitOfTheirDouble)
{
    // The values sit around the edges where a shorter form would lose something: the sign of zero,
    // fractions that are exact in binary (7/256) and ones that are not (0.1), whole numbers around
    // 2 to the 52nd, the largest float and the next double above it, numbers too small for a
    // normal float, the infinities and NaN.
    const double numbers[] = {0,
                              -0.0,
                              1,
                              -3,
                              -12.75,
                              0.1,
                              1.0 / 3,
                              7.0 / 256,
                              0x1p52 - 1,
                              0x1p52,
                              0x1p52 + 1,
                              -0x1p60,
                              1e300,
                              -1e-300,
                              std::numeric_limits<double>::denorm_min(),
                              FLT_MAX,
                              std::nextafter(static_cast<double>(FLT_MAX), 1e300),
                              FLT_MIN / 4,
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN()};
    for (const double v : numbers) {
        trm::Remembered r;
        trm::Outline &o = r.outline.emplace();
        o.start = o.end = o.loudStart = o.loudEnd = o.headAt = o.tailAt = v;
        // The first number needs more than 32 bits, as does the 1L << 40 below, so a field cut to
        // 32 bits would show.
        trm::Remembered::Comparison c{0x123456789abcdefULL, v, {}};
        c.result.worst = c.result.mean = c.result.shapes.gainDb = v;
        c.result.shapes.bassAdded = 7, c.result.shapes.bassLost = 1L << 40;
        // Two comparisons in a row: the second reads back only if reading the first stopped
        // exactly at its end.
        r.comparisons = {c, c};
        expectSame(roundTrip(r), r);
    }
}

TEST(CacheFormat, WordsAndLevelsOfAnyKindReadBack)
{
    std::mt19937 rng(11);
    // Each word is the one before with some bits flipped. A bit is set in the and of three random
    // draws one time in eight, so about 4 of 32 bits flip with a full mask, and about 2 with
    // 0x0f0f0f0f. Bits outside the mask keep their first value throughout. The fixed seed gives
    // the same words on every run.
    const auto words = [&](std::size_t n, std::uint32_t flipMask) {
        std::vector<std::uint32_t> v(n);
        std::uint32_t w = rng();
        for (std::uint32_t &x : v)
            x = (w ^= rng() & rng() & rng() & flipMask);
        return v;
    };
    using L = trm::Level;
    struct Case {
        const char *what;
        std::vector<std::uint32_t> bits;
        std::vector<L> levels;
        bool shaped;
    };
    const std::vector<Case> cases = {
        {"none", {}, {}, false},
        {"one word", {0x80000001u}, {L::Loud}, false},
        {"all bits flip every word", {0, ~0u, 0, ~0u, 0}, {L::Quiet, L::Faint, L::Loud, L::Faint, L::Quiet}, false},
        {"nothing flips", std::vector<std::uint32_t>(300, 0), std::vector<L>(300, L::Quiet), false},
        {"only the top bit flips", {0x80000000u, 0, 0x80000000u}, {L::Loud, L::Loud, L::Loud}, false},
        {"like music", words(247, ~0u), std::vector<L>(247, L::Loud), false},
        {"with shapes", words(40, 0x0f0f0f0fu), std::vector<L>(40, L::Faint), true},
    };
    for (const Case &c : cases) {
        trm::Remembered r;
        r.outline.emplace().head.bits[0] = 5;
        trm::AnchorSearch &s = r.search.emplace();
        s.head.bits = c.bits;
        s.head.levels = c.levels;
        s.tail.bits = words(359, 0xffff0000u);
        // Levels come in runs of 50: words 0 to 49 have the first, 50 to 99 the second, 100 to 149
        // the third, and 150 starts over. The last run is cut off after 9 words, at 358.
        for (std::size_t i = 0; i < s.tail.bits.size(); ++i)
            s.tail.levels.push_back(static_cast<L>(i / 50 % 3));
        if (c.shaped) {
            // The sizes go by the word, 60 values of shape and 406 of fine. The 40 words of this
            // case make 2400 and 16240.
            s.head.shape.assign(c.bits.size() * 60, 7);
            s.head.fine.assign(c.bits.size() * 406, 9);
        }
        expectSame(roundTrip(r), r);
        // The same with the outline's anchors taken from the stretches'
        // middles, as a search takes them.
        if (c.bits.size() >= 31 && c.bits.size() % 2 == 1) {
            r.outline->head = trm::printAt<trm::outline::kAnchorWords>(s.head, (s.head.size() - 31) / 2);
            r.outline->tail = trm::printAt<trm::outline::kAnchorWords>(s.tail, (s.tail.size() - 31) / 2);
            expectSame(roundTrip(r), r);
        }
    }
}

TEST(CacheFormat, DamageReadsAsNothingOrAsSomethingThatHolds)
{
    trm::Remembered r = learnt(fixture("a_v6.mp3"), {fixture("a.mp3")});
    const std::string bytes = trm::serialise(r);
    for (std::size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(trm::deserialise(bytes.substr(0, n))) << n;
    // A zero byte is tried apart from the "x", as it could most easily pass for padding.
    EXPECT_FALSE(trm::deserialise(bytes + std::string(1, '\0')));
    EXPECT_FALSE(trm::deserialise(bytes + "x"));
    // Flipped bits either fail or give an entry that is whole in itself.
    for (std::size_t at = 0; at < bytes.size(); ++at)
        for (const int mask : {0x01, 0x80, 0xff}) {
            std::string damaged = bytes;
            damaged[at] = static_cast<char>(damaged[at] ^ mask);
            // An entry that is still accepted need not equal the first one. It has to survive
            // being written and read once more, which it would not if, say, its parts no longer
            // agreed in length.
            if (const std::optional<trm::Remembered> back = trm::deserialise(damaged))
                expectSame(roundTrip(*back), *back);
        }
}

} // namespace
