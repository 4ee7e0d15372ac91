// A stand-in for the signature library in tests and benchmarks: a file's
// signature is its first line. "FAIL" as the first line makes the call fail;
// a line "delay <ms>" makes it take that long. Inside a test executable each
// call also reports to the test's hook, which moves the test clock instead of
// sleeping and lets the test act in the middle of a search, and the test
// says when a file is ready and how many files are decided.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

constexpr int kSignatureSize = 40;
constexpr int kReadSize = 256;
constexpr int kOk = 0;
constexpr int kCannotRead = 1;
constexpr int kMarkedFailing = 2;
constexpr int kBadArguments = 3;

using CallHook = void (*)(const char* path, unsigned delayMs);

CallHook TestHook()
{
    static const CallHook hook = reinterpret_cast<CallHook>(dlsym(RTLD_DEFAULT, "corvanta_test_signature_call"));
    return hook;
}

void Delay(const char* path, unsigned delayMs)
{
    if (CallHook hook = TestHook()) {
        hook(path, delayMs);
    } else if (delayMs > 0) {
        timespec pause {static_cast<time_t>(delayMs / 1000), static_cast<long>(delayMs % 1000) * 1'000'000L};
        nanosleep(&pause, nullptr);
    }
}

unsigned DelayMarker(const char* rest)
{
    unsigned delayMs = 0;
    for (const char* line = rest; line && *line; line = std::strchr(line, '\n')) {
        if (*line == '\n')
            ++line;
        if (std::sscanf(line, "delay %u", &delayMs) == 1)
            return delayMs;
    }
    return 0;
}

int Generate(const char* path, char* signature) noexcept
{
    if (!path || !signature)
        return kBadArguments;
    char head[kReadSize + 1] = {};
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        Delay(path, 0);
        return kCannotRead;
    }
    const size_t length = std::fread(head, 1, kReadSize, file);
    std::fclose(file);
    head[length] = '\0';

    const char* lineEnd = std::strchr(head, '\n');
    const size_t firstLine = lineEnd ? static_cast<size_t>(lineEnd - head) : std::strlen(head);
    Delay(path, DelayMarker(lineEnd));
    if (firstLine == 4 && std::memcmp(head, "FAIL", 4) == 0)
        return kMarkedFailing;
    const size_t kept = firstLine < kSignatureSize - 1 ? firstLine : kSignatureSize - 1;
    std::memcpy(signature, head, kept);
    signature[kept] = '\0';
    return kOk;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int MP3_generateTRM(const char* path, char* signature, int, const char*, int)
{
    return Generate(path, signature);
}

#ifndef CORVANTA_TEST_TRM_WITHOUT_OGG
__attribute__((visibility("default"))) int OggVorbis_generateTRM(
    const char* path, char* signature, int, const char*, int)
{
    return Generate(path, signature);
}

// The optional exports; the library without the Ogg entry point lacks them
// too, as a library with only the two entry points would.
__attribute__((visibility("default"))) int TRM_announceFiles(const char* const* paths, int count)
{
    using AnnounceHook = void (*)(const char* const*, int);
    static const AnnounceHook hook
        = reinterpret_cast<AnnounceHook>(dlsym(RTLD_DEFAULT, "corvanta_test_signature_announce"));
    if (hook)
        hook(paths, count);
    return 0;
}

// Every file is ready unless the test says otherwise.
__attribute__((visibility("default"))) int TRM_fileReady(const char* path)
{
    using ReadyHook = int (*)(const char*);
    static const ReadyHook hook = reinterpret_cast<ReadyHook>(dlsym(RTLD_DEFAULT, "corvanta_test_signature_ready"));
    return hook ? hook(path) : 1;
}

// Nothing is decided unless the test says otherwise.
__attribute__((visibility("default"))) int TRM_filesDecided()
{
    using DecidedHook = int (*)();
    static const DecidedHook hook
        = reinterpret_cast<DecidedHook>(dlsym(RTLD_DEFAULT, "corvanta_test_signature_decided"));
    return hook ? hook() : 0;
}
#endif

} // extern "C"
