// Peak memory of one load that announces every file of a list and signs
// them all, in list order: the process's VmHWM once the library is loaded
// and at the end, its VmRSS at the end, the seconds taken and how many
// files failed.
//
//   memory100k LIB LIST    (LIST: one "format<TAB>path" a line)
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Entry = int (*)(const char *, char *, int, const char *, int);
using Announce = int (*)(const char *const *, int);

long status(const char *field)
{
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::strlen(field)));
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s LIB LIST\n", argv[0]);
        return 2;
    }
    std::vector<std::string> formats, paths;
    std::ifstream in(argv[2]);
    for (std::string line; std::getline(in, line);)
        if (const std::size_t tab = line.find('\t'); tab != std::string::npos) {
            formats.push_back(line.substr(0, tab));
            paths.push_back(line.substr(tab + 1));
        }
    void *h = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    const auto mp3 = reinterpret_cast<Entry>(dlsym(h, "MP3_generateTRM"));
    const auto ogg = reinterpret_cast<Entry>(dlsym(h, "OggVorbis_generateTRM"));
    const auto announce = reinterpret_cast<Announce>(dlsym(h, "TRM_announceFiles"));
    const long loaded = status("VmHWM:");
    const auto t0 = std::chrono::steady_clock::now();
    if (announce) {
        std::vector<const char *> list;
        for (const std::string &p : paths)
            list.push_back(p.c_str());
        announce(list.data(), static_cast<int>(list.size()));
    }
    long failed = 0;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        char text[40] = "";
        failed += (formats[i] == "mp3" ? mp3 : ogg)(paths[i].c_str(), text, 0, "", 0) != 0;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%zu %ld %ld %ld %.1f %ld\n", paths.size(), loaded, status("VmHWM:"), status("VmRSS:"), seconds,
                failed);
    return 0;
}
