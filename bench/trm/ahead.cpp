// Reading ahead on many threads: the whole corpus signed in folder order in
// one load, every file announced first, at 1, 2, 4 and all threads, and once
// without an announcement; time, speed-up against one thread, and whether
// every text is the one the run without an announcement gave. Then the same
// with a cache: a first search into an empty one, and a second search of the
// unchanged corpus, at all threads and at one.
//
//   ahead LIB MANIFEST
#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Entry = int (*)(const char *, char *, int, const char *, int);
using Announce = int (*)(const char *const *, int);

struct Item {
    std::string format, path;
};

// Peak resident memory of the last run's process, in MiB.
double g_peakMib = 0;

// In a child, so that each run is a fresh load with its own TRM_THREADS:
// the texts (one line per file), and the seconds taken.
std::pair<std::string, double> run(const char *lib, const std::vector<Item> &items, int threads, bool announce,
                                   const std::string &cache = "")
{
    char name[] = "/tmp/trm-ahead-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        return {};
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (threads > 0)
            setenv("TRM_THREADS", std::to_string(threads).c_str(), 1);
        if (!cache.empty())
            setenv("TRM_CACHE", cache.c_str(), 1);
        void *h = dlopen(lib, RTLD_NOW | RTLD_LOCAL);
        if (!h)
            _exit(1);
        const auto mp3 = reinterpret_cast<Entry>(dlsym(h, "MP3_generateTRM"));
        const auto ogg = reinterpret_cast<Entry>(dlsym(h, "OggVorbis_generateTRM"));
        const auto ahead = reinterpret_cast<Announce>(dlsym(h, "TRM_announceFiles"));
        if (announce && ahead) {
            std::vector<const char *> paths;
            for (const Item &it : items)
                paths.push_back(it.path.c_str());
            ahead(paths.data(), static_cast<int>(paths.size()));
        }
        std::string out;
        for (const Item &it : items) {
            char text[40] = "";
            const int r = (it.format == "mp3" ? mp3 : ogg)(it.path.c_str(), text, 0, "", 0);
            out += r == 0 ? text : "failed";
            out += '\n';
        }
        _exit(write(fd, out.data(), out.size()) == static_cast<ssize_t>(out.size()) ? 0 : 1);
    }
    rusage usage{};
    wait4(pid, nullptr, 0, &usage);
    g_peakMib = static_cast<double>(usage.ru_maxrss) / 1024;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    close(fd);
    std::ifstream in(name);
    std::stringstream texts;
    texts << in.rdbuf();
    unlink(name);
    return {texts.str(), seconds};
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s LIB MANIFEST\n", argv[0]);
        return 2;
    }
    std::vector<Item> items;
    std::ifstream in(argv[2]);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string f[5];
        for (std::string &x : f)
            std::getline(fields, x, '\t');
        if (f[1] != "long")
            items.push_back({f[0], f[4]});
    }
    setvbuf(stdout, nullptr, _IOLBF, 0);
    unsetenv("TRM_CACHE");
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    const auto [reference, plain] = run(argv[1], items, 0, false);
    std::printf("| threads | files | time | speed-up against 1 thread | texts as without announcing | peak RSS |\n"
                "|---|---|---|---|---|---|\n");
    std::printf("| not announced | %zu | %.1f s | | | %.0f MiB |\n", items.size(), plain, g_peakMib);
    double one = 0;
    for (const int threads : {1, 2, 4, cores}) {
        const auto [texts, seconds] = run(argv[1], items, threads, true);
        if (threads == 1)
            one = seconds;
        std::printf("| %d | %zu | %.1f s | %.2f | %s | %.0f MiB |\n", threads, items.size(), seconds, one / seconds,
                    texts == reference ? "yes" : "NO", g_peakMib);
    }

    char folder[] = "/tmp/trm-ahead-cache-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const std::string cache = std::string(folder) + "/cache.sqlite";
    std::printf("\n| with a cache | threads | time | against the first search | texts as without announcing |\n"
                "|---|---|---|---|---|\n");
    const auto [cold, first] = run(argv[1], items, cores, true, cache);
    std::printf("| first search, empty cache | %d | %.1f s | 1 | %s |\n", cores, first,
                cold == reference ? "yes" : "NO");
    for (const int threads : {cores, 1}) {
        const auto [warm, seconds] = run(argv[1], items, threads, true, cache);
        std::printf("| second search | %d | %.2f s | %.3f | %s |\n", threads, seconds, seconds / first,
                    warm == reference ? "yes" : "NO");
    }
    std::ifstream db(cache, std::ios::ate | std::ios::binary);
    std::printf("\ncache on disk: %.0f bytes per file\n", static_cast<double>(db.tellg()) / items.size());
    std::filesystem::remove_all(folder);
    return 0;
}
