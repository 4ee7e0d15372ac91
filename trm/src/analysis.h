// What a call reads of a file before it consults the groups. None of it
// depends on what was signed before, so it may be read ahead on another
// thread: the same steps on a fresh source give the very same samples.
#pragma once

#include "audio_source.h"
#include "dense.h"
#include "outline.h"
#include "remembered.h"
#include "stream_digest.h"

#include <sys/types.h>

#include <ctime>
#include <memory>
#include <optional>
#include <vector>

namespace trm {

using Opener = std::unique_ptr<AudioSource> (*)(const char *path);

struct Format {
    Opener open;
    Digester digest;
    int code; // names the format in a cache
};

class Cache;

// What tells a file changed on disk.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{}, changed{};
    bool operator==(const FileId &o) const;
};
// Empty when `path` cannot be looked at.
std::optional<FileId> fileIdOf(const char *path);

class Reference;

// An offset at which a group's first file (its reference) fits a file.
struct Candidate {
    std::shared_ptr<Reference> reference;
    double delta;  // samples the file's audio lies later
    double anchor; // share of differing bits of the anchor(s) behind it
};

// What comparing a file with a group's first file came to.
struct Outcome {
    std::uint32_t index; // of the group
    double delta;        // samples the file's audio lies later
    enum class Kind : std::uint8_t {
        Compared,
        Unreadable,   // the group's first file: the group takes no file
        StreamFailed, // the file's own stream: it cannot be placed
    } kind;
    DenseResult result;      // when Compared
    std::uint64_t serial = 0; // of the reference compared with
};

struct Analysis {
    const Format *format = nullptr;
    std::optional<FileId> id;            // before the file was first read
    std::unique_ptr<AudioSource> source; // null: not audio of the format
    std::optional<StreamDigest> digest;
    // Once outlined: the reader goes on reading `source` for the groups.
    bool outlined = false;
    std::optional<StretchReader> reader;
    std::optional<Outline> outline; // empty: the stream did not decode
    // Of an audible outline, once a group near its length is open: the
    // words a group's anchors are sought in. Read after the outline and its
    // anchors, on the same reader, by whichever thread first needs them, so
    // they are the same words whoever reads them.
    std::optional<AnchorSearch> search;
    // While it was held ahead: the candidates among the groups below
    // `candidatesUpTo` (in the order a call takes them) and the
    // comparisons made with them.
    std::vector<Candidate> candidates;
    std::uint32_t candidatesUpTo = 0;
    std::vector<Outcome> outcomes;
    // Whether no group open so far takes it, so that its call would open
    // one; and then, perhaps, the provisional reference it would be, its
    // prints read ahead, which files held after it are compared with too.
    bool opensGroup = false;
    std::shared_ptr<Reference> provisional;
    // Of the provisional references it was compared with.
    std::vector<std::uint64_t> comparedProvisionals;
    // What a cache remembered of the file; then it was not opened.
    std::optional<Remembered> remembered;

    Analysis() = default;
    Analysis(const Analysis &) = delete;
    Analysis &operator=(const Analysis &) = delete;
};

// Opens and digests the file, or takes what `cache` remembers of it;
// `outlined` also reads the outline of a file opened.
std::unique_ptr<Analysis> analyse(const char *path, const Format &format, bool outlined, Cache *cache = nullptr);
// Reads the outline and its anchors of an analysis that has none yet.
void takeOutline(Analysis &a);
// Reads the words around the anchors of an outlined, audible analysis that
// has none yet; false when it has none after all (the stream failed).
bool takeAnchorSearch(Analysis &a);

} // namespace trm
