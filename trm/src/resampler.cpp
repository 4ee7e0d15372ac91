#include "resampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace trm {
namespace {

constexpr int kLanes = 8; // partial sums per output sample, for SIMD

// std::floor, and std::lround of the non-negative values a phase is taken
// from, with the same results but inline: without SSE4.1 both are library
// calls, which cost as much as the kernel itself.
double floorOf(double v)
{
    const auto whole = static_cast<double>(static_cast<long long>(v));
    return whole > v ? whole - 1 : whole;
}

int nearest(double v)
{
    const auto whole = static_cast<int>(v);
    return v - whole >= 0.5 ? whole + 1 : whole;
}

// Four of an output's kLanes partial sums; the compiler maps it to one SIMD
// register where there is one.
using Quad = float __attribute__((vector_size(16)));

Quad load(const float *p)
{
    Quad q;
    std::memcpy(&q, p, sizeof q);
    return q;
}

float total(Quad low, Quad high)
{
    const Quad v = low + high; // lanes l and l + 4
    return (v[0] + v[1]) + (v[2] + v[3]);
}

std::vector<float> buildTable(double step, int halfTaps, int phases)
{
    // When shrinking, the cut-off follows the new Nyquist rate and the kernel
    // widens with it; a little below Nyquist so the transition band does not
    // alias into the top of the output.
    const double shrink = std::max(1.0, step);
    const double cutoff = 0.5 * 0.9 / shrink; // cycles per source sample
    const int taps = 2 * halfTaps;
    std::vector<float> table(static_cast<std::size_t>(phases + 1) * taps);
    for (int p = 0; p <= phases; ++p) {
        const double frac = static_cast<double>(p) / phases;
        double sum = 0;
        float *row = &table[static_cast<std::size_t>(p) * taps];
        for (int k = 0; k < taps; ++k) {
            const double x = (k - halfTaps + 1) - frac;
            const double u = x / halfTaps;
            const double window =
                std::abs(u) >= 1 ? 0 : 0.42 + 0.5 * std::cos(M_PI * u) + 0.08 * std::cos(2 * M_PI * u);
            const double arg = 2 * cutoff * x;
            const double sinc = arg == 0 ? 1 : std::sin(M_PI * arg) / (M_PI * arg);
            row[k] = static_cast<float>(window * sinc);
            sum += row[k];
        }
        // Unity gain at DC for every phase, so the level does not ripple.
        for (int k = 0; k < taps; ++k)
            row[k] = static_cast<float>(row[k] / sum);
    }
    return table;
}

// Building a table costs more than converting a window, and a folder holds
// few rates, so each conversion's table is built once (while the threads
// that read files at other rates at once would otherwise build theirs in
// turn, each time); past a few dozen, the oldest goes.
std::shared_ptr<const std::vector<float>> tableFor(long from, long to, double step, int halfTaps, int phases)
{
    constexpr std::size_t kMaxTables = 32;
    static std::mutex mutex;
    static std::vector<std::pair<std::pair<long, long>, std::shared_ptr<const std::vector<float>>>> tables;
    const std::lock_guard<std::mutex> lock(mutex);
    for (const auto &[rates, table] : tables)
        if (rates == std::pair{from, to})
            return table;
    if (tables.size() >= kMaxTables)
        tables.erase(tables.begin());
    tables.push_back({{from, to}, std::make_shared<const std::vector<float>>(buildTable(step, halfTaps, phases))});
    return tables.back().second;
}

} // namespace

Resampler::Resampler(long from, long to) : step_(static_cast<double>(from) / static_cast<double>(to))
{
    const int reach = static_cast<int>(std::ceil(8 * std::max(1.0, step_)));
    halfTaps_ = (reach + kLanes / 2 - 1) / (kLanes / 2) * (kLanes / 2); // whole lanes
    table_ = tableFor(from, to, step_, halfTaps_, kPhases);
}

void Resampler::run(const float *in, std::size_t inCount, double start, float *out, std::size_t count) const
{
    const int taps = 2 * halfTaps_;
    const auto n = static_cast<long>(inCount);
    struct Tap {
        const float *row;
        long first;
    };
    auto tapOf = [&](std::size_t j) {
        const double pos = start + static_cast<double>(j) * step_;
        const double base = floorOf(pos);
        const float *row = &(*table_)[static_cast<std::size_t>(nearest((pos - base) * kPhases)) * taps];
        return Tap{row, static_cast<long>(base) - halfTaps_ + 1};
    };
    auto inside = [&](const Tap &t) { return t.first >= 0 && t.first + taps <= n; };
    // Each output keeps kLanes partial sums; a single running sum would be
    // one long dependency chain. Several outputs at once keep the adders busy
    // without changing the order in which any one output is summed.
    constexpr int kBatch = 4;
    std::size_t j = 0;
    while (j < count) {
        Tap t[kBatch];
        int ready = 0;
        while (ready < kBatch && j + ready < count && inside(t[ready] = tapOf(j + ready)))
            ++ready;
        if (ready == kBatch) {
            // Spelled out so that all eight sums stay in registers.
            Quad a0 = {}, a1 = {}, b0 = {}, b1 = {}, c0 = {}, c1 = {}, d0 = {}, d1 = {};
            const float *xa = in + t[0].first, *xb = in + t[1].first, *xc = in + t[2].first, *xd = in + t[3].first;
            const float *wa = t[0].row, *wb = t[1].row, *wc = t[2].row, *wd = t[3].row;
            for (int k = 0; k < taps; k += kLanes) {
                a0 += load(xa + k) * load(wa + k);
                a1 += load(xa + k + 4) * load(wa + k + 4);
                b0 += load(xb + k) * load(wb + k);
                b1 += load(xb + k + 4) * load(wb + k + 4);
                c0 += load(xc + k) * load(wc + k);
                c1 += load(xc + k + 4) * load(wc + k + 4);
                d0 += load(xd + k) * load(wd + k);
                d1 += load(xd + k + 4) * load(wd + k + 4);
            }
            out[j] = total(a0, a1);
            out[j + 1] = total(b0, b1);
            out[j + 2] = total(c0, c1);
            out[j + 3] = total(d0, d1);
            j += kBatch;
            continue;
        }
        // Fewer than a batch left, or a kernel that overhangs the block.
        const Tap &one = t[0];
        float acc = 0;
        if (inside(one)) {
            Quad low = {}, high = {};
            for (int k = 0; k < taps; k += kLanes) {
                low += load(in + one.first + k) * load(one.row + k);
                high += load(in + one.first + k + 4) * load(one.row + k + 4);
            }
            acc = total(low, high);
        } else {
            for (int k = 0; k < taps; ++k) {
                const long i = one.first + k;
                if (i >= 0 && i < n)
                    acc += in[i] * one.row[k];
            }
        }
        out[j++] = acc;
    }
}

} // namespace trm
