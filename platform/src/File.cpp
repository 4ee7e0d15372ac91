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
