// Fixture paths and throw-away files shared by the tests that read audio.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>

namespace trmtest {

inline std::string fixture(const std::string &name) { return std::string(TRM_FIXTURE_DIR) + "/" + name; }

inline std::string readAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The threads this process lists.
inline int threadsListed()
{
    std::error_code error;
    const std::filesystem::directory_iterator tasks("/proc/self/task", error);
    return error ? 0 : static_cast<int>(std::distance(tasks, std::filesystem::directory_iterator{}));
}

// Waits, up to `ms` milliseconds, until `done` holds; whether it does.
template <typename Done>
bool within(int ms, Done done)
{
    for (int waited = 0; waited < ms && !done(); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

// The threads of this process once one it started has been joined and is
// gone: a sanitizer's runtime starts one of its own with the first thread,
// and the kernel wakes the joiner a moment before it takes the thread off
// the list.
inline int threadsOnceOneIsJoined()
{
    pid_t tid = 0;
    std::thread([&] { tid = gettid(); }).join();
    const std::string task = "/proc/self/task/" + std::to_string(tid);
    within(1000, [&] { return !std::filesystem::exists(task); });
    return threadsListed();
}

// A file with the given bytes and extension, removed again when it goes.
class TempFile {
public:
    TempFile(const std::string &bytes, const std::string &extension)
    {
        static int counter = 0;
        path_ = (std::filesystem::temp_directory_path() /
                 ("trm-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + extension))
                    .string();
        std::ofstream(path_, std::ios::binary) << bytes;
    }
    ~TempFile() { std::remove(path_.c_str()); }
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;
    const char *path() const { return path_.c_str(); }

private:
    std::string path_;
};

inline std::string randomBytes(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char &c : s)
        c = static_cast<char>(rng());
    return s;
}

struct BadInput {
    const char *what;
    std::string bytes;
};

// Files that are not audio of the format their extension claims.
inline std::vector<BadInput> badInputs(const std::string &validSameFormat, const std::string &otherFormat)
{
    const std::string jpeg = std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11) + randomBytes(20000, 4);
    return {
        {"empty", ""},
        {"a few bytes", validSameFormat.substr(0, 10)},
        {"the first 400 bytes", validSameFormat.substr(0, 400)},
        {"random bytes", randomBytes(200000, 1)},
        {"text", std::string(5000, 'x') + "The quick brown fox\n"},
        {"a JPEG", jpeg},
        {"the other format", otherFormat},
        {"a valid start, then junk", validSameFormat.substr(0, 6000) + randomBytes(200000, 2)},
        {"frame syncs in junk",
         [] {
             // 0xFFFB is an MPEG-1 Layer III header start; scatter them.
             std::string s = randomBytes(100000, 3);
             for (std::size_t i = 0; i + 4 < s.size(); i += 417) {
                 s[i] = '\xFF';
                 s[i + 1] = '\xFB';
                 s[i + 2] = '\x90';
             }
             return s;
         }()},
    };
}

} // namespace trmtest
