#pragma once
// What may happen to a group between the search and "Delete duplicates", as
// one table for every front end that deletes. The tree holds a recording in
// keep.mp3 (the larger, its original) and its copy album/copy.mp3; only an
// unchanged pair may lose its copy. Everything else stays on disk, reported
// with its reason.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "test_support/FixtureTree.h"

namespace test_support {

inline constexpr const char* kKeptFile = "keep.mp3";
inline constexpr const char* kCopyFile = "album/copy.mp3";

struct DeletionCase {
    const char* name;
    // Before the search, then between the search and the deletion; outside
    // is a tree of its own, beyond the search root.
    void (*beforeSearch)(FixtureTree& tree);
    void (*afterSearch)(FixtureTree& tree, FixtureTree& outside);
    // The copy is listed as a duplicate of keep.mp3 (else a row of its own).
    bool listed;
    // The line of the deletion's box for the copy, or nullptr when it goes.
    const char* notDeleted;
};

inline void MakePair(FixtureTree& tree, const std::string& signature)
{
    tree.File(kKeptFile, signature + "\n", 3000);
    tree.File(kCopyFile, signature + "\n", 1000);
}

inline const DeletionCase kDeletionCases[] = {
    {"Unchanged", nullptr, nullptr, true, nullptr},
    {"CopyOverwrittenWithOtherAudio", nullptr,
        [](FixtureTree& tree, FixtureTree&) { tree.File(kCopyFile, "another recording\n", 1000); }, true,
        "album/copy.mp3: changed since the search"},
    {"OriginalRemoved", nullptr, [](FixtureTree& tree, FixtureTree&) { tree.Remove(kKeptFile); }, true,
        "album/copy.mp3: its original is gone"},
    {"OriginalReplacedByALinkToTheCopy", nullptr,
        [](FixtureTree& tree, FixtureTree&) {
            tree.Remove(kKeptFile);
            tree.Link(kKeptFile, kCopyFile);
        },
        true, "album/copy.mp3: its original is gone"},
    {"FolderReplacedByALinkOutsideTheRoot", nullptr,
        [](FixtureTree& tree, FixtureTree& outside) {
            std::filesystem::rename(tree.Path("album"), outside.Path("moved"));
            outside.File("elsewhere/copy.mp3", "another recording\n", 1000);
            tree.Link("album", outside.Path("elsewhere"));
        },
        true, "album/copy.mp3: changed since the search"},
    {"TheSameFileUnderTwoNames",
        [](FixtureTree& tree) {
            tree.Remove(kCopyFile);
            std::filesystem::create_hard_link(tree.Path(kKeptFile), tree.Path(kCopyFile));
        },
        nullptr, false, nullptr},
    {"CopyMadeReadOnly", nullptr, [](FixtureTree& tree, FixtureTree&) { ::chmod(tree.Path(kCopyFile).c_str(), 0444); },
        true, "album/copy.mp3: read-only"},
};

// What is left at path, a link itself counting.
inline bool Exists(const FixtureTree& tree, const std::string& relative)
{
    struct stat st {};
    return ::lstat(tree.Path(relative).c_str(), &st) == 0;
}

} // namespace test_support
