/*
 * Owns one open folder descriptor and works on entries relative to it, so later renaming of the
 * folder's path does not redirect the calls. Open or OpenChild must succeed first; failures leave
 * their reason in m_error, which a later success does not clear.
 */
#include "platform/FolderHandle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "FileIdentityOf.h"

CFolderHandle::~CFolderHandle()
{
    Close();
}

CFolderHandle::CFolderHandle(CFolderHandle&& other) noexcept : m_fd(other.m_fd), m_error(other.m_error)
{
    // Ownership moves with the descriptor; without this reset both destructors would close it.
    other.m_fd = -1;
}

CFolderHandle& CFolderHandle::operator=(CFolderHandle&& other) noexcept
{
    // On self-assignment Close would throw away the very descriptor to be kept.
    if (this != &other) {
        Close();
        m_fd = other.m_fd;
        m_error = other.m_error;
        other.m_fd = -1;
    }
    return *this;
}

BOOL CFolderHandle::Failed(int error) const
{
    m_error = error;
    return FALSE;
}

BOOL CFolderHandle::Open(const char* path)
{
    Close();
    if (!path)
        return Failed(EINVAL);
    m_fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return m_fd >= 0 ? TRUE : Failed(errno);
}

BOOL CFolderHandle::OpenChild(const CFolderHandle& parent, const char* name)
{
    Close();
    // Close has already run, so a handle passed as its own parent ends here with EBADF.
    if (parent.m_fd < 0 || !name)
        return Failed(EBADF);
    // O_NOFOLLOW makes a symbolic link fail to open instead of leading out of the parent folder.
    m_fd = ::openat(parent.m_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return m_fd >= 0 ? TRUE : Failed(errno);
}

void CFolderHandle::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

std::optional<FileIdentity> CFolderHandle::Identity() const
{
    struct stat st {};
    if (m_fd < 0 || fstat(m_fd, &st) != 0) {
        m_error = m_fd < 0 ? EBADF : errno;
        return std::nullopt;
    }
    return platform::IdentityOf(st);
}

std::optional<FileIdentity> CFolderHandle::EntryIdentity(const char* name) const
{
    struct stat st {};
    if (m_fd < 0 || !name || fstatat(m_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        m_error = m_fd < 0 ? EBADF : errno;
        return std::nullopt;
    }
    return platform::IdentityOf(st);
}

BOOL CFolderHandle::RemoveEntry(const char* name)
{
    const std::optional<FileIdentity> entry = EntryIdentity(name);
    // EntryIdentity has already recorded the error.
    if (!entry)
        return FALSE;
    if (entry->type == FileIdentity::Type::Folder)
        return Failed(EISDIR);
    // Kept, as the program's deletion has always kept read-only files.
    if (entry->readOnly)
        return Failed(EPERM);
    // Without flags unlinkat removes no folders, and for a symbolic link it removes the link, not
    // its target.
    return ::unlinkat(m_fd, name, 0) == 0 ? TRUE : Failed(errno);
}
