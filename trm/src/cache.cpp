#include "cache.h"

#include <sqlite3.h>
#include <xxhash.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <type_traits>

namespace trm {
namespace {

// Bumped whenever what is kept, or how a file is analysed or compared,
// changes: entries of another version are never read.
constexpr std::uint8_t kVersion = 2;
constexpr const char *kSchema = "CREATE TABLE IF NOT EXISTS analyses_1 ("
                                " path BLOB NOT NULL, format INTEGER NOT NULL,"
                                " device INTEGER, inode INTEGER, size INTEGER, modified INTEGER, changed INTEGER,"
                                " seen INTEGER, data BLOB, PRIMARY KEY (path, format)) WITHOUT ROWID";
// Bounds on what a damaged entry could make us allocate.
constexpr std::uint32_t kMaxWords = 1 << 16;
constexpr std::uint32_t kMaxComparisons = 64;
constexpr int kBusyMs = 2000;

std::int64_t nanoseconds(const timespec &t) { return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }
std::int64_t now() { return static_cast<std::int64_t>(std::time(nullptr)); }

class Writer {
public:
    template <typename T>
    void put(const T &v)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        out.append(reinterpret_cast<const char *>(&v), sizeof v);
    }
    template <typename T>
    void putAll(const std::vector<T> &v)
    {
        put(static_cast<std::uint32_t>(v.size()));
        if (!v.empty())
            out.append(reinterpret_cast<const char *>(v.data()), v.size() * sizeof(T));
    }
    std::string out;
};

class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}
    template <typename T>
    bool get(T &v)
    {
        if (in_.size() - at_ < sizeof v)
            return false;
        std::memcpy(&v, in_.data() + at_, sizeof v);
        at_ += sizeof v;
        return true;
    }
    template <typename T>
    bool getAll(std::vector<T> &v)
    {
        std::uint32_t n = 0;
        if (!get(n) || n > kMaxWords || in_.size() - at_ < n * sizeof(T))
            return false;
        v.resize(n);
        if (n > 0) // an empty vector's data() may be null, which memcpy must never get
            std::memcpy(v.data(), in_.data() + at_, n * sizeof(T));
        at_ += n * sizeof(T);
        return true;
    }
    bool done() const { return at_ == in_.size(); }

private:
    std::string_view in_;
    std::size_t at_ = 0;
};

// Levels take two bits each, four to a byte: the anchor stretches are most
// of what is kept.
void putStretch(Writer &w, const Stretch &s)
{
    w.putAll(s.bits);
    std::vector<std::uint8_t> packed((s.levels.size() + 3) / 4);
    for (std::size_t i = 0; i < s.levels.size(); ++i)
        packed[i / 4] |= static_cast<std::uint8_t>(static_cast<unsigned>(s.levels[i]) << (2 * (i % 4)));
    w.putAll(packed);
    w.putAll(s.shape);
    w.putAll(s.fine);
}

bool getStretch(Reader &r, Stretch &s)
{
    std::vector<std::uint8_t> packed;
    if (!r.getAll(s.bits) || !r.getAll(packed) || packed.size() != (s.bits.size() + 3) / 4 || !r.getAll(s.shape) ||
        !r.getAll(s.fine))
        return false;
    s.levels.resize(s.bits.size());
    for (std::size_t i = 0; i < s.levels.size(); ++i)
        s.levels[i] = static_cast<Level>((packed[i / 4] >> (2 * (i % 4))) & 3);
    return true;
}

bool validLevels(const AnchorPrint &p)
{
    for (const Level l : p.levels)
        if (static_cast<int>(l) > static_cast<int>(Level::Loud))
            return false;
    return true;
}

bool validLevels(const Stretch &s)
{
    for (const Level l : s.levels)
        if (static_cast<int>(l) > static_cast<int>(Level::Loud))
            return false;
    return true;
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
    Writer w;
    w.put(static_cast<std::uint64_t>(id.device));
    w.put(static_cast<std::uint64_t>(id.inode));
    w.put(static_cast<std::int64_t>(id.size));
    w.put(nanoseconds(id.modified));
    w.put(nanoseconds(id.changed));
    w.out += path;
    return XXH3_64bits(w.out.data(), w.out.size());
}

