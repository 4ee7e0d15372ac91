// Drives the built library through its C interface, loaded the way the
// program loads it.
#include "support.h"
#include "trm/trm.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <array>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <thread>
#include <tuple>
#include <fstream>
#include <chrono>
#include <cstdlib>

namespace {

using trmtest::fixture;
using Entry = int (*)(const char *, char *, int, const char *, int);
using Announce = int (*)(const char *const *, int);

// Holds the shared library open for its own lifetime and looks its entry points up by name, so the
// tests below reach it through plain function pointers. What the library has learnt from earlier
// files lives in the load. While one handle is open, another dlopen of the same path hands back
// the same instance with that state, so a test that needs a clean start must let the previous
// Library go out of scope first.
class Library {
public:
    // RTLD_NOW turns an unresolved symbol into a failed load here instead of a crash in some later
    // call, and RTLD_LOCAL keeps the library's symbols from serving lookups elsewhere in the test
    // program.
    Library() : handle_(dlopen(TRM_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL))
    {
        // A null handle must not reach dlsym: on Linux it equals RTLD_DEFAULT and would search the
        // whole process instead of reporting that the load failed.
        if (handle_) {
            mp3 = reinterpret_cast<Entry>(dlsym(handle_, "MP3_generateTRM"));
            ogg = reinterpret_cast<Entry>(dlsym(handle_, "OggVorbis_generateTRM"));
            announce = reinterpret_cast<Announce>(dlsym(handle_, "TRM_announceFiles"));
        }
    }
    ~Library()
    {
        if (handle_)
            dlclose(handle_);
    }
    // A copy would close the same handle a second time.
    Library(const Library &) = delete;
    Library &operator=(const Library &) = delete;
    // Leaves `announce` out, so a test that announces files has to check that pointer as well.
    bool loaded() const { return handle_ && mp3 && ogg; }

    Entry mp3 = nullptr;
    Entry ogg = nullptr;
    Announce announce = nullptr;

private:
    void *handle_;
};

// Neither zero nor a lowercase hexadecimal digit, so a byte left alone can be mistaken neither for
// the terminator nor for part of a text.
constexpr char kUntouched = '\x5a';

// What one call returned and wrote. `text` stays empty unless the call succeeded and ended its
// text within the promised size, so a result of 0 with an empty text also means a missing
// terminator.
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
    // The terminator is looked for first because the fill holds no zero: building a string from an
    // unterminated buffer would read past the array.
    if (o.result == 0 && std::memchr(o.buffer.data(), '\0', TRM_SIGNATURE_BUFFER_SIZE))
        o.text = o.buffer.data();
    return o;
}

// For tests that expect success. A failure is recorded with the path and the test goes on with
// whatever text there is, since an ASSERT cannot return from a function that yields a value.
std::string sign(Entry entry, const std::string &path)
{
    const Outcome o = call(entry, path);
    EXPECT_EQ(o.result, 0) << path;
    return o.text;
}

// GoogleTest builds a new fixture object for each test, so each TEST_F starts with a Library of
// its own, while the calls within one test share its state.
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
        // Both bounds together also reject bytes above 127, whether char is signed (negative, so
        // below the space) or unsigned (too large).
        for (char c : o.text)
            EXPECT_TRUE(c > ' ' && c < 127) << file << ": byte " << static_cast<int>(c);
        // The form the header gives today: 32 lowercase hexadecimal digits.
        EXPECT_EQ(n, 32u) << file << ": " << o.text;
        EXPECT_EQ(o.text.find_first_not_of("0123456789abcdef"), std::string::npos) << file << ": " << o.text;
        // Byte n is the terminator, so the check starts behind it: for a text of 32 digits, bytes
        // 33 to 63 must still hold the fill, those inside the promised 40 included.
        for (std::size_t i = n + 1; i < o.buffer.size(); ++i)
            EXPECT_EQ(o.buffer[i], kUntouched) << file << ": byte " << i << " written";
    }
}

