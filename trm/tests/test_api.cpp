// Drives the built library through its C interface, loaded the way the
// program loads it.
#include "support.h"
#include "trm/trm.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <map>

namespace {

using trmtest::fixture;
using Entry = int (*)(const char *, char *, int, const char *, int);

class Library {
public:
    Library() : handle_(dlopen(TRM_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL))
    {
        if (handle_) {
            mp3 = reinterpret_cast<Entry>(dlsym(handle_, "MP3_generateTRM"));
            ogg = reinterpret_cast<Entry>(dlsym(handle_, "OggVorbis_generateTRM"));
        }
    }
    ~Library()
    {
        if (handle_)
            dlclose(handle_);
    }
    Library(const Library &) = delete;
    Library &operator=(const Library &) = delete;
    bool loaded() const { return handle_ && mp3 && ogg; }

    Entry mp3 = nullptr;
    Entry ogg = nullptr;

private:
    void *handle_;
};

constexpr char kUntouched = '\x5a';

struct Outcome {
    int result;
    std::string text;
    std::array<char, 64> buffer;
};

// Calls the entry point as the program does, into a buffer larger than the
// 40 bytes promised so that any overrun shows.
Outcome call(Entry entry, const std::string &path)
{
    Outcome o{};
    o.buffer.fill(kUntouched);
    o.result = entry(path.c_str(), o.buffer.data(), 0, "", 0);
    if (o.result == 0 && std::memchr(o.buffer.data(), '\0', TRM_SIGNATURE_BUFFER_SIZE))
        o.text = o.buffer.data();
    return o;
}

std::string sign(Entry entry, const std::string &path)
{
    const Outcome o = call(entry, path);
    EXPECT_EQ(o.result, 0) << path;
    return o.text;
}

class Api : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(lib.loaded()) << dlerror(); }
    Library lib;
};

TEST_F(Api, SuccessWritesAShortPrintableTextAndNothingBeyondIt)
{
    for (const auto &[entry, file] : {std::pair{lib.mp3, "a.mp3"}, std::pair{lib.ogg, "a.ogg"}}) {
        const Outcome o = call(entry, fixture(file));
        ASSERT_EQ(o.result, 0) << file;
        const std::size_t n = o.text.size();
        ASSERT_GT(n, 0u) << "no terminator within 40 bytes";
        ASSERT_LE(n, 39u);
        for (char c : o.text)
            EXPECT_TRUE(c > ' ' && c < 127) << file << ": byte " << static_cast<int>(c);
        // The form the header gives today: 32 lowercase hexadecimal digits.
        EXPECT_EQ(n, 32u) << file << ": " << o.text;
        EXPECT_EQ(o.text.find_first_not_of("0123456789abcdef"), std::string::npos) << file << ": " << o.text;
        for (std::size_t i = n + 1; i < o.buffer.size(); ++i)
            EXPECT_EQ(o.buffer[i], kUntouched) << file << ": byte " << i << " written";
    }
}

TEST_F(Api, FailureLeavesTheBufferAlone)
{
    const std::string mp3 = trmtest::readAll(fixture("a.mp3"));
    const std::string ogg = trmtest::readAll(fixture("a.ogg"));
    for (const auto &[entry, same, other, extension] :
         {std::tuple{lib.mp3, mp3, ogg, ".mp3"}, std::tuple{lib.ogg, ogg, mp3, ".ogg"}}) {
        for (const trmtest::BadInput &bad : trmtest::badInputs(same, other)) {
            const trmtest::TempFile f(bad.bytes, extension);
            const Outcome o = call(entry, f.path());
            EXPECT_NE(o.result, 0) << extension << ": " << bad.what;
            for (char c : o.buffer)
                ASSERT_EQ(c, kUntouched) << extension << ": " << bad.what;
        }
        for (const char *path : {"", "/nonexistent/a.mp3", TRM_FIXTURE_DIR}) {
            const Outcome o = call(entry, path);
            EXPECT_NE(o.result, 0) << '"' << path << '"';
            for (char c : o.buffer)
                ASSERT_EQ(c, kUntouched) << path;
        }
        std::array<char, 40> buffer{};
        EXPECT_NE(entry(nullptr, buffer.data(), 0, "", 0), 0);
        EXPECT_NE(entry(fixture("a.mp3").c_str(), nullptr, 0, "", 0), 0);
    }
}

TEST_F(Api, SameRecordingSameText)
{
    struct Group {
        Entry entry;
        std::vector<const char *> files;
    };
    const Group groups[] = {
        // other tags, no encoder header frame, another bit rate, 1 dB louder
        {lib.mp3, {"a.mp3", "a_retag.mp3", "a_noheader.mp3", "a_v6.mp3", "a_gain.mp3"}},
        {lib.ogg, {"a.ogg", "a_retag.ogg", "a_q2.ogg", "a_gain.ogg"}},
    };
    for (const Group &g : groups) {
        const std::string first = sign(g.entry, fixture(g.files[0]));
        for (const char *f : g.files)
            EXPECT_EQ(sign(g.entry, fixture(f)), first) << f << " vs " << g.files[0];
    }
}

