/*
 * Identifies what the path itself names, a link rather than its target; null or failure gives
 * nullopt.
 */
#include "platform/FileIdentity.h"

#include <sys/stat.h>

#include "FileIdentityOf.h"

std::optional<FileIdentity> GetFileIdentity(const char* path)
{
    struct stat st {};
    if (!path || lstat(path, &st) != 0)
        return std::nullopt;
    return platform::IdentityOf(st);
}
