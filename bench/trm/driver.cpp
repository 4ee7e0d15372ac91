// Benchmark driver for libtrm.so: signs a corpus through the library's C
// interface and reports grouping quality, time against peer tools run on the
// same files, and memory.
//
//   driver quality LIB MANIFEST
//   driver time LIB MANIFEST
//   driver memory LIB MANIFEST
//
// MANIFEST lines: format <TAB> recording <TAB> variant <TAB> seconds <TAB> path.
#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

namespace {

using Entry = int (*)(const char *, char *, int, const char *, int);
using Clock = std::chrono::steady_clock;

struct Item {
    std::string format, recording, variant, path;
    double seconds = 0;
    int result = -1;
    std::string text;
    double ms = 0;
};

struct Library {
    Entry mp3, ogg;
    Entry of(const std::string &format) const { return format == "mp3" ? mp3 : ogg; }
};

Library load(const char *path)
{
    void *h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        std::fprintf(stderr, "%s\n", dlerror());
        std::exit(2);
    }
    return {reinterpret_cast<Entry>(dlsym(h, "MP3_generateTRM")),
            reinterpret_cast<Entry>(dlsym(h, "OggVorbis_generateTRM"))};
}

std::vector<Item> readManifest(const char *path)
{
    std::vector<Item> items;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        Item it;
        std::getline(s, it.format, '\t');
        std::getline(s, it.recording, '\t');
        std::getline(s, it.variant, '\t');
        std::string seconds;
        std::getline(s, seconds, '\t');
        it.seconds = std::atof(seconds.c_str());
        std::getline(s, it.path);
        if (!it.path.empty())
            items.push_back(it);
    }
    return items;
}