TEST_F(Api, OtherRecordingsOtherTexts)
{
    struct Pair {
        const char *what, *left, *right;
    };
    const Pair pairs[] = {
        {"different speech of equal length", "a", "b"},
        {"the same recording cut 30 s shorter", "c", "c_cut"},
        {"silence of different lengths", "silence10", "silence12"},
        {"different speech after equally long silence", "hidden_a", "hidden_b"},
    };
    for (const auto &[entry, extension] : {std::pair{lib.mp3, ".mp3"}, std::pair{lib.ogg, ".ogg"}}) {
        for (const Pair &p : pairs) {
            const std::string left = sign(entry, fixture(p.left + std::string(extension)));
            const std::string right = sign(entry, fixture(p.right + std::string(extension)));
            EXPECT_NE(left, right) << extension << ": " << p.what;
        }
    }
}

TEST_F(Api, AZeroedTailSignsAsTheFileUnlessItOutweighsIt)
{
    // A preallocated or partial download: the audio, then zeros (a sparse
    // tail, which costs no disk).
    const std::string a = trmtest::readAll(fixture("a.ogg"));
    const std::string text = sign(lib.ogg, fixture("a.ogg"));
    for (const std::uintmax_t zeros : {std::uintmax_t{200000}, std::uintmax_t{20} << 30}) {
        const trmtest::TempFile f(a, ".ogg");
        std::filesystem::resize_file(f.path(), a.size() + zeros);
        const Outcome o = call(lib.ogg, f.path());
        if (zeros < a.size()) {
            EXPECT_EQ(o.result, 0) << zeros;
            EXPECT_EQ(o.text, text) << zeros;
        } else {
            EXPECT_NE(o.result, 0) << zeros;
            for (char c : o.buffer)
                ASSERT_EQ(c, kUntouched) << zeros;
        }
    }
}

TEST_F(Api, ShortFilesAreSignedFromHalfASecondOn)
{
    // 2 s, and 0.6 s at 48 kHz: every window overlaps the others or runs
    // past the end, and the text must still be a real one.
    std::vector<std::string> texts;
    for (const auto &[entry, file] : {std::pair{lib.mp3, "short.mp3"}, std::pair{lib.mp3, "tiny.mp3"},
                                      std::pair{lib.ogg, "short.ogg"}}) {
        const Outcome o = call(entry, fixture(file));
        ASSERT_EQ(o.result, 0) << file;
        EXPECT_FALSE(o.text.empty()) << file;
        texts.push_back(o.text);
    }
    EXPECT_NE(texts[0], texts[1]);
}

TEST(ApiReload, SameFilesInTheSameOrderGiveTheSameTexts)
{
    const std::vector<std::string> files = {"c.mp3", "a.mp3", "b.mp3", "a_v6.mp3", "c_cut.mp3", "a.ogg"};
    std::vector<std::vector<std::string>> runs;
    for (int run = 0; run < 2; ++run) {
        Library lib; // a fresh load starts with no groups
        ASSERT_TRUE(lib.loaded());
        std::vector<std::string> texts;
        for (const std::string &f : files)
            texts.push_back(sign(f.ends_with(".ogg") ? lib.ogg : lib.mp3, fixture(f)));
        runs.push_back(texts);
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(runs[0][1], runs[0][3]); // a and its re-encode, across the other files
}

TEST(ApiChains, AChainSignsApartFromEachOfItsRecordings)
{
    // Recordings joined end to end, the first of an odd number of samples;
    // the second adds 2 s, so the chain and the first alone are weighed
    // against each other. Either may come first.
    const std::vector<std::vector<std::string>> orders = {
        {"chain_close.ogg", "c_odd.ogg", "short.ogg", "chain_odd.ogg", "chain_three.ogg"},
        {"c_odd.ogg", "short.ogg", "chain_close.ogg"},
    };
    for (const std::vector<std::string> &files : orders) {
        SCOPED_TRACE(files[0] + " first");
        Library lib;
        ASSERT_TRUE(lib.loaded());
        std::map<std::string, std::string> texts;
        for (const std::string &f : files) {
            texts[f] = sign(lib.ogg, fixture(f));
            EXPECT_FALSE(texts[f].empty()) << f;
        }
        EXPECT_NE(texts["chain_close.ogg"], texts["c_odd.ogg"]);
        EXPECT_NE(texts["chain_close.ogg"], texts["short.ogg"]);
    }
}

} // namespace
