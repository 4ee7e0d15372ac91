// Power spectrum of a real block, the only transform the fingerprint needs.
#pragma once

#include <complex>
#include <vector>

namespace trm {

class PowerSpectrum {
public:
    explicit PowerSpectrum(int size); // a power of two, at least 4

    int size() const { return n_; }
    // in: size() samples; power: size() / 2 + 1 bins.
    void compute(const float *in, float *power);

private:
    int n_;
    std::vector<int> bitReverse_;              // for the half-size complex pass
    std::vector<std::complex<float>> twiddle_; // e^{-2 pi i k / n}, k < n / 2
    std::vector<std::complex<float>> work_;
};

} // namespace trm
