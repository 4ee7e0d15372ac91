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
    const auto gaps = static_cast<int>(std::ceil((last - o.start) / (dense::kSpacingSeconds * fp::kRate)));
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
                                        const std::vector<DensePrint> &prints, double delta, double giveUpAbove)
{
    const double lo = std::max(first.start, mine.start - delta);
    const double hi = std::min(first.end, mine.end - delta);
    const std::vector<double> places = densePlaces(first);
    DenseResult r;
    double sum = 0;
    Stretch s;
    const int words = DensePrint::kSpanWords + 2 * dense::kJitterHops;
    for (std::size_t k = 0; k < places.size() && k < prints.size(); ++k) {
        if (places[k] < lo || places[k] + kSpan > hi)
            continue;
        if (!reader.read(places[k] + delta - dense::kJitterHops * fp::kHop, words, s))
            return std::nullopt;
        const Fit fit = bestFit(prints[k], s, dense::kMinWords);
        if (fit.first < 0)
            continue; // quiet in both
        const double rate = fit.agreement.rate();
        ++r.compared;
        sum += rate;
        r.worst = std::max(r.worst, rate);
        if (rate > giveUpAbove)
            break;
    }
    r.mean = r.compared ? sum / r.compared : 0;
    return r;
}

} // namespace trm
