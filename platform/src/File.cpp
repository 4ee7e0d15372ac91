#include "platform/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Exceptions.h"

CFile::CFile(const char* fileName, UINT /*openFlags*/) : m_strFileName(fileName)
{
    // Only reading is ever asked for; O_NONBLOCK keeps a named pipe from
    // holding the program up on open.
    m_fd = ::open(fileName, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (m_fd < 0)
        AfxThrowFileException(m_strFileName, errno);
}

CFile::~CFile()
{
    Close();
}

ULONGLONG CFile::GetLength() const
{
    struct stat st {};
    if (m_fd < 0 || fstat(m_fd, &st) != 0)
        AfxThrowFileException(m_strFileName, m_fd < 0 ? EBADF : errno);
    return static_cast<ULONGLONG>(st.st_size);
}

void CFile::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

BOOL DeleteFileA(const char* fileName)
{
    struct stat st {};
    if (!fileName || lstat(fileName, &st) != 0 || S_ISDIR(st.st_mode))
        return FALSE;
    // A file its owner may not write is read-only: the user protected it, so
    // it is kept, as the program's deletion has always kept read-only files.
    // Links carry no mode of their own and go as themselves.
    if (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR))
        return FALSE;
    return ::unlink(fileName) == 0 ? TRUE : FALSE;
}