std::string serialise(const Remembered &r)
{
    Writer w;
    w.put(kVersion);
    w.put(static_cast<std::uint8_t>(r.digest ? 1 : 0));
    if (r.digest)
        w.put(r.digest->bytes);
    w.put(static_cast<std::uint8_t>(r.outline ? 1 : 0));
    if (!r.outline)
        return std::move(w.out);
    const Outline &o = *r.outline;
    w.put(o.durationMs);
    w.put(static_cast<std::uint8_t>(o.silent));
    for (const double v : {o.start, o.end, o.loudStart, o.loudEnd, o.headAt, o.tailAt})
        w.put(v);
    for (const AnchorPrint *p : {&o.head, &o.tail}) {
        w.put(p->bits);
        w.put(p->levels);
    }
    w.put(static_cast<std::uint8_t>(r.search ? 1 : 0));
    if (r.search) {
        putStretch(w, r.search->head);
        putStretch(w, r.search->tail);
        w.put(r.search->headFrom);
        w.put(r.search->tailFrom);
    }
    w.put(static_cast<std::uint32_t>(r.comparisons.size()));
    for (const Remembered::Comparison &c : r.comparisons) {
        w.put(c.first);
        w.put(c.delta);
        const DenseResult &d = c.result;
        w.put(d.compared);
        w.put(d.places);
        w.put(d.heard);
        w.put(d.worst);
        w.put(d.mean);
        const ShapeCount &s = d.shapes;
        for (const long v :
             {s.added, s.heardTheirs, s.lost, s.heardMine, s.linesAdded, s.linesTheirs, s.linesLost, s.linesMine})
            w.put(static_cast<std::int64_t>(v));
        w.put(s.gainDb);
        w.put(s.prints);
    }
    return std::move(w.out);
}

std::optional<Remembered> deserialise(const std::string &bytes)
{
    Reader in(bytes);
    Remembered r;
    std::uint8_t version = 0, flag = 0;
    if (!in.get(version) || version != kVersion || !in.get(flag) || flag > 1)
        return std::nullopt;
    if (flag) {
        StreamDigest d;
        if (!in.get(d.bytes))
            return std::nullopt;
        r.digest = d;
    }
    std::uint8_t outlined = 0;
    if (!in.get(outlined) || outlined > 1)
        return std::nullopt;
    if (!outlined)
        return in.done() ? std::optional<Remembered>(std::move(r)) : std::nullopt;
    Outline &o = r.outline.emplace();
    std::uint8_t silent = 0;
    if (!in.get(o.durationMs) || !in.get(silent) || silent > 1)
        return std::nullopt;
    o.silent = silent;
    for (double *v : {&o.start, &o.end, &o.loudStart, &o.loudEnd, &o.headAt, &o.tailAt})
        if (!in.get(*v))
            return std::nullopt;
    for (AnchorPrint *p : {&o.head, &o.tail})
        if (!in.get(p->bits) || !in.get(p->levels) || !validLevels(*p))
            return std::nullopt;
    std::uint8_t searched = 0;
    if (!in.get(searched) || searched > 1)
        return std::nullopt;
    if (searched) {
        AnchorSearch s;
        if (!getStretch(in, s.head) || !getStretch(in, s.tail) || !in.get(s.headFrom) || !in.get(s.tailFrom) ||
            !validLevels(s.head) || !validLevels(s.tail))
            return std::nullopt;
        r.search = std::move(s);
    }
    std::uint32_t n = 0;
    if (!in.get(n) || n > kMaxComparisons)
        return std::nullopt;
    for (std::uint32_t i = 0; i < n; ++i) {
        Remembered::Comparison c{};
        DenseResult &d = c.result;
        if (!in.get(c.first) || !in.get(c.delta) || !in.get(d.compared) || !in.get(d.places) || !in.get(d.heard) ||
            !in.get(d.worst) || !in.get(d.mean))
            return std::nullopt;
        ShapeCount &s = d.shapes;
        for (long *v : {&s.added, &s.heardTheirs, &s.lost, &s.heardMine, &s.linesAdded, &s.linesTheirs, &s.linesLost,
                        &s.linesMine}) {
            std::int64_t x = 0;
            if (!in.get(x))
                return std::nullopt;
            *v = static_cast<long>(x);
        }
        if (!in.get(s.gainDb) || !in.get(s.prints))
            return std::nullopt;
        r.comparisons.push_back(c);
    }
    if (!in.done())
        return std::nullopt;
    return r;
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
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    // A read-only cache may still be read.
    sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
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
                              "SELECT device, inode, size, modified, changed, seen, data FROM analyses_1"
                              " WHERE path = ?1 AND format = ?2",
                              -1, &find_, nullptr) == SQLITE_OK &&
           sqlite3_prepare_v2(db_,
                              "INSERT INTO analyses_1 (path, format, device, inode, size, modified, changed, seen,"
                              " data) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) ON CONFLICT (path, format) DO"
                              " UPDATE SET device = excluded.device, inode = excluded.inode, size = excluded.size,"
                              " modified = excluded.modified, changed = excluded.changed, seen = excluded.seen,"
                              " data = excluded.data",
                              -1, &store_, nullptr) == SQLITE_OK &&
           sqlite3_prepare_v2(db_, "UPDATE analyses_1 SET seen = ?3 WHERE path = ?1 AND format = ?2", -1, &touch_,
                              nullptr) == SQLITE_OK;
}

