// libFuzzer target for one entry point (TRM_FUZZ_ENTRY): the input bytes
// become a file, as the entry points only take paths.
#include "trm/trm.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const std::string &inputPath()
{
    static const std::string path = [] {
        const char *dir = std::getenv("TMPDIR");
        std::string p =
            std::string(dir && *dir ? dir : "/tmp") + "/trm-fuzz-" + std::to_string(getpid()) + TRM_FUZZ_EXTENSION;
        std::atexit([] { std::remove(inputPath().c_str()); });
        return p;
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FILE *f = std::fopen(inputPath().c_str(), "wb");
    if (!f)
        std::abort();
    if (size && std::fwrite(data, 1, size, f) != size)
        std::abort();
    std::fclose(f);

    char signature[TRM_SIGNATURE_BUFFER_SIZE + 8];
    for (char &c : signature)
        c = '\x5a';
    const int result = TRM_FUZZ_ENTRY(inputPath().c_str(), signature, 0, "", 0);
    // The contract, checked on every input: a short terminated text on
    // success, an untouched buffer on failure, never a byte past 40.
    for (std::size_t i = TRM_SIGNATURE_BUFFER_SIZE; i < sizeof signature; ++i)
        if (signature[i] != '\x5a')
            std::abort();
    if (result == 0) {
        std::size_t n = 0;
        while (n < TRM_SIGNATURE_BUFFER_SIZE && signature[n] != '\0') {
            if (signature[n] <= ' ' || signature[n] >= 127)
                std::abort();
            ++n;
        }
        if (n == 0 || n == TRM_SIGNATURE_BUFFER_SIZE)
            std::abort();
    } else {
        for (char c : signature)
            if (c != '\x5a')
                std::abort();
    }
    return 0;
}
