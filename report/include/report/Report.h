#pragma once
// What a scan found, in the walk's order: each group's original and its
// duplicates as the result table holds them, then the files whose signature
// failed. Paths are relative to the folder scanned, as bytes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace report {

struct ReportFile {
    std::string path;
    // In bytes; none when the file could not be opened for its size.
    std::optional<std::uint64_t> size;
    // Of a failure: why it has no group, as the window's row says.
    std::string reason;
};

struct ReportGroup {
    std::string signature;
    ReportFile original;
    std::vector<ReportFile> duplicates;
};

struct Report {
    std::string folder;
    std::string pattern;
    bool recurse = true;
    std::vector<ReportGroup> groups;
    std::vector<ReportFile> failures;
    // Files that passed the filter in the count pass.
    int filesMatched = 0;
};

} // namespace report
