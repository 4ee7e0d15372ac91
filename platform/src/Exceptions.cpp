/*
 * Throws the layer's exceptions and words their messages; a file error keeps the name and error
 * number, and its text is made only when asked for.
 */
#include "platform/Exceptions.h"

#include <cstring>

CString CInvalidArgException::GetErrorMessage() const
{
    return "An invalid argument was encountered.";
}

CString CFileException::GetErrorMessage() const
{
    CString text;
    text.Format("%s could not be opened: %s.", m_strFileName.c_str(), std::strerror(m_osError));
    return text;
}

void AfxThrowInvalidArgException()
{
    throw CInvalidArgException();
}

void AfxThrowFileException(const CString& fileName, int osError)
{
    throw CFileException(fileName, osError);
}
