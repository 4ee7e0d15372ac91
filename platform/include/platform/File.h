#pragma once
// A file opened for reading its length; failing to open raises CFileException.

#include "platform/String.h"
#include "platform/Types.h"

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        shareExclusive = 0x0010,
    };

    CFile(const char* fileName, UINT openFlags);
    ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    ULONGLONG GetLength() const;
    void Close();

private:
    CString m_strFileName;
    int m_fd = -1;
};
