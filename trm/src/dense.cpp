#include "dense.h"

#include <algorithm>
#include <cmath>

namespace trm {
namespace {

constexpr long kSpan = fp::samplesFor(DensePrint::kSpanWords);

} // namespace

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

std::optional<std::vector<DensePrint>> takeDense(StretchReader &reader, const Outline &o)
{
    std::vector<DensePrint> prints;
    Stretch s;
    for (const double at : densePlaces(o)) {
        if (!reader.read(at, DensePrint::kSpanWords, s))
            return std::nullopt;
        prints.push_back(printAt<dense::kWords>(s, 0));
    }
    if (!reader.trustworthy())
        return std::nullopt;
    return prints;
}

std::optional<DenseResult> compareDense(StretchReader &reader, const Outline &mine, const Outline &first,
                                        const std::vector<DensePrint> &prints, double delta, double failAbove,
                                        double loneUpTo)
{
    const double lo = std::max(first.start, mine.start - delta);
    const double hi = std::min(first.end, mine.end - delta);
    const std::vector<double> places = densePlaces(first);
    const std::size_t count = std::min(places.size(), prints.size());
    constexpr double kNotCompared = -1, kNoEvidence = -2, kUnknown = -3;
    std::vector<double> rates(count, kUnknown);
    DenseResult r;
    double sum = 0;
    Stretch s;
    const int words = DensePrint::kSpanWords + 2 * dense::kJitterHops;
    // The share of print k, or why there is none; nullopt when the stream fails.
    auto rateOf = [&](std::size_t k) -> std::optional<double> {
        if (rates[k] != kUnknown)
            return rates[k];
        rates[k] = kNotCompared;
        if (places[k] < lo || places[k] + kSpan > hi)
            return rates[k];
        if (!reader.read(places[k] + delta - dense::kJitterHops * fp::kHop, words, s))
            return std::nullopt;
        const Fit fit = bestFit(prints[k], s, dense::kMinWords);
        if (fit.first < 0)
            return rates[k] = kNoEvidence; // quiet in both
        ++r.compared;
        sum += fit.agreement.rate();
        return rates[k] = fit.agreement.rate();
    };
    // Let off only when every neighbour inside the shared audio agrees.
    auto neighboursAgree = [&](std::size_t k) -> std::optional<bool> {
        bool agreed = false;
        for (const std::size_t n : {k - 1, k + 1}) {
            if (n >= count) // also k - 1 for k == 0
                continue;
            const std::optional<double> other = rateOf(n);
            if (!other)
                return std::nullopt;
            if (*other == kNotCompared)
                continue;
            if (*other == kNoEvidence || *other > failAbove)
                return false;
            agreed = true;
        }
        return agreed;
    };
    bool letOff = false;
    for (std::size_t k = 0; k < count; k += 2) {
        const std::optional<double> rate = rateOf(k);
        if (!rate)
            return std::nullopt;
        if (*rate > failAbove && !letOff && *rate <= loneUpTo) {
            const std::optional<bool> agree = neighboursAgree(k);
            if (!agree)
                return std::nullopt;
            letOff = *agree;
            if (letOff)
                continue;
        }
        r.worst = std::max(r.worst, *rate);
        if (*rate > failAbove)
            break;
    }
    r.mean = r.compared ? sum / r.compared : 0;
    return r;
}

} // namespace trm
