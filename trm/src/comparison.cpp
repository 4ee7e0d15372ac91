#include "comparison.h"

#include "side_reads.h"
#include "stretches_ahead.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace trm {
namespace {

// An anchor with fewer words of sound than this cannot place a file.
constexpr int kMinAnchorWords = 6;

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

std::vector<Candidate> alignments(const std::shared_ptr<Reference> &reference, const Outline &o,
                                  const AnchorSearch &search, const MatchRules &rules)
{
    const Outline &first = reference->outline;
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
        if (fit.first < 0 || fit.agreement.rate() > rules.maxAnchorRate)
            continue;
        const double delta = a.from + fit.first * fp::kHop - a.at;
        // Each end may lack a little audio, no more.
        if (!endsAgree(first.start, first.loudStart, o.start - delta, o.loudStart < 0 ? -1 : o.loudStart - delta) ||
            !endsAgree(first.end, first.loudEnd, o.end - delta, o.loudEnd < 0 ? -1 : o.loudEnd - delta))
            continue;
        if (!proposed.empty() && std::abs(delta - proposed.front().delta) <= rules.maxDriftHops * fp::kHop) {
            proposed.front().anchor = std::max(proposed.front().anchor, fit.agreement.rate());
            continue;
        }
        proposed.push_back({reference, delta, fit.agreement.rate()});
    }
    return proposed;
}

// Opens the reference's file again only once a half-way print is asked for.
class HalfwayReader {
public:
    explicit HalfwayReader(const Reference &reference) : reference_(reference) {}
    std::optional<DensePrint> operator()(std::size_t k)
    {
        if (!opened_) {
            opened_ = true;
            if ((source_ = reference_.open(reference_.path.c_str())))
                reader_ = StretchReader::open(*source_);
        }
        if (!reader_)
            return std::nullopt;
        return takeDensePrint(*reader_, reference_.outline, k);
    }

private:
    const Reference &reference_;
    bool opened_ = false;
    std::unique_ptr<AudioSource> source_;
    std::optional<StretchReader> reader_;
};

} // namespace

bool MatchRules::passes(const DenseResult &r) const
{
    return !(r.heard == 0 || r.heard < minHeardShare * r.places ||  // too little evidence
             r.worst > maxPrintRate || r.mean > maxMeanRate ||      // the bits
             r.shapes.share() > maxOwnShapeShare ||                 // the shapes
             r.shapes.hasOwnLines(minOwnLines, maxOwnLineShare) ||  // the lines
             r.shapes.hasOwnBass(minOwnBass, maxOwnBassPerPrint) || // the bass
             std::abs(r.shapes.gain()) > maxGainDb);                // the gain
}

std::unique_ptr<AudioSource> NewFile::fresh() const
{
    if (std::unique_ptr<AudioSource> s = source.reopen())
        return s;
    return open(path);
}

std::vector<Candidate> candidatesOf(const std::vector<std::shared_ptr<Reference>> &nearby, const Outline &o,
                                    const AnchorSearch &search, const MatchRules &rules, std::vector<Candidate> known)
{
    std::vector<Candidate> candidates = std::move(known);
    for (const std::shared_ptr<Reference> &r : nearby)
        for (Candidate &c : alignments(r, o, search, rules))
            candidates.push_back(std::move(c));
    // Best anchors first, so that the usual single match is read first; ties
    // to the older group, so that the outcome does not depend on how the
    // index happens to be laid out. Equal keys come from one group, in the
    // order its anchors proposed them.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
        return a.anchor != b.anchor ? a.anchor < b.anchor : a.reference->index < b.reference->index;
    });
    return candidates;
}

Outcome compare(const NewFile &file, const Candidate &c, References &references, const MatchRules &rules)
{
    const Reference &ref = *c.reference;
    Outcome out{ref.index, c.delta, Outcome::Kind::Unreadable, {}, ref.serial};
    DenseUse use(references, c.reference);
    if (use.unreadable())
        return out;
    const std::unique_ptr<AudioSource> source = file.fresh();
    std::optional<StretchReader> reader;
    if (source)
        reader = StretchReader::open(*source);
    std::optional<DenseResult> r;
    if (reader) {
        HalfwayReader halfway(ref);
        // The new file's side is read by two sources where they read the
        // same.
        std::optional<StretchesAhead> ahead;
        if (source->seeksExactly() && sideReadsAllowed())
            if (std::unique_ptr<AudioSource> second = file.fresh())
                ahead.emplace(std::move(second), file.outline, ref.outline, c.delta);
        r = compareDense(
            *reader, file.outline, ref.outline, use.file(), [&](std::size_t i) { return use.arrived(i); },
            std::ref(halfway), c.delta, rules.printLimits(), ahead ? &*ahead : nullptr);
    }
    // Prints that turned out unreadable make the comparison count for
    // nothing, whatever it found.
    if (!use.finish())
        return out;
    if (!r) {
        out.kind = Outcome::Kind::StreamFailed;
        return out;
    }
    out.kind = Outcome::Kind::Compared;
    out.result = *r;
    return out;
}

Choice choose(const std::vector<Candidate> &candidates, const std::function<Outcome(const Candidate &)> &outcomeOf,
              const MatchRules &rules)
{
    // Of several groups that pass, the closest: an edit or a remix of a
    // recording that opened a group of its own must not draw the recording's
    // copies away. A remix adds to the shape where bits hardly change, so the
    // shape decides first.
    Choice choice;
    std::pair<double, double> bestCloseness;
    for (const Candidate &c : candidates) {
        if (c.reference->index == choice.group)
            continue;
        const Outcome o = outcomeOf(c);
        if (o.kind == Outcome::Kind::Unreadable)
            continue;
        if (o.kind == Outcome::Kind::StreamFailed)
            return {false, std::nullopt};
        if (!rules.passes(o.result))
            continue;
        const std::pair<double, double> closeness{o.result.shapes.share(), o.result.mean};
        if (!choice.group || closeness < bestCloseness || (closeness == bestCloseness && o.index < *choice.group)) {
            choice.group = o.index;
            bestCloseness = closeness;
        }
    }
    return choice;
}

} // namespace trm
