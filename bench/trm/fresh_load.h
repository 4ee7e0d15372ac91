// What the library benches share: the corpus's manifest, and one fresh load
// of libtrm.so in a forked child that signs a list of files in order (told
// them first, if asked), so that each run reads its environment anew and
// starts with no groups.
#pragma once

#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace trmbench {

struct Item {
    std::string format, recording, variant, path;
};

// The manifest's files (format recording variant seconds path), but the
// long track, which only the memory figures use.
inline std::vector<Item> readManifest(const char *path)
{
    std::vector<Item> items;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string f[5];
        for (std::string &x : f)
            std::getline(fields, x, '\t');
        if (f[1] != "long")
            items.push_back({f[0], f[1], f[2], f[4]});
    }
    return items;
}

struct Load {
    std::string texts;  // one line per file: its text, or "failed"
    double seconds = 0; // the child's, loading included
    double peakMib = 0; // the child's resident peak
};

// Signs `items` in a child that sets `env` and then loads `lib`.
inline Load signInFreshLoad(const char *lib, const std::vector<Item> &items, bool announce,
                            const std::vector<std::pair<std::string, std::string>> &env = {})
{
    using Entry = int (*)(const char *, char *, int, const char *, int);
    using Announce = int (*)(const char *const *, int);
    char name[] = "/tmp/trm-bench-load-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        return {};
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        for (const auto &[key, value] : env)
            setenv(key.c_str(), value.c_str(), 1);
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
    Load load;
    rusage usage{};
    wait4(pid, nullptr, 0, &usage);
    load.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    load.peakMib = static_cast<double>(usage.ru_maxrss) / 1024;
    close(fd);
    std::ifstream in(name);
    std::stringstream texts;
    texts << in.rdbuf();
    unlink(name);
    load.texts = texts.str();
    return load;
}

} // namespace trmbench
