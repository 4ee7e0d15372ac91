#include "vector_state.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace trm {
namespace {

#if defined(__x86_64__) || defined(__i386__)
// The instruction exists only where the CPU has AVX and the system saves the
// AVX registers; anywhere else it is an invalid opcode.
bool hasAvx() noexcept
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return false;
    constexpr unsigned kOsxsave = 1u << 27, kAvx = 1u << 28;
    if ((ecx & (kOsxsave | kAvx)) != (kOsxsave | kAvx))
        return false;
    unsigned lo = 0, hi = 0;
    __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    constexpr unsigned kSseAndAvxState = 0x6;
    return (lo & kSseAndAvxState) == kSseAndAvxState;
}
#endif

} // namespace

void clearUpperVectorState() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool avx = hasAvx();
    if (avx)
        __asm__ volatile("vzeroupper" ::: "memory");
#endif
}

} // namespace trm
