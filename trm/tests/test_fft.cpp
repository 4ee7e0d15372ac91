#include "fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Direct evaluation of |DFT|^2, the definition the fast path must agree with.
std::vector<double> slowPower(const std::vector<float> &x)
{
    const int n = static_cast<int>(x.size());
    std::vector<double> p(n / 2 + 1);
    for (int k = 0; k <= n / 2; ++k) {
        double re = 0, im = 0;
        for (int t = 0; t < n; ++t) {
            re += x[t] * std::cos(2 * M_PI * k * t / n);
            im -= x[t] * std::sin(2 * M_PI * k * t / n);
        }
        p[k] = re * re + im * im;
    }
    return p;
}

TEST(PowerSpectrum, AgreesWithTheDefinitionForEverySize)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1, 1);
    for (int n : {4, 8, 16, 256, 2048}) {
        std::vector<float> x(n);
        for (float &v : x)
            v = u(rng);
        trm::PowerSpectrum fft(n);
        std::vector<float> fast(n / 2 + 1);
        fft.compute(x.data(), fast.data());
        const std::vector<double> slow = slowPower(x);
        for (int k = 0; k <= n / 2; ++k)
            EXPECT_NEAR(fast[k], slow[k], 1e-3 * (1 + slow[k])) << "n=" << n << " bin " << k;
        // Windowing on the way in gives exactly the transform of the
        // windowed samples: the fingerprint's bits hang on every value.
        std::vector<float> window(n), windowed(n);
        for (int i = 0; i < n; ++i) {
            window[i] = u(rng);
            windowed[i] = x[i] * window[i];
        }
        std::vector<float> expected(n / 2 + 1), got(n / 2 + 1);
        fft.compute(windowed.data(), expected.data());
        fft.compute(x.data(), window.data(), got.data());
        EXPECT_EQ(got, expected) << "n=" << n;
    }
}

// Transforms of one size share their plan; each must still use its own
// buffers, and take input at any alignment.
TEST(PowerSpectrum, TransformsOfOneSizeStayApartAtAnyInputAlignment)
{
    constexpr int n = 256;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1, 1);
    std::vector<float> storage(2 * n + 1);
    for (float &v : storage)
        v = u(rng);
    const std::vector<float> first(storage.begin() + 1, storage.begin() + 1 + n);
    const std::vector<float> second(storage.begin() + n, storage.begin() + 2 * n);
    trm::PowerSpectrum a(n), b(n);
    std::vector<float> pa(n / 2 + 1), pb(n / 2 + 1);
    a.compute(storage.data() + 1, pa.data()); // one float past an aligned start
    b.compute(storage.data() + n, pb.data());
    a.compute(storage.data() + 1, pa.data());
    const std::vector<double> sa = slowPower(first), sb = slowPower(second);
    for (int k = 0; k <= n / 2; ++k) {
        EXPECT_NEAR(pa[k], sa[k], 1e-3 * (1 + sa[k])) << "first, bin " << k;
        EXPECT_NEAR(pb[k], sb[k], 1e-3 * (1 + sb[k])) << "second, bin " << k;
    }
}

TEST(PowerSpectrum, RefusesSizesItCannotTransform)
{
    for (int n : {0, 2, 3, 100, 2047})
        EXPECT_THROW(trm::PowerSpectrum{n}, std::invalid_argument) << n;
}

} // namespace
