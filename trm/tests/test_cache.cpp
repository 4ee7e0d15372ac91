// The cache of analyses: a second search of an unchanged folder reads no
// file and gives the same texts; a changed file is read again; no fault of
// the cache changes a text or fails a file.
#include "cache.h"
#include "signing.h"
#include "support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>

namespace {

using trmtest::fixture;
namespace fs = std::filesystem;

// Every open and digest of a file, which is every read of one.
std::atomic<int> g_reads{0};
// Each wrapper adds one to the count and then hands on the library's result. The comma sets that
// order, so an open or digest that fails is counted too. One file may add more than one. The count
// is never reset, so a test notes its value and looks at the difference.
std::unique_ptr<trm::AudioSource> openMpeg(const char *p) { return ++g_reads, trm::openMpeg(p); }
std::unique_ptr<trm::AudioSource> openVorbis(const char *p) { return ++g_reads, trm::openVorbis(p); }
std::optional<trm::StreamDigest> digestMpeg(const char *p) { return ++g_reads, trm::digestMpegStream(p); }
std::optional<trm::StreamDigest> digestVorbis(const char *p) { return ++g_reads, trm::digestVorbisStream(p); }
const trm::Format kMp3{openMpeg, digestMpeg, 0}, kOgg{openVorbis, digestVorbis, 1};

// A folder of its own for the cache and the copies a test changes.
class Scratch {
public:
    // The process id keeps test runs at the same time apart, and the counter keeps the folders of
    // one process apart: the second Scratch of process 4242 gets a name ending in
    // "trm-cache-4242-1".
    Scratch() : dir_(fs::temp_directory_path() / ("trm-cache-" + std::to_string(getpid()) + "-" + std::to_string(n_++)))
    {
        fs::create_directories(dir_);
    }
    // Takes the database along with whatever lies beside it. A cache declared after its Scratch is
    // destroyed first, so it has let go of the database before the folder goes. Copying is deleted
    // because two owners would remove the same folder.
    ~Scratch() { fs::remove_all(dir_); }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
    std::string path(const std::string &name) const { return (dir_ / name).string(); }
    // The copy keeps the fixture's name, since signAll picks the format by the extension. A test
    // may change the copy freely, while the fixtures are shared by all tests.
    std::string copy(const std::string &fixtureName) const
    {
        fs::copy_file(fixture(fixtureName), dir_ / fixtureName, fs::copy_options::overwrite_existing);
        return path(fixtureName);
    }

private:
    static inline int n_ = 0;
    fs::path dir_;
};

// Signs `files` in a new load, as the entry points would (the extension
// picks the entry point); "" for a failure.
std::vector<std::string> signAll(const std::vector<std::string> &files, trm::Cache *cache)
{
    // A new matcher for each call means that no group passes from one call to the next; what a
    // second call gains over the first can only come through the cache.
    trm::Matcher matcher;
    std::vector<std::string> texts;
    for (const std::string &f : files)
        texts.push_back(trm::signFile(matcher, cache, nullptr, f.c_str(), f.ends_with(".ogg") ? kOgg : kMp3));
    return texts;
}

// The same with every file analysed first and compared with the groups
// open before each call, as the pool that reads ahead does.
std::vector<std::string> signAllAhead(const std::vector<std::string> &files, trm::Cache *cache)
{
    trm::Matcher matcher;
    std::vector<std::unique_ptr<trm::Analysis>> held;
    for (const std::string &f : files)
        held.push_back(trm::analyse(f.c_str(), f.ends_with(".ogg") ? kOgg : kMp3, true, cache));
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Before file i is signed, each analysis still held is set against the groups the earlier
        // files opened. Three files with an analysis each give calls for 0, 1, 2, then 1, 2, then
        // 2. Entries below i were moved into signFile, so j starts at i; the null check covers a
        // file that gave no analysis.
        for (std::size_t j = i; j < files.size(); ++j)
            if (held[j])
                matcher.workAhead(*held[j], files[j].c_str(), [] { return true; });
        texts.push_back(trm::signFile(matcher, cache, std::move(held[i]), files[i].c_str(),
                                      files[i].ends_with(".ogg") ? kOgg : kMp3));
    }
    return texts;
}

std::vector<std::string> fixtures(std::initializer_list<const char *> names)
{
    std::vector<std::string> v;
    for (const char *n : names)
        v.push_back(fixture(n));
    return v;
}

