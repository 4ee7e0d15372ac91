#pragma once
// The kinds of file a search looks at: one row per entry of the filter, each
// naming the extensions it takes and the library entry point that signs a
// file of each. The window's filter lists the patterns in this order.

#include <array>
#include <string_view>

#include "platform/String.h"
#include "signature/SignatureLibrary.h"

namespace search {

struct FileKind {
    // Compared with the end of a file's name, dot included, in any letter case.
    std::string_view extension;
    // Which of the looked-up entry points signs such a file, and its name.
    signature::GenerateTRM signature::EntryPoints::*entryPoint = nullptr;
    const char* entryPointName = nullptr;
};

inline constexpr FileKind kMp3 {".mp3", &signature::EntryPoints::mp3, signature::kMp3EntryPoint};
inline constexpr FileKind kOgg {".ogg", &signature::EntryPoints::ogg, signature::kOggEntryPoint};

struct Filter {
    // As the filter lists it.
    std::string_view pattern;
    // The kinds it takes; a slot left empty has no extension.
    std::array<FileKind, 2> kinds;
};

inline constexpr Filter kFilters[] = {
    {"*.mp3", {kMp3}},
    {"*.ogg", {kOgg}},
    {"*.mp3;*.ogg", {kMp3, kOgg}},
};

// The row listed as pattern, or nullptr.
const Filter* FindFilter(std::string_view pattern);
// The kind of the filter's whose extension ends path, or nullptr when the
// file does not pass (a null filter passes nothing).
const FileKind* KindOf(const Filter* filter, const CString& path);
// The first of the filter's kinds that no looked-up entry point signs, or
// nullptr when every kind can be signed.
const FileKind* UnsignedKind(const Filter* filter, const signature::EntryPoints& entryPoints);

} // namespace search
