/*
 * Condenses a stat record into the identity that path, open-folder and entry lookups share, so
 * their results can be compared field by field.
 */
#pragma once
// A stat record as the layer's file identity.

#include <sys/stat.h>

#include "platform/FileIdentity.h"

namespace platform {

inline std::int64_t Nanoseconds(const timespec& time)
{
    // Widened before multiplying so the product is computed in 64 bits: 1 s and 5 ns give
    // 1000000005.
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

inline FileIdentity IdentityOf(const struct stat& st)
{
    FileIdentity identity;
    identity.type = S_ISREG(st.st_mode) ? FileIdentity::Type::Regular
        : S_ISDIR(st.st_mode)           ? FileIdentity::Type::Folder
        : S_ISLNK(st.st_mode)           ? FileIdentity::Type::Link
                                        : FileIdentity::Type::Other;
    identity.device = static_cast<std::uint64_t>(st.st_dev);
    identity.inode = static_cast<std::uint64_t>(st.st_ino);
    identity.size = static_cast<std::uint64_t>(st.st_size);
    identity.modifiedNs = Nanoseconds(st.st_mtim);
    identity.changedNs = Nanoseconds(st.st_ctim);
    // Looks only at the owner's write bit: a regular file with mode 0444 is read-only, one with
    // 0644 is not.
    identity.readOnly = S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR);
    return identity;
}

} // namespace platform
