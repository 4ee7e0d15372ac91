#include "fft.h"

#include <fftw3.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <stdexcept>

namespace trm {
namespace {

using Four = float __attribute__((vector_size(16)));

float *allocate(std::size_t floats)
{
    float *p = fftwf_alloc_real(floats);
    if (!p)
        throw std::bad_alloc();
    return p;
}

// FFTW's planner is not reentrant, and planning costs far more than a
// transform, so each size is planned once while the library is loaded.
// Estimated plans, not measured ones: the same choice on every run, whatever
// the machine's load.
class Plans {
public:
    Plans() = default;
    Plans(const Plans &) = delete;
    Plans &operator=(const Plans &) = delete;
    // Unloading the library must not strand them.
    ~Plans()
    {
        for (const auto &[size, plan] : plans_)
            fftwf_destroy_plan(plan);
    }

    fftwf_plan of(int n)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (const auto it = plans_.find(n); it != plans_.end())
            return it->second;
        // Buffers from fftwf_alloc share the alignment the plan is made for,
        // so the plan serves every PowerSpectrum's own buffers.
        const std::unique_ptr<float, void (*)(void *)> in(allocate(n), fftwf_free);
        const std::unique_ptr<float, void (*)(void *)> out(allocate(n + 2), fftwf_free);
        const fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in.get(), reinterpret_cast<fftwf_complex *>(out.get()),
                                                      FFTW_ESTIMATE | FFTW_PRESERVE_INPUT);
        if (!plan)
            throw std::runtime_error("no transform plan");
        plans_.emplace(n, plan);
        return plan;
    }

private:
    std::mutex mutex_;
    std::map<int, fftwf_plan> plans_;
};

fftwf_plan planFor(int n)
{
    static Plans plans;
    return plans.of(n);
}

} // namespace

void PowerSpectrum::FreeAligned::operator()(float *p) const { fftwf_free(p); }

PowerSpectrum::PowerSpectrum(int size) : n_(size)
{
    if (size < 4 || (size & (size - 1)) != 0)
        throw std::invalid_argument("transform size must be a power of two");
    plan_ = planFor(n_);
    in_.reset(allocate(n_));
    out_.reset(allocate(n_ + 2));
}

void PowerSpectrum::compute(const float *in, float *power)
{
    std::copy(in, in + n_, in_.get());
    transform(power);
}

// The loops below are spelled in four lanes: the compiler's own
// vectoriser leaves them scalar at the optimisation level the library is
// built with. Each lane does what the scalar loop does, so every value is
// the same.
void PowerSpectrum::compute(const float *in, const float *window, float *power)
{
    float *to = in_.get();
    for (int i = 0; i < n_; i += 4) { // n_ is a power of two, at least 4
        Four x, w;
        std::memcpy(&x, in + i, sizeof x);
        std::memcpy(&w, window + i, sizeof w);
        const Four y = x * w;
        std::memcpy(to + i, &y, sizeof y);
    }
    transform(power);
}

void PowerSpectrum::transform(float *power)
{
    auto *bins = reinterpret_cast<fftwf_complex *>(out_.get());
    fftwf_execute_dft_r2c(plan_, in_.get(), bins);
    const float *re = out_.get(); // re, im, re, im, ...
    int k = 0;
    for (; k + 4 <= n_ / 2 + 1; k += 4) {
        Four a, b;
        std::memcpy(&a, re + 2 * k, sizeof a);
        std::memcpy(&b, re + 2 * k + 4, sizeof b);
        a *= a;
        b *= b;
        const Four p = __builtin_shufflevector(a, b, 0, 2, 4, 6) + __builtin_shufflevector(a, b, 1, 3, 5, 7);
        std::memcpy(power + k, &p, sizeof p);
    }
    for (; k <= n_ / 2; ++k)
        power[k] = bins[k][0] * bins[k][0] + bins[k][1] * bins[k][1];
}

} // namespace trm