void Cache::prune()
{
    const std::string old = "DELETE FROM analyses_1 WHERE seen < " + std::to_string(now() - kMaxIdleSeconds);
    sqlite3_exec(db_, old.c_str(), nullptr, nullptr, nullptr);
    const std::string over = "DELETE FROM analyses_1 WHERE (path, format) IN (SELECT path, format FROM analyses_1"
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
        sqlite3_bind_blob(st.s, 1, path, static_cast<int>(std::strlen(path)), SQLITE_STATIC);
        sqlite3_bind_int(st.s, 2, format);
        const int rc = sqlite3_step(st.s);
        if (rc != SQLITE_ROW) {
            broken_ = fatal(rc);
            return std::nullopt;
        }
        if (sqlite3_column_int64(st.s, 0) != static_cast<std::int64_t>(id.device) ||
            sqlite3_column_int64(st.s, 1) != static_cast<std::int64_t>(id.inode) ||
            sqlite3_column_int64(st.s, 2) != static_cast<std::int64_t>(id.size) ||
            sqlite3_column_int64(st.s, 3) != nanoseconds(id.modified) ||
            sqlite3_column_int64(st.s, 4) != nanoseconds(id.changed))
            return std::nullopt;
        seen = sqlite3_column_int64(st.s, 5);
        const void *data = sqlite3_column_blob(st.s, 6);
        const int bytes = sqlite3_column_bytes(st.s, 6);
        if (!data || bytes <= 0)
            return std::nullopt;
        found = deserialise(std::string(static_cast<const char *>(data), static_cast<std::size_t>(bytes)));
    }
    // Marked as used, once a day at most, so that pruning spares it.
    if (found && writable_ && seen < now() - 24 * 3600) {
        const Statement st(touch_);
        sqlite3_bind_blob(st.s, 1, path, static_cast<int>(std::strlen(path)), SQLITE_STATIC);
        sqlite3_bind_int(st.s, 2, format);
        sqlite3_bind_int64(st.s, 3, now());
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
    sqlite3_bind_blob(st.s, 1, path, static_cast<int>(std::strlen(path)), SQLITE_STATIC);
    sqlite3_bind_int(st.s, 2, format);
    sqlite3_bind_int64(st.s, 3, static_cast<std::int64_t>(id.device));
    sqlite3_bind_int64(st.s, 4, static_cast<std::int64_t>(id.inode));
    sqlite3_bind_int64(st.s, 5, static_cast<std::int64_t>(id.size));
    sqlite3_bind_int64(st.s, 6, nanoseconds(id.modified));
    sqlite3_bind_int64(st.s, 7, nanoseconds(id.changed));
    sqlite3_bind_int64(st.s, 8, now());
    sqlite3_bind_blob(st.s, 9, data.data(), static_cast<int>(data.size()), SQLITE_STATIC);
    // Busy past the timeout, read-only or full: nothing more is kept in
    // this load, rather than wait on every file.
    const int rc = sqlite3_step(st.s);
    broken_ = fatal(rc);
    writable_ = rc == SQLITE_DONE;
}

} // namespace trm
