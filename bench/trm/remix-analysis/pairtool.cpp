// Signs files in one fresh load of the library, in the order given, and
// prints each text: which of them share a group.
// Usage: pairtool LIB FILE...
#include <dlfcn.h>
#include <cstdio>
#include <cstring>

using Entry = int (*)(const char *, char *, int, const char *, int);

int main(int argc, char **argv)
{
    void *h = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!h)
        return 2;
    const auto mp3 = reinterpret_cast<Entry>(dlsym(h, "MP3_generateTRM"));
    const auto ogg = reinterpret_cast<Entry>(dlsym(h, "OggVorbis_generateTRM"));
    for (int i = 2; i < argc; ++i) {
        char text[40] = {};
        const bool isMp3 = std::strstr(argv[i], ".mp3") != nullptr;
        const int r = (isMp3 ? mp3 : ogg)(argv[i], text, 0, nullptr, 0);
        std::printf("%s %d %s\n", text, r, argv[i]);
    }
    return 0;
}