void sign(const Library &lib, Item &it)
{
    char buffer[40];
    const auto t0 = Clock::now();
    it.result = lib.of(it.format)(it.path.c_str(), buffer, 0, "", 0);
    it.ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    it.text = it.result == 0 ? std::string(buffer, strnlen(buffer, sizeof buffer)) : "";
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

// Wall time of one run of a peer tool, its output discarded.
double runTool(const std::vector<std::string> &argv)
{
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    const auto t0 = Clock::now();
    if (posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&fa);
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

struct Tally {
    long pairs = 0, equal = 0;
    void add(bool e) { ++pairs, equal += e; }
    std::string percent() const
    {
        char b[64];
        std::snprintf(b, sizeof b, "%ld/%ld (%.1f %%)", equal, pairs, pairs ? 100.0 * equal / pairs : 0.0);
        return b;
    }
};

int quality(const Library &lib, std::vector<Item> items)
{
    // One run per format, as one search over a folder of that format would.
    std::map<std::string, std::vector<Item *>> byFormat;
    for (Item &it : items)
        if (it.recording != "long")
            byFormat[it.format].push_back(&it);
    std::printf("| format | case | goal | reached |\n|---|---|---|---|\n");
    for (auto &[format, list] : byFormat) {
        std::map<std::string, std::map<std::string, Item *>> rec; // recording -> variant
        long failed = 0, valid = 0, badFailed = 0, bad = 0;
        double badWorstMs = 0;
        for (Item *it : list) {
            sign(lib, *it);
            if (it->recording == "bad") {
                ++bad;
                badFailed += it->result != 0;
                badWorstMs = std::max(badWorstMs, it->ms);
            } else {
                ++valid;
                failed += it->result != 0;
                rec[it->recording][it->variant] = it;
            }
        }
        const bool isMp3 = format == "mp3";
        const std::vector<std::string> encodes = isMp3
            ? std::vector<std::string>{"cbr128", "cbr192", "cbr320", "v2", "v6"}
            : std::vector<std::string>{"q2", "q5", "q8"};
        const std::string base = isMp3 ? "v2" : "q5";
        Tally retag, reencode, gain, cut, different;
        auto same = [](const Item *a, const Item *b) { return a->result == 0 && b->result == 0 && a->text == b->text; };
        for (auto &[id, v] : rec) {
            if (v.count("retag") && v.count(base))
                retag.add(same(v[base], v["retag"]));
            for (std::size_t i = 0; i < encodes.size(); ++i)
                for (std::size_t j = i + 1; j < encodes.size(); ++j)
                    if (v.count(encodes[i]) && v.count(encodes[j]))
                        reencode.add(same(v[encodes[i]], v[encodes[j]]));
            if (v.count("gain") && v.count(base))
                gain.add(same(v[base], v["gain"]));
            if (v.count("cut"))
                for (auto &[variant, item] : v)
                    if (variant != "cut")
                        cut.add(same(item, v["cut"]));
        }
        for (auto a = rec.begin(); a != rec.end(); ++a)
            for (auto b = std::next(a); b != rec.end(); ++b)
                for (auto &[va, ia] : a->second)
                    for (auto &[vb, ib] : b->second)
                        different.add(same(ia, ib));
        std::printf("| %s | valid files signed | all | %ld/%ld |\n", format.c_str(), valid - failed, valid);
        std::printf("| %s | same stream, other tags | every pair | %s |\n", format.c_str(), retag.percent().c_str());
        std::printf("| %s | re-encodes (%zu settings) | >= 98 %% | %s |\n", format.c_str(), encodes.size(), reencode.percent().c_str());
        std::printf("| %s | gain +1 dB | >= 98 %% | %s |\n", format.c_str(), gain.percent().c_str());
        std::printf("| %s | different recordings | 0 pairs | %ld of %ld pairs equal |\n", format.c_str(), different.equal, different.pairs);
        std::printf("| %s | cut 30 s shorter | 0 pairs | %ld of %ld pairs equal |\n", format.c_str(), cut.equal, cut.pairs);
        std::printf("| %s | corrupt/truncated/empty/foreign | fail, no hang | %ld/%ld failed, slowest %.1f ms |\n",
                    format.c_str(), badFailed, bad, badWorstMs);
        std::printf("| %s | recordings | >= 30 | %zu |\n", format.c_str(), rec.size());
    }
    return 0;
}

int timing(const Library &lib, std::vector<Item> items)
{
    // 3-5 minute tracks only, each format with its common settings; every
    // tool reads the same files, already in the page cache.
    std::map<std::string, std::vector<Item *>> sets;
    for (Item &it : items) {
        if (it.recording == "bad" || it.recording == "long")
            continue;
        if (it.variant == "cbr128" || it.variant == "v2" || it.variant == "q5")
            sets[it.format + " " + it.variant].push_back(&it);
    }
    std::printf("| files | n | libtrm median | fpcalc median | ratio | full decode median | ratio |\n|---|---|---|---|---|---|---|\n");
    for (auto &[name, list] : sets) {
        std::vector<Item *> chosen;
        for (Item *it : list)
            if (it->seconds >= 180 && it->seconds <= 300)
                chosen.push_back(it);
        std::vector<double> ours, fpcalc, full;
        const bool isMp3 = name.rfind("mp3", 0) == 0;
        // Each file's time is the median of a few interleaved runs, which
        // keeps a passing load on the machine from favouring either side.
        constexpr int kRuns = 3;
        for (Item *it : chosen) {
            std::vector<double> o, f, d;
            for (int run = 0; run < kRuns; ++run) {
                sign(lib, *it);
                o.push_back(it->ms);
                f.push_back(runTool({"fpcalc", it->path}));
                d.push_back(isMp3 ? runTool({"mpg123", "-q", "-t", it->path})
                                  : runTool({"oggdec", "-Q", "-o", "/dev/null", it->path}));
            }
            ours.push_back(median(o));
            fpcalc.push_back(median(f));
            full.push_back(median(d));
        }
        const double o = median(ours), f = median(fpcalc), d = median(full);
        std::printf("| %s | %zu | %.1f ms | %.1f ms | %.3f | %.1f ms (%s) | %.3f |\n", name.c_str(), chosen.size(), o, f,
                    f > 0 ? o / f : 0, d, isMp3 ? "mpg123 -t" : "oggdec", d > 0 ? o / d : 0);
    }
    return 0;
}

long readStatus(const char *key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + std::strlen(key) + 1);
    return -1;
}

long fileSize(const std::string &path) { return std::ifstream(path, std::ios::ate | std::ios::binary).tellg(); }

int memory(const Library &lib, std::vector<Item> items)
{
    // Retained: heap in use after signing every valid file, per file and per
    // group.
    std::vector<Item *> valid;
    for (Item &it : items)
        if (it.recording != "bad" && it.recording != "long")
            valid.push_back(&it);
    // Warm-up: one call per format sets up the decoders' one-time state.
    for (const char *format : {"mp3", "ogg"})
        for (Item *it : valid)
            if (it->format == format) {
                Item warm = *it;
                sign(lib, warm);
                break;
            }
    // The measured loop allocates nothing of its own; the texts are fetched
    // afterwards by signing again, which only finds the existing groups.
    const std::size_t before = mallinfo2().uordblks;
    for (Item *it : valid) {
        char buffer[40];
        lib.of(it->format)(it->path.c_str(), buffer, 0, "", 0);
    }
    const std::size_t after = mallinfo2().uordblks;
    std::map<std::string, int> groups;
    for (Item *it : valid) {
        sign(lib, *it);
        if (it->result == 0)
            groups[it->text]++;
    }
    std::printf("retained heap: %.0f bytes per signed file (%zu files), %.0f bytes per group (%zu groups)\n\n",
                double(after - before) / valid.size(), valid.size(), double(after - before) / groups.size(),
                groups.size());

    // Peak: growth of the resident set during one call, each call in a fresh
    // process; the shortest regular track against the long one, per format.
    std::vector<Item *> chosen;
    for (const char *format : {"mp3", "ogg"}) {
        Item *small = nullptr, *big = nullptr;
        for (Item &it : items) {
            if (it.format != format || it.recording == "bad")
                continue;
            if (it.recording == "long")
                big = &it;
            else if (it.variant == "v2" || it.variant == "q5")
                if (!small || it.seconds < small->seconds)
                    small = &it;
        }
        for (Item *it : {small, big})
            if (it)
                chosen.push_back(it);
    }
    std::printf("| file | length | size | peak RSS growth of one call |\n|---|---|---|---|\n");
    for (Item *it : chosen) {
        int fds[2];
        if (pipe(fds) != 0)
            return 1;
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            std::ofstream("/proc/self/clear_refs") << "5"; // peak := current
            const long base = readStatus("VmHWM:");
            sign(lib, *it);
            const long delta = readStatus("VmHWM:") - base;
            _exit(write(fds[1], &delta, sizeof delta) == sizeof delta ? 0 : 1);
        }
        close(fds[1]);
        long delta = -1;
        if (read(fds[0], &delta, sizeof delta) != sizeof delta)
            delta = -1;
        close(fds[0]);
        waitpid(pid, nullptr, 0);
        std::printf("| %s | %.0f s | %.1f MB | %ld KiB |\n", it->path.substr(it->path.rfind('/') + 1).c_str(),
                    it->seconds, fileSize(it->path) / 1e6, delta);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s quality|time|memory LIB MANIFEST\n", argv[0]);
        return 2;
    }
    const Library lib = load(argv[2]);
    const std::vector<Item> items = readManifest(argv[3]);
    const std::string mode = argv[1];
    if (mode == "quality")
        return quality(lib, items);
    if (mode == "time")
        return timing(lib, items);
    if (mode == "memory")
        return memory(lib, items);
    return 2;
}