// The order within a folder matters, as each file is signed after those before it in one matcher.
// The first folder names a.mp3 twice, so the same path also comes up again within one load. The
// table is built on first use and handed out by reference.
const std::vector<std::vector<std::string>> &folders()
{
    static const std::vector<std::vector<std::string>> table = {
        fixtures({"a.mp3", "a_retag.mp3", "a_noheader.mp3", "a_v6.mp3", "a_gain.mp3", "a.ogg", "a_retag.ogg",
                  "a_q2.ogg", "a_gain.ogg", "a.mp3"}),
        fixtures({"c.mp3", "c_cut.mp3", "a.mp3", "b.mp3", "hidden_a.mp3", "hidden_b.mp3", "c.ogg", "c_cut.ogg"}),
        fixtures({"silence10.mp3", "silence12.ogg", "silence12.mp3", "short.mp3", "tiny.mp3", "short.ogg"}),
    };
    return table;
}

TEST(Cache, ASecondSearchReadsNoFileAndGivesTheSameTexts)
{
    for (const auto &files : folders()) {
        // The texts made without a cache are the measure for every search below.
        const std::vector<std::string> alone = signAll(files, nullptr);
        const Scratch scratch;
        {
            // The folders "deep/er" do not exist yet, so opening has to make them. The inner scope
            // closes this cache before the warm one opens, so the second search has only what was
            // stored on disk.
            const auto cold = trm::Cache::open(scratch.path("deep/er/cache.sqlite"));
            ASSERT_TRUE(cold);
            EXPECT_EQ(signAll(files, cold.get()), alone) << files[0];
        }
        const auto warm = trm::Cache::open(scratch.path("deep/er/cache.sqlite"));
        ASSERT_TRUE(warm);
        // Noted after the plain and the cold search, both of which read files. The difference
        // further down spans both warm searches, so neither may open or digest a single file.
        const int before = g_reads;
        EXPECT_EQ(signAll(files, warm.get()), alone) << files[0];
        // Candidates found ahead for what is remembered, as the pool does.
        EXPECT_EQ(signAllAhead(files, warm.get()), alone) << files[0];
        EXPECT_EQ(g_reads - before, 0) << files[0];
    }
}

TEST(Cache, AFileRememberedWithNoGroupNearItsLengthIsReadAgainOnceThereIsOne)
{
    // Signed alone, the file read no words around its anchors, so the cache
    // holds none to seek a group's anchors in.
    const std::vector<std::string> later = fixtures({"a_v6.mp3", "a.mp3"});
    const std::vector<std::string> alone = signAll(later, nullptr);
    // The test needs two files that get the same text; otherwise the second search would have no
    // reason to bring the remembered file together with the other.
    ASSERT_EQ(alone[0], alone[1]);
    const Scratch scratch;
    const auto cache = trm::Cache::open(scratch.path("cache.sqlite"));
    ASSERT_TRUE(cache);
    // Only a.mp3 is stored here, from a load with no other file in it. In the next search a_v6.mp3
    // comes first, so a.mp3 now meets a group that was not there when it was remembered.
    signAll({later[1]}, cache.get());
    const int before = g_reads;
    EXPECT_EQ(signAll(later, cache.get()), alone);
    // The copy is new to the cache and accounts for one read at least. A count of one could come
    // from the copy alone, so more than one is asked for.
    EXPECT_GT(g_reads - before, 1) << "the copy, and the file remembered";
    const int again = g_reads;
    EXPECT_EQ(signAll(later, cache.get()), alone);
    EXPECT_EQ(g_reads - again, 0) << "both remembered now";
}

TEST(Cache, AFileChangedInAnyOfItsKeysIsReadAgain)
{
    struct Case {
        const char *what;
        void (*change)(const std::string &path);
    };
    const Case cases[] = {
        {"touched",
         [](const std::string &p) {
             // The first time is that of access, set to now; the second is that of modification,
             // set to 12345 seconds and 678 nanoseconds after the epoch. The content stays as it
             // was.
             const timespec times[2] = {{0, UTIME_NOW}, {12345, 678}};
             utimensat(AT_FDCWD, p.c_str(), times, 0);
         }},
        {"the same bytes written again",
         [](const std::string &p) {
             // The bytes must be in memory before the stream opens, because truncating empties the
             // file they come from. Size and content end up the same.
             const std::string bytes = trmtest::readAll(p);
             std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
         }},
        {"another recording in its place",
         [](const std::string &p) {
             std::ofstream(p, std::ios::binary | std::ios::trunc) << trmtest::readAll(fixture("b.mp3"));
         }},
        {"replaced by a copy",
         [](const std::string &p) {
             // Without an option to overwrite, copy_file fails on a target that exists, so the old
             // file has to go first.
             fs::remove(p);
             fs::copy_file(fixture("a_v6.mp3"), p);
         }},
    };
    for (const Case &c : cases) {
        const Scratch scratch;
        // The file to be changed is a copy in the scratch folder. The others keep their entries
        // from the first load and are signed after it, so their texts also depend on what the
        // changed file now holds.
        const std::vector<std::string> files = {scratch.copy("a.mp3"), fixture("c.mp3"), scratch.copy("a_gain.mp3")};
        {
            const auto cache = trm::Cache::open(scratch.path("cache.sqlite"));
            signAll(files, cache.get());
        }
        c.change(files[0]);
        const auto cache = trm::Cache::open(scratch.path("cache.sqlite"));
        const int before = g_reads;
        // The expected texts are worked out after the change, since another recording in the first
        // place may alter the texts of the whole list.
        EXPECT_EQ(signAll(files, cache.get()), signAll(files, nullptr)) << c.what;
        EXPECT_GT(g_reads - before, 0) << c.what;
    }
}

