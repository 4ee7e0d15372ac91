/*
 * Reads a file in stages: identity and digest, then outline and anchors, then the words around
 * them. The last two share one reader, so their order matters; a file the cache remembers is never
 * opened here.
 */
#include "analysis.h"

#include "cache.h"

#include <sys/stat.h>

namespace trm {

bool FileId::operator==(const FileId &o) const
{
    // The change time also catches a same-size rewrite whose modification time was set back.
    return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
           changed.tv_nsec == o.changed.tv_nsec;
}

std::optional<FileId> fileIdOf(const char *path)
{
    struct stat st {};
    if (::stat(path, &st) != 0)
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

std::unique_ptr<Analysis> analyse(const char *path, const Format &format, bool outlined, Cache *cache)
{
    auto a = std::make_unique<Analysis>();
    a->format = &format;
    // Taken before the file is opened, so a change during the reads shows when ids are compared
    // later.
    a->id = fileIdOf(path);
    if (cache && a->id)
        if ((a->remembered = cache->find(path, *a->id, format.code))) {
            a->digest = a->remembered->digest;
            return a;
        }
    a->source = format.open(path);
    // Only once the file has shown it is audio of this format.
    if (a->source)
        a->digest = format.digest(path);
    if (outlined)
        takeOutline(*a);
    return a;
}

void takeOutline(Analysis &a)
{
    if (a.outlined)
        return;
    // Set before trying, so a stream that fails is not tried again.
    a.outlined = true;
    if (!a.source)
        return;
    if ((a.reader = StretchReader::open(*a.source)))
        a.outline = takeOutline(*a.reader);
    // A silent outline stays, without anchors; an audible one whose anchors fail is dropped.
    if (a.outline && !a.outline->silent && !takeAnchors(*a.reader, *a.outline))
        a.outline.reset();
}

bool takeAnchorSearch(Analysis &a)
{
    if (!a.search && a.reader && a.outline && !a.outline->silent)
        a.search = takeAnchorSearch(*a.reader, *a.outline);
    return a.search.has_value();
}

} // namespace trm
