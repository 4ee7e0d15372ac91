#include "cache.h"

#include <sqlite3.h>
#include <xxhash.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace trm {
namespace {

// Rows are found by a hash of their path and format, so that the path is
// kept once and the index stays small; the path in the row tells a clash.
// Rows are added in the order of their row ids, which fills each page
// before the next: a table keyed by the path itself, without row ids, left
// a third of its pages unused and gave every row past a quarter of a page
// a page of its own for the rest.
constexpr const char *kSchema = "CREATE TABLE IF NOT EXISTS analyses_2 ("
                                " key INTEGER NOT NULL, path BLOB NOT NULL, format INTEGER NOT NULL,"
                                " device INTEGER, inode INTEGER, size INTEGER, modified INTEGER, changed INTEGER,"
                                " seen INTEGER, data BLOB);"
                                " CREATE UNIQUE INDEX IF NOT EXISTS analyses_2_key ON analyses_2 (key)";
// Entries of the layouts before, which are never read, and whose pages the
// rows of this one may take.
constexpr const char *kOldTables = "DROP TABLE IF EXISTS analyses_1";
constexpr const char *kPageSize = "PRAGMA page_size=16384";
constexpr int kBusyMs = 2000;

std::int64_t nanoseconds(const timespec &t) { return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }
std::int64_t now() { return static_cast<std::int64_t>(std::time(nullptr)); }

std::int64_t rowKey(const char *path, int format)
{
    return static_cast<std::int64_t>(XXH3_64bits_withSeed(path, std::strlen(path), static_cast<XXH64_hash_t>(format)));
}

struct Statement {
    explicit Statement(sqlite3_stmt *s) : s(s) {}
    ~Statement()
    {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
    sqlite3_stmt *s;
};

// Faults after which nothing the database says can be trusted any more.
bool fatal(int rc)
{
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_IOERR ||
           primary == SQLITE_CANTOPEN || primary == SQLITE_MISUSE;
}

// Makes every missing folder above `file`.
bool makeParents(const std::string &file)
{
    for (std::size_t at = file.find('/', 1); at != std::string::npos; at = file.find('/', at + 1)) {
        const std::string dir = file.substr(0, at);
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

} // namespace

std::uint64_t fileKey(const std::string &path, const FileId &id)
{
    const std::int64_t fields[] = {static_cast<std::int64_t>(id.device), static_cast<std::int64_t>(id.inode),
                                   static_cast<std::int64_t>(id.size), nanoseconds(id.modified),
                                   nanoseconds(id.changed)};
    std::string bytes(reinterpret_cast<const char *>(fields), sizeof fields);
    bytes += path;
    return XXH3_64bits(bytes.data(), bytes.size());
}

std::unique_ptr<Cache> Cache::open(const std::string &path)
{
    if (path.empty() || (!path.starts_with("file:") && !makeParents(path)))
        return nullptr;
    sqlite3 *db = nullptr;
    // A "file:" URI may ask for a read-only cache.
    if (sqlite3_open_v2(path.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_URI,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    std::unique_ptr<Cache> cache(new Cache(db));
    // Two processes may search at once: each waits a little for the other's
    // write, and readers never block the writer.
    sqlite3_busy_timeout(db, kBusyMs);
    // Only a new database takes it. A row does not span pages, so what is
    // left at the end of each is about half a row: 5 % of a 16 KiB page,
    // 10 % of an 8 KiB one for rows of about 1.3 KiB.
    sqlite3_exec(db, kPageSize, nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    // The log goes into the database at 4 MiB, as it did at SQLite's
    // default of 1000 pages when pages were 4 KiB.
    sqlite3_exec(db, "PRAGMA wal_autocheckpoint=256", nullptr, nullptr, nullptr);
    // A read-only cache may still be read.
    sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
    sqlite3_exec(db, kOldTables, nullptr, nullptr, nullptr);
    if (!cache->prepare())
        return nullptr;
    cache->prune();
    return cache;
}

std::unique_ptr<Cache> Cache::fromEnvironment()
{
    const char *path = std::getenv("TRM_CACHE");
    return path && *path ? open(path) : nullptr;
}

Cache::~Cache()
{
    for (sqlite3_stmt *s : {find_, store_, touch_})
        sqlite3_finalize(s);
    sqlite3_close(db_);
}

bool Cache::prepare()
{
    return sqlite3_prepare_v2(db_,
                              "SELECT path, format, device, inode, size, modified, changed, seen, data FROM analyses_2"
                              " WHERE key = ?1",
                              -1, &find_, nullptr) == SQLITE_OK &&
           sqlite3_prepare_v2(db_,
                              "INSERT OR REPLACE INTO analyses_2 (key, path, format, device, inode, size, modified,"
                              " changed, seen, data) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
                              -1, &store_, nullptr) == SQLITE_OK &&
           sqlite3_prepare_v2(db_, "UPDATE analyses_2 SET seen = ?2 WHERE key = ?1", -1, &touch_, nullptr) == SQLITE_OK;
}

void Cache::prune()
{
    const std::string old = "DELETE FROM analyses_2 WHERE seen < " + std::to_string(now() - kMaxIdleSeconds);
    sqlite3_exec(db_, old.c_str(), nullptr, nullptr, nullptr);
    const std::string over = "DELETE FROM analyses_2 WHERE rowid IN (SELECT rowid FROM analyses_2"
                             " ORDER BY seen DESC LIMIT -1 OFFSET " +
                             std::to_string(kMaxEntries) + ")";
    sqlite3_exec(db_, over.c_str(), nullptr, nullptr, nullptr);
}

std::optional<Remembered> Cache::find(const char *path, const FileId &id, int format)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (broken_)
        return std::nullopt;
    std::optional<Remembered> found;
    std::int64_t seen = 0;
    {
        const Statement st(find_);
        sqlite3_bind_int64(st.s, 1, rowKey(path, format));
        const int rc = sqlite3_step(st.s);
        if (rc != SQLITE_ROW) {
            broken_ = fatal(rc);
            return std::nullopt;
        }
        const void *kept = sqlite3_column_blob(st.s, 0);
        const std::size_t length = std::strlen(path);
        if (static_cast<std::size_t>(sqlite3_column_bytes(st.s, 0)) != length || !kept ||
            std::memcmp(kept, path, length) != 0 || sqlite3_column_int(st.s, 1) != format ||
            sqlite3_column_int64(st.s, 2) != static_cast<std::int64_t>(id.device) ||
            sqlite3_column_int64(st.s, 3) != static_cast<std::int64_t>(id.inode) ||
            sqlite3_column_int64(st.s, 4) != static_cast<std::int64_t>(id.size) ||
            sqlite3_column_int64(st.s, 5) != nanoseconds(id.modified) ||
            sqlite3_column_int64(st.s, 6) != nanoseconds(id.changed))
            return std::nullopt;
        seen = sqlite3_column_int64(st.s, 7);
        const void *data = sqlite3_column_blob(st.s, 8);
        const int bytes = sqlite3_column_bytes(st.s, 8);
        if (!data || bytes <= 0)
            return std::nullopt;
        found = deserialise(std::string(static_cast<const char *>(data), static_cast<std::size_t>(bytes)));
    }
    // Marked as used, once a day at most, so that pruning spares it.
    if (found && writable_ && seen < now() - 24 * 3600) {
        const Statement st(touch_);
        sqlite3_bind_int64(st.s, 1, rowKey(path, format));
        sqlite3_bind_int64(st.s, 2, now());
        const int rc = sqlite3_step(st.s);
        broken_ = fatal(rc);
        writable_ = writable_ && rc == SQLITE_DONE;
    }
    return found;
}

void Cache::store(const char *path, const FileId &id, int format, const Remembered &r)
{
    const std::string data = serialise(r);
    const std::lock_guard<std::mutex> lock(mutex_);
    if (broken_ || !writable_)
        return;
    const Statement st(store_);
    sqlite3_bind_int64(st.s, 1, rowKey(path, format));
    sqlite3_bind_blob(st.s, 2, path, static_cast<int>(std::strlen(path)), SQLITE_STATIC);
    sqlite3_bind_int(st.s, 3, format);
    sqlite3_bind_int64(st.s, 4, static_cast<std::int64_t>(id.device));
    sqlite3_bind_int64(st.s, 5, static_cast<std::int64_t>(id.inode));
    sqlite3_bind_int64(st.s, 6, static_cast<std::int64_t>(id.size));
    sqlite3_bind_int64(st.s, 7, nanoseconds(id.modified));
    sqlite3_bind_int64(st.s, 8, nanoseconds(id.changed));
    sqlite3_bind_int64(st.s, 9, now());
    sqlite3_bind_blob(st.s, 10, data.data(), static_cast<int>(data.size()), SQLITE_STATIC);
    // Busy past the timeout, read-only or full: nothing more is kept in
    // this load, rather than wait on every file.
    const int rc = sqlite3_step(st.s);
    broken_ = fatal(rc);
    writable_ = rc == SQLITE_DONE;
}

} // namespace trm
