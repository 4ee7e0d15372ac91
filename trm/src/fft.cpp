#include "fft.h"

#include <fftw3.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <new>
#include <stdexcept>

namespace trm {
namespace {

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

PowerSpectrum::PowerSpectrum(int size)
    : n_(size)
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
    auto *bins = reinterpret_cast<fftwf_complex *>(out_.get());
    fftwf_execute_dft_r2c(plan_, in_.get(), bins);
    for (int k = 0; k <= n_ / 2; ++k)
        power[k] = bins[k][0] * bins[k][0] + bins[k][1] * bins[k][1];
}

} // namespace trm
