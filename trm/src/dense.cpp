#include "dense.h"

#include "stretches_ahead.h"

#include <algorithm>
#include <cmath>

namespace trm {
namespace {

constexpr long kSpan = fp::samplesFor(DensePrint::kSpanWords);
static_assert(dense::kSpacingSeconds * fp::kRate + kSpan <= dense::kReplacedSeconds * fp::kRate);

// How far apart two shapes may lie before a place counts as one side's own:
// 3 bands (about 3 semitones) and one word to either side, 8 dB above all
// of that. Only places within kHeardDb of the loudest of their print count.
constexpr int kNearBands = 3;
constexpr int kNearWords = 1;
constexpr int kOwnDb = 8;
constexpr int kHeardDb = 40;
// The gain between the two prints is read where both are this loud.
constexpr int kGainDb = 30;
constexpr int kMinShapeWords = 4;
// A bass place is a file's own when it lies within kBassHeardDb of the
// print's loudest place and rises kOwnBassDb above everything the other
// file has near it: a codec's noise in the bass stays further down, or
// closer to the other file's.
constexpr int kBassHeardDb = 20;
constexpr int kOwnBassDb = 18;

// A line: a peak of the print's steady spectrum (each bin's median over its
// words) that stands kLineProminenceDb above the mean of the bins 4-8 away
// on either side, has a peak within a bin of it in at least kLineWords of
// the words, and lies within kLineHeardDb of the print's loudest steady
// level. It is the file's own when it rises more than kOwnLineDb above
// the loudest the other file has within kNearLineBins of it in any word.
constexpr int kLineProminenceDb = 16;
constexpr int kLineWords = dense::kWords;
constexpr int kLineHeardDb = 20;
constexpr int kOwnLineDb = 6;
constexpr int kNearLineBins = 2;
constexpr int kRingFrom = 4, kRingTo = 8;
static_assert(kRingTo <= fine::kPad && kNearLineBins <= fine::kPad);

using FineRows = std::array<const std::uint8_t *, dense::kWords>;

FineRows fineRows(const Stretch &s, int first)
{
    FineRows rows;
    for (int i = 0; i < dense::kWords; ++i)
        rows[i] = s.fine.data() + static_cast<std::ptrdiff_t>(first + i * fp::kStride) * fine::kBins;
    return rows;
}

// Per band bin, the loudest level within kNearLineBins of it in any word.
std::array<std::uint8_t, fine::kBandBins> nearOf(const FineRows &rows)
{
    std::array<std::uint8_t, fine::kBins> loudest{};
    for (const std::uint8_t *row : rows)
        for (int b = 0; b < fine::kBins; ++b)
            loudest[b] = std::max(loudest[b], row[b]);
    std::array<std::uint8_t, fine::kBandBins> near{};
    for (int b = 0; b < fine::kBandBins; ++b)
        near[b] = *std::max_element(loudest.begin() + fine::kPad + b - kNearLineBins,
                                    loudest.begin() + fine::kPad + b + kNearLineBins + 1);
    return near;
}

std::vector<SteadyLine> linesOf(const FineRows &rows)
{
    std::array<std::uint8_t, fine::kBins> steady{};
    for (int b = 0; b < fine::kBins; ++b) {
        std::array<std::uint8_t, dense::kWords> v;
        for (int i = 0; i < dense::kWords; ++i)
            v[i] = rows[i][b];
        // The median of an even count: the mean of the middle two.
        std::sort(v.begin(), v.end());
        steady[b] = static_cast<std::uint8_t>((v[dense::kWords / 2 - 1] + v[dense::kWords / 2] + 1) / 2);
    }
    const int top = *std::max_element(steady.begin() + fine::kPad, steady.end() - fine::kPad);
    auto peakIn = [](const std::uint8_t *row, int b) { return row[b] > row[b - 1] && row[b] >= row[b + 1]; };
    std::vector<SteadyLine> lines;
    for (int b = fine::kPad; b < fine::kBins - fine::kPad; ++b) {
        const int level = steady[b];
        if (level < top - kLineHeardDb || !peakIn(steady.data(), b))
            continue;
        int ring = 0;
        for (int d = kRingFrom; d <= kRingTo; ++d)
            ring += steady[b - d] + steady[b + d];
        if (level * 2 * (kRingTo - kRingFrom + 1) < ring + kLineProminenceDb * 2 * (kRingTo - kRingFrom + 1))
            continue;
        int words = 0;
        for (const std::uint8_t *row : rows)
            words += peakIn(row, b - 1) || peakIn(row, b) || peakIn(row, b + 1);
        if (words >= kLineWords)
            lines.push_back({static_cast<std::uint16_t>(b - fine::kPad), static_cast<std::uint8_t>(level)});
    }
    return lines;
}

// Lines of one file that rise above everything of the other near them,
// `gain` being how much louder the first of them is overall.
void countOwnLines(const std::vector<SteadyLine> &lines, const std::array<std::uint8_t, fine::kBandBins> &near,
                   int gain, long &own, long &heard)
{
    for (const SteadyLine &l : lines) {
        ++heard;
        own += l.db - gain > near[l.bin] + kOwnLineDb;
    }
}

DenseShape shapeAt(const Stretch &s, int first)
{
    DenseShape out;
    for (int i = 0; i < dense::kWords; ++i)
        std::copy_n(s.shape.begin() + static_cast<std::ptrdiff_t>(first + i * fp::kStride) * shape::kBands,
                    shape::kBands, out.db.begin() + i * shape::kBands);
    const FineRows rows = fineRows(s, first);
    out.near = nearOf(rows);
    out.lines = linesOf(rows);
    out.lines.shrink_to_fit();
    return out;
}

using Used = std::array<bool, dense::kWords>;

// The loudest place of `a` in bands [from, to) of the words used.
int loudest(const DenseShape &a, const Used &used, int from = shape::kBassBands, int to = shape::kBands)
{
    int top = 0;
    for (int i = 0; i < dense::kWords; ++i)
        if (used[i])
            top = std::max<int>(
                top, *std::max_element(a.db.begin() + i * shape::kBands + from, a.db.begin() + i * shape::kBands + to));
    return top;
}

// The loudest `b` has within a word and kNearBands of place (i, k), among
// bands [from, shape::kBands).
int loudestNear(const DenseShape &b, int i, int k, int from)
{
    int near = 0;
    for (int j = std::max(0, i - kNearWords); j <= std::min(dense::kWords - 1, i + kNearWords); ++j)
        for (int m = std::max(from, k - kNearBands); m <= std::min(shape::kBands - 1, k + kNearBands); ++m)
            near = std::max<int>(near, b.db[j * shape::kBands + m]);
    return near;
}

// Counts the places of `a` in the music bands that rise more than kOwnDb
// above everything of `b` near them, `gain` being how much louder `a` is
// overall and `top` its loudest place there.
void countOwn(const DenseShape &a, const DenseShape &b, const Used &used, int top, int gain, long &own, long &heard)
{
    for (int i = 0; i < dense::kWords; ++i) {
        if (!used[i])
            continue;
        for (int k = shape::kBassBands; k < shape::kBands; ++k) {
            const int level = a.db[i * shape::kBands + k];
            if (level < top - kHeardDb)
                continue;
            ++heard;
            own += level - gain > loudestNear(b, i, k, shape::kBassBands) + kOwnDb;
        }
    }
}

// The same in the bass bands, held to the loudest place of all bands.
long ownBass(const DenseShape &a, const DenseShape &b, const Used &used, int gain)
{
    const int top = loudest(a, used, 0);
    long own = 0;
    for (int i = 0; i < dense::kWords; ++i) {
        if (!used[i])
            continue;
        for (int k = 0; k < shape::kBassBands; ++k) {
            const int level = a.db[i * shape::kBands + k];
            own += level >= top - kBassHeardDb && level - gain > loudestNear(b, i, k, 0) + kOwnBassDb;
        }
    }
    return own;
}

} // namespace

void compareShapes(const DenseShape &mine, const DensePrint &print, const Stretch &theirs, int first, ShapeCount &count)
{
    const DenseShape other = shapeAt(theirs, first);
    Used used{};
    int words = 0;
    for (int i = 0; i < dense::kWords; ++i) {
        used[i] = print.levels[i] != Level::Quiet && theirs.levels[first + i * fp::kStride] != Level::Quiet;
        words += used[i];
    }
    if (words < kMinShapeWords)
        return;
    const int topMine = loudest(mine, used), topOther = loudest(other, used);
    std::array<int, dense::kWords * shape::kBands> diffs;
    std::size_t n = 0;
    for (int i = 0; i < dense::kWords; ++i)
        if (used[i])
            for (int k = shape::kBassBands; k < shape::kBands; ++k) {
                const int m = mine.db[i * shape::kBands + k], o = other.db[i * shape::kBands + k];
                if (m > topMine - kGainDb && o > topOther - kGainDb)
                    diffs[n++] = o - m;
            }
    if (n == 0)
        return;
    const auto middle = diffs.begin() + static_cast<std::ptrdiff_t>(n / 2);
    std::nth_element(diffs.begin(), middle, diffs.begin() + static_cast<std::ptrdiff_t>(n));
    count.gainDb += *middle;
    ++count.prints;
    countOwn(other, mine, used, topOther, *middle, count.added, count.heardTheirs);
    countOwn(mine, other, used, topMine, -*middle, count.lost, count.heardMine);
    count.bassAdded += ownBass(other, mine, used, *middle);
    count.bassLost += ownBass(mine, other, used, -*middle);
    countOwnLines(other.lines, mine.near, *middle, count.linesAdded, count.linesTheirs);
    countOwnLines(mine.lines, other.near, -*middle, count.linesLost, count.linesMine);
}

std::vector<double> densePlaces(const Outline &o)
{
    const double last = o.end - kSpan;
    if (last <= o.start)
        return {o.start};
    const auto gaps = 2 * static_cast<int>(std::ceil((last - o.start) / (dense::kSpacingSeconds * fp::kRate)));
    std::vector<double> places;
    for (int k = 0; k <= gaps; ++k)
        places.push_back(o.start + (last - o.start) * k / gaps);
    return places;
}

std::size_t comparedCount(const Outline &o) { return (densePlaces(o).size() + 1) / 2; }

bool takeDense(StretchReader &reader, const Outline &o, DenseFile &file,
               const std::function<void(std::size_t i)> &arrived, std::size_t first, std::size_t step)
{
    Stretch s;
    const std::vector<double> places = densePlaces(o);
    for (std::size_t i = first; 2 * i < places.size() && i < file.prints.size(); i += step) {
        if (!reader.read(places[2 * i], DensePrint::kSpanWords, s, true))
            return false;
        file.prints[i] = printAt<dense::kWords>(s, 0);
        file.shapes[i] = shapeAt(s, 0);
        arrived(i);
    }
    return true;
}

SharedSpan sharedSpan(const Outline &mine, const Outline &first, double delta)
{
    return {std::max(first.start, mine.start - delta), std::min(first.end, mine.end - delta)};
}

bool SharedSpan::holds(double place) const { return place >= lo && place + kSpan <= hi; }

std::size_t bytesOf(const DenseFile &file)
{
    std::size_t bytes = file.prints.capacity() * sizeof(DensePrint) + file.shapes.capacity() * sizeof(DenseShape);
    for (const DenseShape &shape : file.shapes)
        bytes += shape.lines.capacity() * sizeof(SteadyLine);
    return bytes;
}

std::optional<DensePrint> takeDensePrint(StretchReader &reader, const Outline &o, std::size_t k)
{
    const std::vector<double> places = densePlaces(o);
    Stretch s;
    if (k >= places.size() || !reader.read(places[k], DensePrint::kSpanWords, s))
        return std::nullopt;
    return printAt<dense::kWords>(s, 0);
}

namespace {

// What one place's print came to.
struct PrintRate {
    enum class State : std::uint8_t {
        NotCompared, // outside the audio both files have
        NoEvidence,  // quiet in both, or a half-way print unreadable now: no let-off on its word
        Rated,
    } state;
    double rate = 0;    // share of differing bits, when Rated
    bool faint = false; // when Rated: neither file loud under the print
};

// The first file's prints, compared places and half-way ones, against the
// new file's audio; each place is read at most once, when first asked for.
class DenseComparison {
public:
    DenseComparison(StretchReader &reader, const Outline &mine, const Outline &first, const DenseFile &file,
                    const PrintArrival &arrival, const HalfwayPrint &halfway, double delta, const PrintLimits &limits,
                    StretchesAhead *ahead)
        : reader_(reader), file_(file), arrival_(arrival), halfway_(halfway), delta_(delta), limits_(limits),
          ahead_(ahead), span_(sharedSpan(mine, first, delta)), places_(densePlaces(first)),
          count_(file.prints.empty() ? 0 : std::min(places_.size(), 2 * file.prints.size() - 1)), rates_(count_),
          shapes_(count_ / 2 + 1)
    {
    }

