// The library's speed must not depend on the SIMD state its host leaves: a
// call returns with the upper AVX halves clean however it found them.
#include "fft.h"
#include "support.h"
#include "vector_state.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace {

#if defined(__x86_64__)
using Entry = int (*)(const char *, char *, int, const char *, int);

// XGETBV with ECX = 1 reports which register states are in use; bit 2 is the
// upper halves of the YMM registers.
bool canSeeUpperState()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || !(ecx & (1u << 27)) || !(ecx & (1u << 28)))
        return false;
    return __get_cpuid_count(0xD, 1, &eax, &ebx, &ecx, &edx) && (eax & (1u << 2));
}

bool upperStateInUse()
{
    unsigned lo = 0, hi = 0;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(1));
    return lo & (1u << 2);
}

// What a host with AVX code that skipped vzeroupper leaves behind.
void dirtyUpperState()
{
    static const float one = 1.0f;
    __asm__ volatile("vbroadcastss %0, %%ymm15" : : "m"(one) : "xmm15");
}

struct Call {
    const char *entry;
    std::string file;
};

TEST(VectorState, EveryCallReturnsWithTheUpperHalvesClean)
{
    if (!canSeeUpperState())
        GTEST_SKIP() << "this CPU cannot report the AVX register state";
    dirtyUpperState();
    if (!upperStateInUse())
        GTEST_SKIP() << "this CPU does not track the upper halves as in use";

    void *library = dlopen(TRM_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const trmtest::TempFile junk(trmtest::randomBytes(5000, 7), ".mp3");
    const std::vector<Call> calls = {
        {"MP3_generateTRM", trmtest::fixture("a.mp3")},
        {"MP3_generateTRM", trmtest::fixture("a_v6.mp3")}, // joins a.mp3's group
        {"OggVorbis_generateTRM", trmtest::fixture("a.ogg")},
        {"MP3_generateTRM", junk.path()},
    };
    for (const Call &c : calls) {
        const auto entry = reinterpret_cast<Entry>(dlsym(library, c.entry));
        ASSERT_NE(entry, nullptr) << c.entry;
        char signature[40];
        dirtyUpperState();
        entry(c.file.c_str(), signature, 0, "", 0);
        const bool dirty = upperStateInUse();
        EXPECT_FALSE(dirty) << c.entry << " on " << c.file;
    }
    dlclose(library);
}

// The transform library picks AVX code where the CPU has it; what it leaves
// behind is paid for by every SSE instruction of the rest of the call.
TEST(VectorState, TheTransformLeavesTheUpperHalvesClean)
{
    if (!canSeeUpperState())
        GTEST_SKIP() << "this CPU cannot report the AVX register state";
    std::vector<float> frame(2048, 0.25f), power(1025);
    trm::PowerSpectrum spectrum(2048);
    trm::clearUpperVectorState();
    spectrum.compute(frame.data(), power.data());
    const bool dirty = upperStateInUse();
    EXPECT_FALSE(dirty);
}
#endif

} // namespace
