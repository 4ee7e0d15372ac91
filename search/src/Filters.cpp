/*
 * Finds the filter row for a pattern, then tests file names against that row's extensions and its
 * kinds against the entry points that were found. Returned pointers lead into the constant
 * kFilters.
 */
#include "search/Filters.h"

namespace search {
namespace {

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Letter case by ASCII alone, whatever the locale makes of other bytes.
bool EndsWithAnyCase(std::string_view text, std::string_view end)
{
    // An empty end would match every name, so a one-kind filter's unused slot would pass all files
    // with a null entry point.
    if (end.empty() || text.size() < end.size())
        return false;
    const std::string_view tail = text.substr(text.size() - end.size());
    for (size_t i = 0; i < end.size(); ++i)
        if (AsciiLower(tail[i]) != AsciiLower(end[i]))
            return false;
    return true;
}

} // namespace

const Filter* FindFilter(std::string_view pattern)
{
    for (const Filter& filter : kFilters)
        if (filter.pattern == pattern)
            return &filter;
    return nullptr;
}

const FileKind* KindOf(const Filter* filter, const CString& path)
{
    if (!filter)
        return nullptr;
    const std::string_view text(path.c_str(), static_cast<size_t>(path.GetLength()));
    for (const FileKind& kind : filter->kinds)
        if (EndsWithAnyCase(text, kind.extension))
            return &kind;
    return nullptr;
}

const FileKind* UnsignedKind(const Filter* filter, const signature::EntryPoints& entryPoints)
{
    if (!filter)
        return nullptr;
    // The extension test must come first: an empty slot's member pointer is null and must not be
    // applied.
    for (const FileKind& kind : filter->kinds)
        if (!kind.extension.empty() && !(entryPoints.*kind.entryPoint))
            return &kind;
    return nullptr;
}

} // namespace search