TEST_F(Api, FailureLeavesTheBufferAlone)
{
    const std::string mp3 = trmtest::readAll(fixture("a.mp3"));
    const std::string ogg = trmtest::readAll(fixture("a.ogg"));
    // Each entry point gets a valid file of its own format, from which the damaged inputs are cut,
    // and one of the other format, which it must refuse.
    for (const auto &[entry, same, other, extension] :
         {std::tuple{lib.mp3, mp3, ogg, ".mp3"}, std::tuple{lib.ogg, ogg, mp3, ".ogg"}}) {
        for (const trmtest::BadInput &bad : trmtest::badInputs(same, other)) {
            const trmtest::TempFile f(bad.bytes, extension);
            const Outcome o = call(entry, f.path());
            EXPECT_NE(o.result, 0) << extension << ": " << bad.what;
            // ASSERT leaves the test at the first changed byte, where EXPECT could report the same
            // overrun up to 64 times.
            for (char c : o.buffer)
                ASSERT_EQ(c, kUntouched) << extension << ": " << bad.what;
        }
        // An empty path, a file that does not exist, and a directory, which can be opened on Linux
        // but not read as a file.
        for (const char *path : {"", "/nonexistent/a.mp3", TRM_FIXTURE_DIR}) {
            const Outcome o = call(entry, path);
            EXPECT_NE(o.result, 0) << '"' << path << '"';
            for (char c : o.buffer)
                ASSERT_EQ(c, kUntouched) << path;
        }
        std::array<char, 40> buffer{};
        // Null arguments must come back as failures too: first the path, then the buffer.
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
    // The first file of a group is signed before the others, so they are matched against it. The
    // inner loop then signs it once more, which also checks that a repeated call gives the same
    // text.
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
    // All pairs go through one load, so by the time a later pair is signed the library already
    // knows the earlier recordings. Just the two sides of a pair are compared with each other.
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
    // About 200 kB, then 20 GiB. The shift needs the wide type: 20 << 30 is 21474836480, which
    // does not fit an int.
    for (const std::uintmax_t zeros : {std::uintmax_t{200000}, std::uintmax_t{20} << 30}) {
        const trmtest::TempFile f(a, ".ogg");
        std::filesystem::resize_file(f.path(), a.size() + zeros);
        const Outcome o = call(lib.ogg, f.path());
        // Which outcome is expected follows from the fixture's size, not from the loop position: a
        // tail shorter than the audio file must sign as the file does, and one at least as long
        // must fail.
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
    for (const auto &[entry, file] :
         {std::pair{lib.mp3, "short.mp3"}, std::pair{lib.mp3, "tiny.mp3"}, std::pair{lib.ogg, "short.ogg"}}) {
        const Outcome o = call(entry, fixture(file));
        ASSERT_EQ(o.result, 0) << file;
        EXPECT_FALSE(o.text.empty()) << file;
        texts.push_back(o.text);
    }
    // Compares the two MP3 files, short.mp3 and tiny.mp3; short.ogg comes third and has just to
    // sign.
    EXPECT_NE(texts[0], texts[1]);
}

// Byte-identical and retagged copies in other folders, among near copies
// of the same speech, in shuffled orders, each order in a fresh load.
TEST(ApiCopies, ShareATextInAnyOrder)
{
    // The process id in the name keeps test programs running side by side out of each other's
    // folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("trm-copies-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "elsewhere");
    struct File {
        std::string path;
        int stream; // 0: a near copy, on its own
    };
    std::vector<File> files;
    // Equal numbers other than 0 mark files that must share a text. The file without the encoder's
    // header frame has a number of its own, because that frame is no tag and its absence makes
    // another stream. With the three copies this makes 13 files: three of stream 1, two of stream
    // 2, four of stream 3 and four near copies.
    for (const auto &[name, stream, copied] :
         {std::tuple{"a.mp3", 1, true}, std::tuple{"a_retag.mp3", 1, false}, std::tuple{"a_noheader.mp3", 2, true},
          std::tuple{"a_v6.mp3", 0, false}, std::tuple{"a_gain.mp3", 0, false}, std::tuple{"a.ogg", 3, true},
          std::tuple{"a_retag.ogg", 3, false}, std::tuple{"a_longtag.ogg", 3, false}, std::tuple{"a_q2.ogg", 0, false},
          std::tuple{"a_gain.ogg", 0, false}}) {
        files.push_back({fixture(name), stream});
        if (copied) {
            const std::filesystem::path copy = dir / "elsewhere" / name;
            // Overwriting lets the test run again over a folder left behind by an earlier run that
            // had the same process id.
            std::filesystem::copy_file(fixture(name), copy, std::filesystem::copy_options::overwrite_existing);
            files.push_back({copy.string(), stream});
        }
    }
    // The fixed seed repeats the same six orders on each run with the same standard library, so an
    // order that fails can be reproduced.
    std::mt19937 rng(23);
    for (int order = 0; order < 6; ++order) {
        std::shuffle(files.begin(), files.end(), rng);
        Library lib;
        ASSERT_TRUE(lib.loaded());
        std::map<int, std::set<std::string>> texts;
        for (const File &f : files)
            texts[f.stream].insert(sign(f.path.ends_with(".ogg") ? lib.ogg : lib.mp3, f.path));
        // Stream 0 is left out: its files differ in their audio bytes, and whether they join the
        // others may depend on the order.
        for (const int stream : {1, 2, 3})
            EXPECT_EQ(texts[stream].size(), 1u) << "order " << order << ", stream " << stream;
    }
    std::filesystem::remove_all(dir);
}

// Compared, a copy could no longer join a group whose first file has gone;
// its stream still remembers the text.
TEST(ApiCopies, AStreamSeenBeforeNeedsNoComparison)
{
    for (const auto &[mp3, original, retagged, reencoded, extension] :
         {std::tuple{true, "a.mp3", "a_retag.mp3", "a_v6.mp3", ".mp3"},
          std::tuple{false, "a.ogg", "a_longtag.ogg", "a_q2.ogg", ".ogg"}}) {
        Library lib;
        ASSERT_TRUE(lib.loaded());
        const Entry entry = mp3 ? lib.mp3 : lib.ogg;
        std::string first;
        {
            // Lives just for this block, so the file is already deleted when the next ones are
            // signed.
            const trmtest::TempFile gone(trmtest::readAll(fixture(original)), extension);
            first = sign(entry, gone.path());
        }
        // Retagging leaves the stream as it was, so its digest finds the text without the deleted
        // file being opened.
        EXPECT_EQ(sign(entry, fixture(retagged)), first) << retagged;
        // The re-encode has another stream and would have to be compared with the deleted file, so
        // it gets a text of its own. SameRecordingSameText shows that a_v6.mp3 and a_q2.ogg do
        // share the text while the original exists.
        EXPECT_NE(sign(entry, fixture(reencoded)), first) << reencoded;
    }
}

// Sets TRM_THREADS for the loads made while it lives; 0 leaves it unset.
class Threads {
public:
    explicit Threads(int n)
    {
        if (n > 0)
            setenv("TRM_THREADS", std::to_string(n).c_str(), 1);
    }
    // Removes the variable even when the constructor set nothing, so a value from the surrounding
    // environment does not outlast the first object.
    ~Threads() { unsetenv("TRM_THREADS"); }
    Threads(const Threads &) = delete;
    Threads &operator=(const Threads &) = delete;
};

struct Call {
    std::string path;
    // Names the entry point, not the file's format: some calls pair an Ogg file with the MP3 entry
    // point in order to fail.
    bool mp3; // which entry point
};

// The pointers lead into the strings of `calls`, which must stay alive and unchanged for as long
// as the result is used.
std::vector<const char *> pathsOf(const std::vector<Call> &calls)
{
    std::vector<const char *> paths;
    for (const Call &c : calls)
        paths.push_back(c.path.c_str());
    return paths;
}

// Results and texts of `calls` in a fresh load with `threads` reading ahead,
// every file announced first; threads 0: nothing announced.
std::vector<std::pair<int, std::string>> signAll(const std::vector<Call> &calls, int threads)
{
    // Declared before the library, so the variable is set when the load happens and is removed
    // after the unload, members of a scope being destroyed in reverse order.
    const Threads env(threads);
    Library lib;
    EXPECT_TRUE(lib.loaded() && lib.announce);
    if (threads > 0) {
        const std::vector<const char *> paths = pathsOf(calls);
        EXPECT_EQ(lib.announce(paths.data(), static_cast<int>(paths.size())), 0);
    }
    std::vector<std::pair<int, std::string>> out;
    for (const Call &c : calls) {
        const Outcome o = call(c.mp3 ? lib.mp3 : lib.ogg, c.path);
        // Any failure code becomes 1, so runs are compared by whether a call failed and by its
        // text, not by the particular code.
        out.emplace_back(o.result == 0 ? 0 : 1, o.text);
    }
    return out;
}

TEST(ApiAnnounced, TextsDependNeitherOnTheCallOrderNorOnTheThreads)
{
    const trmtest::TempFile junk(trmtest::randomBytes(200000, 5), ".mp3");
    struct Folder {
        const char *what;
        std::vector<Call> calls;
    };
    const Folder folders[] = {
        {"copies",
         {{fixture("a.mp3"), true},
          {fixture("a_retag.mp3"), true},
          {fixture("a_noheader.mp3"), true},
          {fixture("a_v6.mp3"), true},
          {fixture("a_gain.mp3"), true},
          {fixture("a.ogg"), false},
          {fixture("a_retag.ogg"), false},
          {fixture("a_longtag.ogg"), false},
          {fixture("a_q2.ogg"), false},
          {fixture("a_gain.ogg"), false},
          {fixture("a.mp3"), true}}},
        {"edits",
         {{fixture("c.mp3"), true},
          {fixture("c_cut.mp3"), true},
          {fixture("a.mp3"), true},
          {fixture("b.mp3"), true},
          {fixture("hidden_a.mp3"), true},
          {fixture("hidden_b.mp3"), true},
          {fixture("c.ogg"), false},
          {fixture("c_cut.ogg"), false},
          {fixture("b.ogg"), false}}},
        {"silence and short files",
         {{fixture("silence10.mp3"), true},
          {fixture("silence12.ogg"), false},
          {fixture("silence12.mp3"), true},
          {fixture("silence10.ogg"), false},
          {fixture("short.mp3"), true},
          {fixture("tiny.mp3"), true},
          {fixture("short.ogg"), false}}},
        {"failures among files that sign",
         {{junk.path(), true},
          {fixture("a.mp3"), true},
          {"/nonexistent/x.mp3", true},
          {fixture("a.ogg"), true},
          {fixture("b.mp3"), false},
          {fixture("b.ogg"), false},
          {TRM_FIXTURE_DIR, true}}},
    };
    for (const Folder &f : folders) {
        // One thread decides every file itself, in rank order.
        const auto alone = signAll(f.calls, 1);
        // Failures are those of calls that read the files themselves.
        const auto unannounced = signAll(f.calls, 0);
        // Compares success and failure but not the texts, since without an announcement those may
        // depend on the order of the calls.
        for (std::size_t i = 0; i < alone.size(); ++i)
            EXPECT_EQ(alone[i].first, unannounced[i].first) << f.what << ": " << f.calls[i].path;
        for (const int threads : {2, 4, 8})
            EXPECT_EQ(signAll(f.calls, threads), alone) << f.what << ", " << threads << " threads";
        // Called the other way round, each file gets the text it got.
        const std::vector<Call> reversed(f.calls.rbegin(), f.calls.rend());
        auto back = signAll(reversed, 4);
        // signAll answers in call order, so the list is turned round again to put each result
        // beside the one `alone` holds for that file.
        std::reverse(back.begin(), back.end());
        EXPECT_EQ(back, alone) << f.what << ", called the other way round";
    }
}

// Whether the texts fall into the groups given, one number per file.
bool groupedAs(const std::vector<std::pair<int, std::string>> &texts, const std::vector<int> &groups)
{
    // Two files must have equal texts exactly when their group numbers are equal. For groups 1, 2,
    // 1, 1 the texts X, Y, X, X pass, while four times X fails at the first and second file. A
    // failed call spoils the grouping as well.
    for (std::size_t i = 0; i < texts.size(); ++i)
        for (std::size_t j = 0; j < texts.size(); ++j)
            if (texts[i].first != 0 || (texts[i].second == texts[j].second) != (groups[i] == groups[j]))
                return false;
    return true;
}

TEST(ApiAnnounced, TheLargestCopyJudgesWhateverComesFirst)
{
    // Called first without an announcement, the 32 kbit/s copy lets in the
    // speech with other speech under it, which the others keep out.
    const std::vector<Call> files = {{fixture("a.mp3"), true},
                                     {fixture("a_mixed.mp3"), true},
                                     {fixture("a_v6.mp3"), true},
                                     {fixture("a_32.mp3"), true}};
    const std::vector<int> groups = {1, 2, 1, 1};
    // Has to start sorted: next_permutation stops after the last order in sequence, so only from
    // here does the loop visit all 24.
    std::vector<std::size_t> order = {0, 1, 2, 3};
    bool orderShowed = false;
    do {
        std::vector<Call> calls;
        for (const std::size_t i : order)
            calls.push_back(files[i]);
        for (const int threads : {0, 1, 4}) {
            const auto called = signAll(calls, threads);
            std::vector<std::pair<int, std::string>> texts(files.size());
            // Puts the results back in the order of `files`, which `groups` follows. With the
            // order 3, 0, 1, 2 the first result belongs to files[3].
            for (std::size_t k = 0; k < order.size(); ++k)
                texts[order[k]] = called[k];
            if (threads > 0)
                EXPECT_TRUE(groupedAs(texts, groups)) << "first called: " << calls[0].path << ", " << threads;
            else
                orderShowed |= !groupedAs(texts, groups);
        }
    } while (std::next_permutation(order.begin(), order.end()));
    // Without one unannounced order that groups the files wrongly, the checks above would pass
    // even if announcing made no difference.
    EXPECT_TRUE(orderShowed) << "no call order showed what announcing mends";
}

TEST(ApiAnnounced, AFileChangedSinceItWasAnnouncedIsReadAgain)
{
    const trmtest::TempFile file(trmtest::readAll(fixture("a.mp3")), ".mp3");
    const std::vector<Call> calls = {{file.path(), true}, {fixture("c.mp3"), true}};
    std::vector<std::pair<int, std::string>> announced;
    {
        const Threads env(4);
        Library lib;
        ASSERT_TRUE(lib.loaded() && lib.announce);
        const std::vector<const char *> paths = pathsOf(calls);
        lib.announce(paths.data(), 2);
        // Time to read both ahead.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // The path stays the same and the content becomes another recording. The temporary stream
        // closes at the end of the statement, so the new bytes are in place before the first call.
        std::ofstream(file.path(), std::ios::binary | std::ios::trunc) << trmtest::readAll(fixture("b.mp3"));
        for (const Call &c : calls)
            announced.emplace_back(0, sign(lib.mp3, c.path));
    }
    // By now the first library has been unloaded, so signAll starts afresh and reads the changed
    // file directly; its texts are what the announced calls should have given.
    EXPECT_EQ(announced, signAll(calls, 0));
}

TEST(ApiAnnounced, AStopOrAnUnloadMidwayLeavesNoThreadBehind)
{
    std::vector<const char *> paths;
    const std::string a = fixture("a.mp3"), c = fixture("c.mp3");
    // The 200 entries alternate between two files, c first; their pointers need both strings to
    // outlive the announcement.
    for (int i = 0; i < 200; ++i)
        paths.push_back(i % 2 ? a.c_str() : c.c_str());
    // Counted before any load. The helper starts and joins a thread first, so that one a sanitizer
    // adds is already part of the count.
    const int before = trmtest::threadsOnceOneIsJoined();
    for (const bool stopFirst : {false, true}) {
        const Threads env(4);
        Library lib;
        ASSERT_TRUE(lib.loaded() && lib.announce);
        ASSERT_EQ(lib.announce(paths.data(), static_cast<int>(paths.size())), 0);
        sign(lib.mp3, c);
        sign(lib.mp3, a);
        EXPECT_GT(trmtest::threadsListed(), before);
        if (stopFirst) {
            // An empty announcement is the stop: it drops what is still waiting. In the other
            // round the unload at the end of the loop body has to end the threads by itself.
            EXPECT_EQ(lib.announce(nullptr, 0), 0);
            sign(lib.mp3, c); // read by the call itself now
        }
    }
    // A thread joined may still be listed for a moment.
    EXPECT_TRUE(trmtest::within(5000, [&] { return trmtest::threadsListed() == before; }))
        << trmtest::threadsListed() << " threads, " << before << " before";
}

TEST(ApiReload, SameFilesInTheSameOrderGiveTheSameTexts)
{
    // The re-encode of a.mp3 comes two places after it, with b.mp3 in between, so it must find its
    // group past another recording.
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
        // Names the order in each failure message, since both orders run the same checks.
        SCOPED_TRACE(files[0] + " first");
        Library lib;
        ASSERT_TRUE(lib.loaded());
        std::map<std::string, std::string> texts;
        for (const std::string &f : files) {
            texts[f] = sign(lib.ogg, fixture(f));
            EXPECT_FALSE(texts[f].empty()) << f;
        }
        // The close chain must differ from both of its parts. The other chains in the first order
        // have just to sign, and being there gives the library more to confuse.
        EXPECT_NE(texts["chain_close.ogg"], texts["c_odd.ogg"]);
        EXPECT_NE(texts["chain_close.ogg"], texts["short.ogg"]);
    }
}

} // namespace
