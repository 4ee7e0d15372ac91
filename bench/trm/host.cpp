// Signs a list of files through libtrm.so's C interface in a plain process or
// in one that first starts a Qt GUI application, as the program's window does,
// and prints the seconds the whole list took: wall clock, then CPU.
//
//   host plain|gui LIB LIST     (LIST: format <TAB> path, one file a line)
#include <QGuiApplication>

#include <dlfcn.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

using Entry = int (*)(const char *, char *, int, const char *, int);

struct File {
    bool mp3;
    std::string path;
};

std::vector<File> readList(const char *path)
{
    std::vector<File> files;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const auto tab = line.find('\t');
        if (tab != std::string::npos)
            files.push_back({line.substr(0, tab) == "mp3", line.substr(tab + 1)});
    }
    return files;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4 || (std::string(argv[1]) != "plain" && std::string(argv[1]) != "gui")) {
        std::fprintf(stderr, "usage: %s plain|gui LIB LIST\n", argv[0]);
        return 2;
    }
    std::unique_ptr<QGuiApplication> app;
    if (std::string(argv[1]) == "gui") {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        int qtArgc = 1;
        app = std::make_unique<QGuiApplication>(qtArgc, argv);
    }
    void *h = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    const auto mp3 = reinterpret_cast<Entry>(dlsym(h, "MP3_generateTRM"));
    const auto ogg = reinterpret_cast<Entry>(dlsym(h, "OggVorbis_generateTRM"));
    const std::vector<File> files = readList(argv[3]);
    long failed = 0;
    const double cpu0 = cpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    // As the program does: every file announced before the first is signed.
    using Announce = int (*)(const char *const *, int);
    if (const auto announce = reinterpret_cast<Announce>(dlsym(h, "TRM_announceFiles"))) {
        std::vector<const char *> paths;
        for (const File &f : files)
            paths.push_back(f.path.c_str());
        announce(paths.data(), static_cast<int>(paths.size()));
    }
    for (const File &f : files) {
        char signature[40];
        failed += (f.mp3 ? mp3 : ogg)(f.path.c_str(), signature, 0, "", 0) != 0;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%.3f %.3f\n", seconds, cpuSeconds() - cpu0);
    return failed ? 1 : 0;
}
