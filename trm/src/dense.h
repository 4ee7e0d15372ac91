// The close look at a candidate: short prints every few seconds over the whole
// audible span of a group's first file, each sought in the new file at the
// offset the anchors found. A stretch of other audio long enough to matter
// covers at least one of them; a copy at another tempo drifts off them.
#pragma once

#include "outline.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace trm {

class StretchesAhead;

namespace dense {
constexpr int kWords = 8;
// Other audio this long, anywhere, must cover a whole compared print.
constexpr double kReplacedSeconds = 5;
// A candidate is compared on prints at most this far apart, so that any
// kReplacedSeconds stretch holds a whole one. The group's first file also
// keeps the prints half-way between them, so that such a stretch holds a
// whole neighbour too.
constexpr double kSpacingSeconds = 4;
// Hops a print may sit off the anchors' offset (their rounding, encoders).
constexpr int kJitterHops = 2;
// Fewer words with evidence than this: a print says nothing either way.
constexpr int kMinWords = 3;
// The new file's words searched for a print: its span and the jitter.
constexpr int kSearchedWords = Print<kWords>::kSpanWords + 2 * kJitterHops;
} // namespace dense

using DensePrint = Print<dense::kWords>;

// The audio both files have, on the first file's timeline, for a new file
// whose audio lies `delta` samples later.
struct SharedSpan {
    double lo, hi;
    // Whether the print at `place` lies wholly inside.
    bool holds(double place) const;
};
SharedSpan sharedSpan(const Outline &mine, const Outline &first, double delta);
// Where the new file's words searched for the first file's print at `place`
// start.
inline double searchedFrom(double place, double delta) { return place + delta - dense::kJitterHops * fp::kHop; }

// A line of a print: a fine bin whose level holds above its neighbours
// over the print, and that level in whole dB.
struct SteadyLine {
    std::uint16_t bin; // of the band, from fine::kLowBin
    std::uint8_t db;
};

// The spectral shape under a compared print, one row of band levels per word;
// and at fine resolution the print's lines and, per bin, the loudest level
// near it over the print, against which another file's lines are held.
struct DenseShape {
    std::array<std::uint8_t, dense::kWords * shape::kBands> db{};
    std::array<std::uint8_t, fine::kBandBins> near{};
    std::vector<SteadyLine> lines;
};

// What a group keeps of its first file: the compared prints (the even
// places) and the shape under each. The half-way prints are read again only
// when a blurred print asks for its neighbours, which copies rarely do.
struct DenseFile {
    std::vector<DensePrint> prints;
    std::vector<DenseShape> shapes;
};

// The heap a file's compared prints hold.
std::size_t bytesOf(const DenseFile &file);

// The first file's print at odd place `k`; empty when it cannot be read.
using HalfwayPrint = std::function<std::optional<DensePrint>(std::size_t k)>;

// Places where one file's shape rises well above everything the other has
// near it in time and pitch, once their gain is evened out, among the places
// loud enough to count. A codec takes away and smears; another recording
// mixed in adds where it is louder than the music around it.
// The same for lines: a line of one file whose level rises above everything
// the other has within two fine bins anywhere under the print.
struct ShapeCount {
    long added = 0, heardTheirs = 0;      // the new file's own places, of its places
    long lost = 0, heardMine = 0;         // the first file's own places, of its places
    long linesAdded = 0, linesTheirs = 0; // the new file's own lines, of its lines
    long linesLost = 0, linesMine = 0;    // the first file's own lines, of its lines
    long bassAdded = 0, bassLost = 0;     // the new file's and the first file's own bass places
    double gainDb = 0;                    // summed over the prints: how much louder the new file is
    int prints = 0;
    ShapeCount &operator+=(const ShapeCount &o)
    {
        added += o.added, heardTheirs += o.heardTheirs, lost += o.lost, heardMine += o.heardMine;
        linesAdded += o.linesAdded, linesTheirs += o.linesTheirs, linesLost += o.linesLost, linesMine += o.linesMine;
        bassAdded += o.bassAdded, bassLost += o.bassLost;
        gainDb += o.gainDb, prints += o.prints;
        return *this;
    }
    // Whether either file has at least `count` own bass places, more than
    // `perPrint` for each print compared.
    bool hasOwnBass(long count, double perPrint) const
    {
        const long most = std::max(bassAdded, bassLost);
        return most >= count && static_cast<double>(most) > perPrint * prints;
    }
    double gain() const { return prints ? gainDb / prints : 0; }
    double share() const { return std::max(ratio(added, heardTheirs), ratio(lost, heardMine)); }
    // Whether either file has at least `count` own lines, more than `share`
    // of its lines.
    bool hasOwnLines(long count, double share) const
    {
        return (linesAdded >= count && ratio(linesAdded, linesTheirs) > share) ||
               (linesLost >= count && ratio(linesLost, linesMine) > share);
    }

private:
    static double ratio(long own, long of) { return of ? static_cast<double>(own) / static_cast<double>(of) : 0; }
};

