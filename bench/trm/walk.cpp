// What counting an MP3's frames from its Info frame saves against walking
// every frame header. Per variant, one file of each recording: how many were
// counted, opening them all (medians of 9, in this process) and signing them
// all in a fresh load (medians of 9, interleaved), walked (TRM_MPEG_WALK=1)
// and counted, with the ratio. Then the whole corpus in folder order, signed
// in one load both ways (announced, 6 threads): time, and how many texts
// differ.
//
//   walk LIB MANIFEST
#include "decoder_mpg123.h"

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Entry = int (*)(const char *, char *, int, const char *, int);
using Announce = int (*)(const char *const *, int);

struct Item {
    std::string format, recording, variant, path;
};

double seconds(const std::function<void()> &work)
{
    const auto t0 = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// In a child, so that each run is a fresh load that reads TRM_MPEG_WALK
// anew: the texts, one line per file.
std::string sign(const char *lib, const std::vector<Item> &items, bool walk, bool announce)
{
    char name[] = "/tmp/trm-walk-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        if (walk)
            setenv("TRM_MPEG_WALK", "1", 1);
        setenv("TRM_THREADS", "6", 1);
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
    waitpid(pid, nullptr, 0);
    close(fd);
    std::ifstream in(name);
    std::stringstream texts;
    texts << in.rdbuf();
    unlink(name);
    return texts.str();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s LIB MANIFEST\n", argv[0]);
        return 2;
    }
    const char *lib = argv[1];
    std::vector<Item> items;
    std::ifstream in(argv[2]);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string f[5];
        for (std::string &x : f)
            std::getline(fields, x, '\t');
        if (f[1] != "long")
            items.push_back({f[0], f[1], f[2], f[4]});
    }
    setvbuf(stdout, nullptr, _IOLBF, 0);
    unsetenv("TRM_CACHE");

    std::printf("| variant | files | counted | open, walked | open, counted | counted / walked | sign, walked | sign, "
                "counted | counted / walked |\n|---|---|---|---|---|---|---|---|---|\n");
    for (const char *variant : {"plain", "cbr128", "ffmpeg"}) {
        std::vector<Item> unique;
        for (const Item &it : items)
            if (it.format == "mp3" && it.variant == variant && it.recording[0] == 'r')
                unique.push_back(it);
        int counted = 0;
        for (const Item &it : unique) {
            trm::MpegFrames found = trm::MpegFrames::walked;
            trm::openMpeg(it.path.c_str(), false, &found);
            counted += found == trm::MpegFrames::counted;
        }
        std::vector<double> openWalked, openCounted, signWalked, signCounted;
        for (int run = 0; run < 9; ++run) {
            for (const bool walk : {true, false}) {
                (walk ? openWalked : openCounted).push_back(seconds([&] {
                    for (const Item &it : unique)
                        trm::openMpeg(it.path.c_str(), walk, nullptr);
                }));
                (walk ? signWalked : signCounted).push_back(seconds([&] { sign(lib, unique, walk, false); }));
            }
        }
        const double ow = median(openWalked), oc = median(openCounted);
        const double sw = median(signWalked), sc = median(signCounted);
        std::printf("| %s | %zu | %d | %.0f ms | %.0f ms | %.2f | %.0f ms | %.0f ms | %.2f |\n", variant, unique.size(),
                    counted, ow * 1000, oc * 1000, oc / ow, sw * 1000, sc * 1000, sc / sw);
    }

    std::string walkedTexts, countedTexts;
    const double walked = seconds([&] { walkedTexts = sign(lib, items, true, true); });
    const double counted = seconds([&] { countedTexts = sign(lib, items, false, true); });
    std::istringstream a(walkedTexts), b(countedTexts);
    int differ = 0, files = 0;
    for (std::string x, y; std::getline(a, x) && std::getline(b, y); ++files)
        differ += x != y;
    std::printf("\n| whole corpus, folder order, one load | files | walked | counted | counted / walked | texts that "
                "differ |\n|---|---|---|---|---|---|\n| announced, 6 threads | %d of %zu | %.1f s | %.1f s | %.2f | "
                "%d |\n",
                files, items.size(), walked, counted, counted / walked, differ);
    return differ == 0 && files == static_cast<int>(items.size()) ? 0 : 1;
}
