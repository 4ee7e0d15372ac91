#include "fft.h"

#include <cmath>
#include <stdexcept>

namespace trm {

PowerSpectrum::PowerSpectrum(int size)
    : n_(size)
{
    if (size < 4 || (size & (size - 1)) != 0)
        throw std::invalid_argument("transform size must be a power of two");
    const int half = n_ / 2;
    bitReverse_.resize(half);
    int bits = 0;
    while ((1 << bits) < half)
        ++bits;
    for (int i = 0; i < half; ++i) {
        int r = 0;
        for (int b = 0; b < bits; ++b)
            r |= ((i >> b) & 1) << (bits - 1 - b);
        bitReverse_[i] = r;
    }
    twiddle_.resize(half);
    for (int k = 0; k < half; ++k) {
        const double a = -2 * M_PI * k / n_;
        twiddle_[k] = {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
    }
    work_.resize(half);
}

void PowerSpectrum::compute(const float *in, float *power)
{
    // A real transform of size n as a complex one of size n/2 over the
    // even/odd sample pairs, then untangled. Complex products are spelt out:
    // std::complex's operator* guards against infinities at many times the
    // cost, and nothing here is ever infinite.
    const int half = n_ / 2;
    std::complex<float> *z = work_.data();
    for (int i = 0; i < half; ++i)
        z[bitReverse_[i]] = {in[2 * i], in[2 * i + 1]};
    for (int len = 2; len <= half; len <<= 1) {
        const int stride = n_ / len; // twiddle step for this stage
        const int span = len / 2;
        for (int i = 0; i < half; i += len) {
            std::complex<float> *a = z + i;
            std::complex<float> *b = z + i + span;
            for (int k = 0; k < span; ++k) {
                const float wr = twiddle_[k * stride].real(), wi = twiddle_[k * stride].imag();
                const float br = b[k].real() * wr - b[k].imag() * wi;
                const float bi = b[k].real() * wi + b[k].imag() * wr;
                const float ar = a[k].real(), ai = a[k].imag();
                a[k] = {ar + br, ai + bi};
                b[k] = {ar - br, ai - bi};
            }
        }
    }
    const float dc = z[0].real() + z[0].imag();
    const float nyquist = z[0].real() - z[0].imag();
    power[0] = dc * dc;
    power[half] = nyquist * nyquist;
    for (int k = 1; k < half; ++k) {
        const float ar = z[k].real(), ai = z[k].imag();
        const float br = z[half - k].real(), bi = -z[half - k].imag();
        // even = (a + b) / 2, odd = -i (a - b) / 2, X = even + w * odd
        const float er = 0.5f * (ar + br), ei = 0.5f * (ai + bi);
        const float or_ = 0.5f * (ai - bi), oi = -0.5f * (ar - br);
        const float wr = twiddle_[k].real(), wi = twiddle_[k].imag();
        const float xr = er + wr * or_ - wi * oi;
        const float xi = ei + wr * oi + wi * or_;
        power[k] = xr * xr + xi * xi;
    }
}

} // namespace trm