    std::optional<DenseResult> run()
    {
        if (!compareAll())
            return std::nullopt;
        // The mean is over the regular prints; those read below only guard
        // the edges.
        r_.mean = r_.compared ? sum_ / r_.compared : 0;
        if (!guardEdges())
            return std::nullopt;
        for (std::size_t k = 0; k < count_; k += 2)
            if (k != letOffAt_)
                r_.shapes += shapes_[k / 2];
        return r_;
    }

private:
    bool inShared(std::size_t k) const { return k < count_ && span_.holds(places_[k]); }

    // The print at place k; nullopt when the stream fails.
    std::optional<PrintRate> rateOf(std::size_t k)
    {
        if (rates_[k])
            return rates_[k];
        rates_[k] = PrintRate{PrintRate::State::NotCompared};
        if (!inShared(k))
            return rates_[k];
        const bool compared = k % 2 == 0;
        if (compared && !arrival_(k / 2))
            return std::nullopt;
        std::optional<DensePrint> between;
        if (!compared && !(between = halfway_(k)))
            return rates_[k] = PrintRate{PrintRate::State::NoEvidence};
        const DensePrint &print = compared ? file_.prints[k / 2] : *between;
        if (!(compared && ahead_ && ahead_->take(k, s_)) &&
            !reader_.read(searchedFrom(places_[k], delta_), dense::kSearchedWords, s_, compared))
            return std::nullopt;
        const Fit fit = bestFit(print, s_, dense::kMinWords);
        if (fit.first < 0)
            return rates_[k] = PrintRate{PrintRate::State::NoEvidence};
        bool loud = false;
        for (int i = 0; i < dense::kWords; ++i)
            loud = loud || print.levels[i] == Level::Loud || s_.levels[fit.first + i * fp::kStride] == Level::Loud;
        if (compared && k / 2 < file_.shapes.size())
            compareShapes(file_.shapes[k / 2], print, s_, fit.first, shapes_[k / 2]);
        ++r_.compared;
        sum_ += fit.agreement.rate();
        return rates_[k] = PrintRate{PrintRate::State::Rated, fit.agreement.rate(), !loud};
    }