// Adds the shape under the first file's print to `count` against the new
// file's stretch from word `first` on; prints mostly quiet add nothing.
void compareShapes(const DenseShape &mine, const DensePrint &print, const Stretch &theirs, int first,
                   ShapeCount &count);

// Where a file's dense prints lie, in samples at fp::kRate: an odd count,
// the even ones at most kSpacingSeconds apart and the odd ones half-way.
std::vector<double> densePlaces(const Outline &outline);

// How many compared prints a file has.
std::size_t comparedCount(const Outline &outline);
// Reads compared prints `first`, `first + step`, ... of a file into `file`,
// whose vectors hold comparedCount() of them already, in order; `arrived(i)`
// is told once print i and its shape are in. False when a read fails;
// whether the reader still is trustworthy() is the caller's to ask.
bool takeDense(StretchReader &reader, const Outline &outline, DenseFile &file,
               const std::function<void(std::size_t i)> &arrived, std::size_t first = 0, std::size_t step = 1);
// Whether the first file's compared print `i` (and its shape) can be used,
// once it is there: another thread may still be reading them. False when it
// never will be.
using PrintArrival = std::function<bool(std::size_t i)>;
// The print at place `k` of a file, shape-less.
std::optional<DensePrint> takeDensePrint(StretchReader &reader, const Outline &outline, std::size_t k);

struct DenseResult {
    int compared = 0; // prints that carried evidence
    // Of the compared places inside the audio both files have: how many,
    // and how many of them carried evidence. Near the noise floor most
    // prints carry none, and what agrees there is no sign of a copy.
    int places = 0, heard = 0;
    // Highest share of differing bits that counts: one print a little worse
    // than the limit is let off when its neighbours agree. A codec smears
    // single prints; other audio spans two.
    double worst = 0;
    double mean = 0;   // over all compared prints
    ShapeCount shapes; // over the compared prints
};

// How far a print's share of differing bits may go.
struct PrintLimits {
    double agree; // a print agrees up to here
    double lone;  // one print up to here is let off when its half-way
                  // neighbours agree up to `sure`
    double sure;  // past here a print only just agrees: it fails when a
                  // half-way neighbour goes past `contradict`
    double contradict;
    // A print at either end of the shared audio where neither file is loud
    // (a fade's last words, the first of a fade-in) is let off up to here
    // when its half-way neighbour agrees: low bit rates scramble such words
    // most.
    double faintEdge;
};

// The first file's prints against this reader's audio, which holds the same
// content `delta` samples later. Only prints inside the audio both files have
// take part. Stops at the first print that fails. Empty when the stream fails,
// or when a compared print of the first file never arrives. Stretches that
// `ahead` has read are taken from it.
std::optional<DenseResult> compareDense(StretchReader &reader, const Outline &mine, const Outline &first,
                                        const DenseFile &file, const PrintArrival &arrival, const HalfwayPrint &halfway,
                                        double delta, const PrintLimits &limits, StretchesAhead *ahead = nullptr);

} // namespace trm
