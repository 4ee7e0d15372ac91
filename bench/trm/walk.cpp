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
#include "fresh_load.h"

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
using trmbench::Item;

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

// A fresh load, which reads TRM_MPEG_WALK anew: the texts, one line per file.
std::string sign(const char *lib, const std::vector<Item> &items, bool walk, bool announce)
{
    std::vector<std::pair<std::string, std::string>> env = {{"TRM_THREADS", "6"}};
    if (walk)
        env.push_back({"TRM_MPEG_WALK", "1"});
    return trmbench::signInFreshLoad(lib, items, announce, env).texts;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s LIB MANIFEST\n", argv[0]);
        return 2;
    }
    const char *lib = argv[1];
    const std::vector<Item> items = trmbench::readManifest(argv[2]);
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
