// Power spectrum of a real block, the only transform the fingerprint needs.
#pragma once

#include <memory>

struct fftwf_plan_s;

namespace trm {

class PowerSpectrum {
public:
    explicit PowerSpectrum(int size); // a power of two, at least 4

    int size() const { return n_; }
    // in: size() samples; power: size() / 2 + 1 bins.
    void compute(const float *in, float *power);
    // The same for in[i] * window[i].
    void compute(const float *in, const float *window, float *power);

private:
    void transform(float *power);

    struct FreeAligned {
        void operator()(float *p) const;
    };
    int n_;
    fftwf_plan_s *plan_; // shared by every transform of this size
    std::unique_ptr<float, FreeAligned> in_;
    std::unique_ptr<float, FreeAligned> out_; // n / 2 + 1 complex bins
};

} // namespace trm
