// The analysis cache on disk: the whole corpus signed in one load into an
// empty cache, every file announced (TRM_THREADS as set), then the size of
// the database per file, and what of it is the entries, the paths, the
// rest of each row and the pages' unused room; and whether a second search
// gives the same texts.
//
//   cache_size LIB MANIFEST
#include "fresh_load.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using trmbench::Item;

// A fresh load into `cache`, every file announced: the texts, one line per
// file.
std::string search(const char *lib, const std::vector<Item> &items, const std::string &cache)
{
    return trmbench::signInFreshLoad(lib, items, true, {{"TRM_CACHE", cache}}).texts;
}

// One number a query gives; -1 when it fails (dbstat may be missing).
double query(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *st = nullptr;
    double v = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        v = sqlite3_column_double(st, 0);
    sqlite3_finalize(st);
    return v;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s LIB MANIFEST\n", argv[0]);
        return 2;
    }
    const std::vector<Item> items = trmbench::readManifest(argv[2]);
    char folder[] = "/tmp/trm-cache-size-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const std::string cache = std::string(folder) + "/cache.sqlite";
    const std::string first = search(argv[1], items, cache);
    const double files = static_cast<double>(items.size());
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(cache.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return 1;
    // The load ends without closing it, as a process that exits may: what
    // its log holds goes into the database first.
    query(db, "PRAGMA wal_checkpoint(TRUNCATE)");
    const double bytes = static_cast<double>(std::filesystem::file_size(cache));
    // The table of this layout, whichever it is.
    const double entries = query(db, "SELECT count(*) FROM analyses_2");
    const double data = query(db, "SELECT sum(length(data)) FROM analyses_2");
    const double paths = query(db, "SELECT sum(length(path)) FROM analyses_2");
    const double unused = query(db, "SELECT sum(unused) FROM dbstat");
    sqlite3_close(db);
    const std::string second = search(argv[1], items, cache);
    std::printf("| after one search of %zu files (%.0f entries) | bytes per file |\n|---|---|\n", items.size(),
                entries);
    std::printf("| the database | %.0f |\n", bytes / files);
    std::printf("| what is remembered of each file | %.0f |\n", data / files);
    std::printf("| its path | %.0f |\n", paths / files);
    if (unused >= 0) {
        std::printf("| pages' unused room | %.0f |\n", unused / files);
        std::printf("| the rest (keys, file ids, times, row and page headers, index) | %.0f |\n",
                    (bytes - data - paths - unused) / files);
    }
    std::printf("\nsecond search: %s texts\n", first == second && !first.empty() ? "the same" : "OTHER");
    std::filesystem::remove_all(folder);
    return 0;
}
