// One call's work: the file analysed ahead, or read now, or settled by what
// a cache remembers of it; then matched, and what was learnt kept.
#pragma once

#include "analysis.h"
#include "cache.h"
#include "matcher.h"

#include <memory>
#include <string>

namespace trm {

// The file's text; empty when it fails. `ahead` is what the pool analysed
// of it, if anything; `cache` may be null.
std::string signFile(Matcher &matcher, Cache *cache, std::unique_ptr<Analysis> ahead, const char *path,
                     const Format &format);

} // namespace trm
