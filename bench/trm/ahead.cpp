// Deciding announced files on many threads: the whole corpus signed in
// folder order in one load, every file announced first, at 1, 2, 4 and all
// threads, and once without an announcement (in call order); time, speed-up
// against one thread, and whether every text is the one a single thread
// gave. Then the same with a cache: a first search into an empty one, and a
// second search of the unchanged corpus, at all threads and at one.
//
//   ahead LIB MANIFEST
#include "fresh_load.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using trmbench::Item;

// Peak resident memory of the last run's process, in MiB.
double g_peakMib = 0;

// A fresh load with its own TRM_THREADS (0: unset) and cache: the texts
// (one line per file), and the seconds taken.
std::pair<std::string, double> run(const char *lib, const std::vector<Item> &items, int threads, bool announce,
                                   const std::string &cache = "")
{
    std::vector<std::pair<std::string, std::string>> env;
    if (threads > 0)
        env.push_back({"TRM_THREADS", std::to_string(threads)});
    if (!cache.empty())
        env.push_back({"TRM_CACHE", cache});
    const trmbench::Load load = trmbench::signInFreshLoad(lib, items, announce, env);
    g_peakMib = load.peakMib;
    return {load.texts, load.seconds};
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s LIB MANIFEST\n", argv[0]);
        return 2;
    }
    const std::vector<Item> items = trmbench::readManifest(argv[2]);
    setvbuf(stdout, nullptr, _IOLBF, 0);
    unsetenv("TRM_CACHE");
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    [[maybe_unused]] const auto [inCallOrder, plain] = run(argv[1], items, 0, false);
    const double plainMib = g_peakMib;
    const auto [reference, one] = run(argv[1], items, 1, true);
    std::printf("| threads | files | time | speed-up against 1 thread | texts as at 1 thread | peak RSS |\n"
                "|---|---|---|---|---|---|\n");
    std::printf("| not announced, in call order | %zu | %.1f s (%.3f of announced) | | | %.0f MiB |\n", items.size(),
                plain, plain / one, plainMib);
    std::printf("| 1 | %zu | %.1f s | 1 | | %.0f MiB |\n", items.size(), one, g_peakMib);
    for (const int threads : {2, 4, cores}) {
        const auto [texts, seconds] = run(argv[1], items, threads, true);
        std::printf("| %d | %zu | %.1f s | %.2f | %s | %.0f MiB |\n", threads, items.size(), seconds, one / seconds,
                    texts == reference ? "yes" : "NO", g_peakMib);
    }

    char folder[] = "/tmp/trm-ahead-cache-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const std::string cache = std::string(folder) + "/cache.sqlite";
    std::printf("\n| with a cache | threads | time | against the first search | texts as at 1 thread |\n"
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
