#include "platform/Exceptions.h"

#include <cstring>

#include "platform/MessageBox.h"

void CException::ReportError() const
{
    AfxMessageBox(GetErrorMessage(), MB_OK | MB_ICONERROR);
}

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
