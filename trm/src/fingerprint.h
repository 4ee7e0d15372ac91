// The acoustic fingerprint: 32-bit words, one per short analysis step, each
// bit the sign of how the energy difference of two neighbouring frequency
// bands changes from one step to the next. Signs of energy differences do not
// care about gain, and lossy codecs rarely flip them in the bands used here.
#pragma once

#include "fft.h"

#include <array>
#include <cstdint>
#include <vector>

namespace trm {

namespace fp {
constexpr long kRate = 11025;    // analysis rate, Hz
constexpr int kFrameSize = 2048; // samples per analysis frame (0.19 s)
constexpr int kHop = 128;        // samples between words (11.6 ms)
constexpr int kBands = 33;       // 32 band pairs, one bit each
constexpr double kLowHz = 300;
constexpr double kHighHz = 3000;
// In-band level, relative to full-scale white noise. Below kQuietDb a word is
// noise; above kLoudDb it is certainly sound. The gap between the two lets
// copies differ in gain by 20 dB without silence and sound trading places.
constexpr double kQuietDb = -70;
constexpr double kLoudDb = -50;
// Kept words lie this many hops apart: neighbours share most of a frame.
constexpr int kStride = 2;

// Samples at kRate that `words` consecutive words are computed from.
constexpr long samplesFor(int words) { return static_cast<long>(words) * kHop + kFrameSize; }
} // namespace fp

// The spectral shape under each word: band levels in whole dB over a wider
// range than the bits see, finer than the bits' bands. Signs of differences
// cannot tell another recording mixed in underneath; levels can, where that
// recording rises above everything near it in time and pitch.
// Below kLowHz the bass bands go on at the same spacing: another recording
// whose notes stay under the music's from 80 Hz up may still carry a bass
// of its own, which a codec leaves alone.
namespace shape {
constexpr int kBassBands = 24;                   // from about 37 Hz, each a bin or two wide
constexpr int kMusicBands = 60;                  // about a semitone each
constexpr int kBands = kBassBands + kMusicBands; // per word: the bass bands first
constexpr double kLowHz = 150;                   // where the music bands start
constexpr double kHighHz = 5000;
} // namespace shape

// Finer still, under the same prints: the analysis frame's own bins (5.4 Hz)
// in whole dB. Another recording mixed in far below the music still holds
// its notes at pitches between the music's partials, where semitone bands
// cannot see them; a codec drops or smears weak partials, and its noise does
// not hold still.
namespace fine {
constexpr int kLowBin = 56;   // 300 Hz
constexpr int kHighBin = 446; // 2400 Hz, exclusive
// Bins kept beyond either end, for the neighbourhoods of the band's bins.
constexpr int kPad = 8;
constexpr int kFirstBin = kLowBin - kPad;
constexpr int kBins = kHighBin - kLowBin + 2 * kPad; // per word
constexpr int kBandBins = kHighBin - kLowBin;
} // namespace fine

enum class Level : std::uint8_t { Quiet, Faint, Loud };

// Words of consecutive hops of one stretch of audio.
struct Stretch {
    std::vector<std::uint32_t> bits;
    std::vector<Level> levels;
    std::vector<std::uint8_t> shape; // shape::kBands per word, when asked for
    std::vector<std::uint8_t> fine;  // fine::kBins per word, when asked for
    int size() const { return static_cast<int>(bits.size()); }
};

// `N` words taken every fp::kStride hops: what is remembered of a place.
template <int N>
struct Print {
    std::array<std::uint32_t, N> bits{};
    std::array<Level, N> levels{};
    static constexpr int kSpanWords = (N - 1) * fp::kStride + 1; // consecutive words covered
};

template <int N>
Print<N> printAt(const Stretch &s, int first)
{
    Print<N> p;
    for (int i = 0; i < N; ++i) {
        p.bits[i] = s.bits[first + i * fp::kStride];
        p.levels[i] = s.levels[first + i * fp::kStride];
    }
    return p;
}

class Fingerprinter {
public:
    Fingerprinter();
    // samples: fp::samplesFor(count) at fp::kRate; fills `count` words, and
    // their shape and fine levels when `withShape`.
    void analyze(const float *samples, int count, Stretch &out, bool withShape = false);

private:
    PowerSpectrum spectrum_;
    std::vector<float> window_, power_;
    std::array<int, fp::kBands + 1> bandEdges_{}; // bins; band b is [edge b, edge b+1)
    std::array<int, shape::kBands + 1> shapeEdges_{};
    float quietEnergy_ = 0, loudEnergy_ = 0; // in-band frame energies
};

// How far a print and a stretch agree; silence both share is no evidence.
struct Agreement {
    long errors = 0;
    long bits = 0;
    double rate() const { return bits ? static_cast<double>(errors) / static_cast<double>(bits) : 0.0; }
};

// The bits set in a word. The library is built for processors without a
// population count instruction, where std::popcount is a call out of line;
// this stays inline, and the anchor searches spend most of their time here.
inline int bitsSet(std::uint32_t v)
{
    v = v - ((v >> 1) & 0x55555555u);
    v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
    return static_cast<int>((((v + (v >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24);
}

// The print against the stretch's words from `first` on, every fp::kStride.
template <int N>
Agreement compare(const Print<N> &p, const Stretch &s, int first)
{
    Agreement a;
    for (int i = 0; i < N; ++i) {
        const Level mine = p.levels[i], theirs = s.levels[first + i * fp::kStride];
        if (mine == Level::Quiet || theirs == Level::Quiet) {
            // Sound against silence is the one sure mismatch; the rest is noise.
            if (mine == Level::Loud || theirs == Level::Loud)
                a.errors += 32, a.bits += 32;
            continue;
        }
        a.errors += bitsSet(p.bits[i] ^ s.bits[first + i * fp::kStride]);
        a.bits += 32;
    }
    return a;
}

struct Fit {
    int first = -1; // word of the stretch where the print fits best; -1: nowhere
    Agreement agreement;
};

// The best fit of the print anywhere in the stretch, among the places where
// at least `minWords` of its words carry evidence.
template <int N>
Fit bestFit(const Print<N> &p, const Stretch &s, int minWords)
{
    Fit best;
    for (int first = 0; first + Print<N>::kSpanWords <= s.size(); ++first) {
        const Agreement a = compare(p, s, first);
        if (a.bits < 32L * minWords)
            continue;
        if (best.first < 0 || a.rate() < best.agreement.rate())
            best = {first, a};
    }
    return best;
}

} // namespace trm