    // Whether every neighbour inside the shared audio agrees to `upTo`, at
    // least one with evidence; or, when `strict` is false, whether none of
    // them has evidence against. Nullopt when the stream fails.
    std::optional<bool> neighboursAgree(std::size_t k, double upTo, bool strict)
    {
        bool agreed = false;
        for (const std::size_t n : {k - 1, k + 1}) {
            if (n >= count_) // also k - 1 for k == 0
                continue;
            const std::optional<PrintRate> other = rateOf(n);
            if (!other)
                return std::nullopt;
            if (other->state == PrintRate::State::NotCompared ||
                (!strict && other->state == PrintRate::State::NoEvidence))
                continue;
            if (other->state == PrintRate::State::NoEvidence || other->rate > upTo)
                return false;
            agreed = true;
        }
        return agreed || !strict;
    }

    // The compared prints in order, up to the first that fails; false when
    // the stream fails.
    bool compareAll()
    {
        for (std::size_t k = 0; k < count_; k += 2) {
            const std::optional<PrintRate> p = rateOf(k);
            if (!p)
                return false;
            if (p->state == PrintRate::State::NotCompared)
                continue;
            ++r_.places;
            if (p->state == PrintRate::State::NoEvidence)
                continue;
            ++r_.heard;
            const double rate = p->rate;
            // At an end, other audio long enough to matter also covers the
            // compared print beyond the half-way one, which must agree
            // anyway; so there the half-way neighbour of a faint print need
            // only agree.
            const bool faintEdge = p->faint && (k < 2 || !inShared(k - 2) || !inShared(k + 2));
            const double lone = faintEdge ? limits_.faintEdge : limits_.lone;
            if (rate > limits_.agree && letOffAt_ == count_ && rate <= lone) {
                const std::optional<bool> agree = neighboursAgree(k, faintEdge ? limits_.agree : limits_.sure, true);
                if (!agree)
                    return false;
                if (*agree) {
                    letOffAt_ = k;
                    continue;
                }
            } else if (rate > limits_.sure && rate <= limits_.agree) {
                // Other audio scores this well now and then, a copy far more
                // often; other audio long enough to matter also covers a
                // neighbour, which then gives it away.
                const std::optional<bool> agree = neighboursAgree(k, limits_.contradict, false);
                if (!agree)
                    return false;
                if (!*agree) {
                    r_.worst = kGivenAway;
                    return true;
                }
            }
            r_.worst = std::max(r_.worst, rate);
            if (rate > limits_.agree)
                return true;
        }
        return true;
    }

