// What the stream digest costs: over one folder of one format, the digest
// alone, sha256sum of the same files, and the library signing them in one
// load (which includes the digest). Medians of five runs, files in the page
// cache.
//
//   digest LIB mp3|ogg FILE...
#include "stream_digest.h"

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Entry = int (*)(const char *, char *, int, const char *, int);

template <typename Work>
double medianMs(Work work)
{
    std::vector<double> ms;
    for (int run = 0; run < 5; ++run) {
        const auto t0 = Clock::now();
        work();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// In a child, so that every run starts with a fresh load.
void signAll(const char *lib, const char *symbol, const std::vector<std::string> &files)
{
    const pid_t pid = fork();
    if (pid == 0) {
        void *handle = dlopen(lib, RTLD_NOW | RTLD_LOCAL);
        const auto entry = handle ? reinterpret_cast<Entry>(dlsym(handle, symbol)) : nullptr;
        if (!entry)
            _exit(1);
        char text[40];
        for (const std::string &f : files)
            entry(f.c_str(), text, 0, "", 0);
        _exit(0);
    }
    waitpid(pid, nullptr, 0);
}

void sha256sum(const std::vector<std::string> &files)
{
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char *> argv{const_cast<char *>("sha256sum")};
        for (const std::string &f : files)
            argv.push_back(const_cast<char *>(f.c_str()));
        argv.push_back(nullptr);
        if (!freopen("/dev/null", "w", stdout))
            _exit(1);
        execvp("sha256sum", argv.data());
        _exit(1);
    }
    waitpid(pid, nullptr, 0);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s LIB mp3|ogg FILE...\n", argv[0]);
        return 2;
    }
    const bool mp3 = std::string(argv[2]) == "mp3";
    const std::vector<std::string> files(argv + 3, argv + argc);
    const trm::Digester digest = mp3 ? trm::digestMpegStream : trm::digestVorbisStream;
    int digested = 0;
    const double alone = medianMs([&] {
        digested = 0;
        for (const std::string &f : files)
            digested += digest(f.c_str()).has_value();
    });
    const double sum = medianMs([&] { sha256sum(files); });
    const double library =
        medianMs([&] { signAll(argv[1], mp3 ? "MP3_generateTRM" : "OggVorbis_generateTRM", files); });
    std::printf("| %s | %zu (%d digested) | %.0f ms | %.0f ms | %.0f ms | %.3f | %.3f |\n", argv[2], files.size(),
                digested, alone, sum, library, alone / sum, alone / library);
    return 0;
}
