// What earlier loads learnt of a file, kept on disk in SQLite so that a
// later search of an unchanged folder decodes nothing: the stream's digest,
// the outline, the stretches around the anchors a candidate was sought in,
// and the outcome of each comparison with a group's first file. A file
// whose key (path, device, inode, size, modification and change times) or
// the format version differs is analysed again. The cache is only ever an
// optimisation: any fault in it reads as "nothing remembered".
#pragma once

#include "analysis.h"
#include "cache_format.h"
#include "remembered.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace trm {

// What names a file's content for a comparison with it.
std::uint64_t fileKey(const std::string &path, const FileId &id);

class Cache {
public:
    // Null when the database cannot be opened or set up.
    static std::unique_ptr<Cache> open(const std::string &path);
    // The cache TRM_CACHE names (a file, whose folder is made if missing, or
    // a "file:" URI), or none when it is unset or empty.
    static std::unique_ptr<Cache> fromEnvironment();
    ~Cache();
    Cache(const Cache &) = delete;
    Cache &operator=(const Cache &) = delete;

    std::optional<Remembered> find(const char *path, const FileId &id, int format);
    void store(const char *path, const FileId &id, int format, const Remembered &r);

    // Entries not used for this long go, and past this many the least
    // recently used: about 1.5 KiB each on average, at most a few hundred MiB.
    static constexpr std::int64_t kMaxIdleSeconds = 180 * 24 * 3600;
    static constexpr std::int64_t kMaxEntries = 200'000;

private:
    explicit Cache(sqlite3 *db) : db_(db) {}
    bool prepare();
    void prune();

    std::mutex mutex_;
    sqlite3 *db_;
    sqlite3_stmt *find_ = nullptr, *store_ = nullptr, *touch_ = nullptr;
    bool broken_ = false, writable_ = true;
};

} // namespace trm