// Runs one statement over a connection of its own and closes it, so the cache under test later
// opens a database that already holds the change. A database that does not exist is created, which
// the case of the older layout relies on. A failed ASSERT leaves only this function, not the test
// that called it.
void sql(const std::string &db, const char *statement)
{
    sqlite3 *h = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(h, statement, nullptr, nullptr, nullptr), SQLITE_OK) << statement;
    sqlite3_close(h);
}

TEST(Cache, NoFaultOfItChangesATextOrFailsAFile)
{
    const std::vector<std::string> &files = folders()[0];
    const std::vector<std::string> alone = signAll(files, nullptr);
    struct Case {
        const char *what;
        // Prepares the cache at `db` and returns the path to open.
        std::string (*prepare)(const std::string &db);
    };
    const auto filled = [](const std::string &db) {
        const auto cache = trm::Cache::open(db);
        signAll(folders()[0], cache.get());
    };
    // Case holds a plain function pointer, which only a lambda without captures converts to. A
    // static can be used in such a lambda without being captured, a local cannot.
    static decltype(filled) fill = filled;
    const Case cases[] = {
        {"a folder in its place",
         [](const std::string &db) {
             fs::create_directories(db);
             return db;
         }},
        {"random bytes",
         [](const std::string &db) {
             std::ofstream(db, std::ios::binary) << trmtest::randomBytes(100000, 3);
             return db;
         }},
        {"a database cut short",
         [](const std::string &db) {
             fill(db);
             // Moves what is in the write-ahead log into the database file and empties the log.
             // Otherwise the entries might still sit in the log, and halving the main file would
             // not touch them.
             sql(db, "PRAGMA wal_checkpoint(TRUNCATE)");
             fs::resize_file(db, fs::file_size(db) / 2);
             return db;
         }},
        {"entries of another version",
         [](const std::string &db) {
             fill(db);
             // SQL counts bytes from 1, so this puts 0x63 in place of the first byte and keeps the
             // rest from the second on.
             sql(db, "UPDATE analyses_2 SET data = x'63' || substr(data, 2)");
             return db;
         }},
        {"entries cut short",
         [](const std::string &db) {
             fill(db);
             // The division is of whole numbers: an entry of 301 bytes keeps its first 150.
             sql(db, "UPDATE analyses_2 SET data = substr(data, 1, length(data) / 2)");
             return db;
         }},
        {"entries of the layout before, for the same paths",
         [](const std::string &db) {
             sql(db, "CREATE TABLE analyses_1 (path BLOB NOT NULL, format INTEGER NOT NULL, device INTEGER,"
                     " inode INTEGER, size INTEGER, modified INTEGER, changed INTEGER, seen INTEGER, data BLOB,"
                     " PRIMARY KEY (path, format)) WITHOUT ROWID");
             for (const std::string &f : folders()[0]) {
                 struct stat st {};
                 ::stat(f.c_str(), &st);
                 // The folder names a.mp3 twice and path with format is the key, so a plain INSERT
                 // would fail on the second. Device, inode and size are the file's real ones,
                 // while the data is just two bytes.
                 const std::string row = "INSERT OR REPLACE INTO analyses_1 VALUES ('" + f + "', 0, " +
                                         std::to_string(st.st_dev) + ", " + std::to_string(st.st_ino) + ", " +
                                         std::to_string(st.st_size) + ", 0, 0, 0, x'0100')";
                 sql(db, row.c_str());
             }
             return db;
         }},
        {"read-only, holding other files",
         [](const std::string &db) {
             // The third folder shares no file with the first, so nothing stored here answers the
             // search that follows, and mode=ro keeps that search from adding its own entries.
             const auto cache = trm::Cache::open(db);
             signAll(folders()[2], cache.get());
             return "file:" + db + "?mode=ro";
         }},
    };
    for (const Case &c : cases) {
        const Scratch scratch;
        const std::string path = c.prepare(scratch.path("cache.sqlite"));
        // The result is not asserted, because some of these paths cannot be opened as a database.
        // An empty pointer gives null, and signAll then works as it did for the expected texts.
        const auto cache = trm::Cache::open(path);
        EXPECT_EQ(signAll(files, cache.get()), alone) << c.what;
        // And a load after it.
        const auto again = trm::Cache::open(path);
        EXPECT_EQ(signAll(files, again.get()), alone) << c.what;
    }
}

