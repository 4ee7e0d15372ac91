#pragma once
// The layer's own errors. They are thrown only where the framework it stands
// in for would throw, and end the current command with an error box.

#include "platform/String.h"

class CException {
public:
    virtual ~CException() = default;
    virtual CString GetErrorMessage() const = 0;
    // Shows the error box the framework shows for an uncaught command error;
    // it lives with the message boxes, outside platform_base.
    void ReportError() const;
};

class CInvalidArgException : public CException {
public:
    CString GetErrorMessage() const override;
};

class CFileException : public CException {
public:
    CFileException(CString fileName, int osError) : m_strFileName(std::move(fileName)), m_osError(osError) {}
    CString GetErrorMessage() const override;

private:
    CString m_strFileName;
    int m_osError;
};

[[noreturn]] void AfxThrowInvalidArgException();
[[noreturn]] void AfxThrowFileException(const CString& fileName, int osError);