    // The compared prints follow the first file's span, so where the shared
    // audio ends short of it, or its last prints there are too quiet to
    // tell, up to a spacing of audio goes unseen; the half-way print there
    // halves that. Where that audio is too short to hold a whole replaced
    // stretch, the print guards less than the compared one beside it, and a
    // faint one is let off as a faint compared print at an end would be.
    // False when the stream fails.
    bool guardEdges()
    {
        std::size_t firstIn = count_, lastIn = 0;
        for (std::size_t k = 0; k < count_; k += 2)
            if (rates_[k] && rates_[k]->state == PrintRate::State::Rated) {
                firstIn = std::min(firstIn, k);
                lastIn = std::max(lastIn, k);
            }
        if (!(r_.worst <= limits_.agree && firstIn < count_))
            return true;
        const double replaced = dense::kReplacedSeconds * fp::kRate;
        for (const auto &[k, unseen] : {std::pair{firstIn - 1, places_[firstIn] + kSpan - span_.lo},
                                        std::pair{lastIn + 1, span_.hi - places_[lastIn]}}) {
            if (k >= count_) // also firstIn - 1 for firstIn == 0
                continue;
            const std::optional<PrintRate> p = rateOf(k);
            if (!p)
                return false;
            if (p->state == PrintRate::State::Rated && !(p->faint && unseen < replaced && p->rate <= limits_.faintEdge))
                r_.worst = std::max(r_.worst, p->rate);
        }
        return true;
    }

    static constexpr double kGivenAway = 1; // worse than any share: a neighbour spoke against it

    StretchReader &reader_;
    const DenseFile &file_;
    const PrintArrival &arrival_;
    const HalfwayPrint &halfway_;
    const double delta_;
    const PrintLimits &limits_;
    StretchesAhead *ahead_;
    const SharedSpan span_;
    const std::vector<double> places_;
    const std::size_t count_;
    std::vector<std::optional<PrintRate>> rates_; // per place; empty until asked for
    std::vector<ShapeCount> shapes_;              // per compared print
    // The compared print let off for its bits, which is blurred for its
    // shape too; count_ while none is.
    std::size_t letOffAt_ = count_;
    DenseResult r_;
    double sum_ = 0;
    Stretch s_;
};

} // namespace

std::optional<DenseResult> compareDense(StretchReader &reader, const Outline &mine, const Outline &first,
                                        const DenseFile &file, const PrintArrival &arrival, const HalfwayPrint &halfway,
                                        double delta, const PrintLimits &limits, StretchesAhead *ahead)
{
    return DenseComparison(reader, mine, first, file, arrival, halfway, delta, limits, ahead).run();
}

} // namespace trm