TEST(Cache, ALockedCacheAndTwoProcessesAtOnce)
{
    const std::vector<std::string> &files = folders()[1];
    const std::vector<std::string> alone = signAll(files, nullptr);
    const Scratch scratch;
    const std::string db = scratch.path("cache.sqlite");
    {
        // Another process holds the write lock all the while.
        const auto cache = trm::Cache::open(db);
        sqlite3 *other = nullptr;
        ASSERT_EQ(sqlite3_open(db.c_str(), &other), SQLITE_OK);
        // IMMEDIATE takes the write lock at once; a plain BEGIN would wait for the first write.
        // The cache was opened before this, so only its work during the search meets the lock.
        ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        EXPECT_EQ(signAll(files, cache.get()), alone);
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    }
    std::vector<pid_t> children;
    for (int i = 0; i < 2; ++i)
        if (const pid_t pid = fork(); pid == 0) {
            // Each child opens the database itself, as an SQLite connection must not be carried
            // across a fork; the parent's were closed with the scope above. _exit skips the
            // destructors, so a child cannot remove the scratch folder, and the exit status brings
            // the result back, since a failed EXPECT in a child would not reach the parent.
            const auto cache = trm::Cache::open(db);
            _exit(cache && signAll(files, cache.get()) == alone ? 0 : 1);
        } else {
            children.push_back(pid);
        }
    for (const pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A child killed by a signal has no exit status, so WIFEXITED is asked first.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    sqlite3 *h = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
    sqlite3_stmt *st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(h, "PRAGMA integrity_check", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    // SQLite answers the check with a single row "ok" if it finds nothing wrong, and with
    // descriptions of the faults otherwise.
    EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), "ok");
    sqlite3_finalize(st);
    sqlite3_close(h);
    const auto warm = trm::Cache::open(db);
    const int before = g_reads;
    EXPECT_EQ(signAll(files, warm.get()), alone);
    EXPECT_EQ(g_reads - before, 0);
}

TEST(Cache, WhatItKeepsReadsBackAsItWasAndDamageReadsAsNothing)
{
    trm::Remembered r;
    r.digest = trm::StreamDigest{};
    // Single elements away from the start of their arrays are set here and below, so a value that
    // comes back in the wrong place shows.
    r.digest->bytes[3] = 7;
    trm::Outline &o = r.outline.emplace();
    o.durationMs = 123456;
    o.start = 1.5, o.end = 99.25, o.loudStart = -1, o.loudEnd = 88, o.headAt = 3, o.tailAt = 90;
    o.head.bits[2] = 0xdeadbeef;
    o.tail.levels[5] = trm::Level::Loud;
    trm::AnchorSearch &s = r.search.emplace();
    s.head.bits = {1, 2, 3};
    s.head.levels = {trm::Level::Quiet, trm::Level::Faint, trm::Level::Loud};
    s.tailFrom = 42.5;
    r.comparisons.push_back({99, -12.75, {}});
    r.comparisons.back().result.shapes.linesAdded = 3;
    r.comparisons.back().result.mean = 0.125;
    const std::string bytes = trm::serialise(r);
    const std::optional<trm::Remembered> back = trm::deserialise(bytes);
    ASSERT_TRUE(back);
    // Equal bytes alone would not reveal a field that both directions leave out, so two values are
    // also checked by themselves.
    EXPECT_EQ(trm::serialise(*back), bytes);
    EXPECT_EQ(back->outline->head.bits[2], 0xdeadbeefu);
    EXPECT_EQ(back->comparisons.at(0).result.shapes.linesAdded, 3);
    // Every shorter length is tried, from the empty string to one byte less than the whole.
    for (std::size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(trm::deserialise(bytes.substr(0, n))) << n;
    EXPECT_FALSE(trm::deserialise(bytes + "x"));
}

} // namespace
