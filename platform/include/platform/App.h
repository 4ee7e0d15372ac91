#pragma once
// The application object: one global instance per program, built by static
// initialisation. The layer's main makes the Qt application and calls its
// InitInstance; when that returns FALSE the process ends without running a
// message loop of its own.

#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"

class CWinApp {
public:
    // The program's resources come with its application object, so they are
    // in place before anything looks for a template, string or icon.
    explicit CWinApp(const ResourceTable& resources);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // FALSE: the program has done its work (a dialog program's main dialog
    // has ended) and the process exits.
    virtual BOOL InitInstance();

    // Names the key the framework's settings would live under; this program
    // stores no settings, so the name is not even kept.
    void SetRegistryKey(const char*) {}

    CWnd* m_pMainWnd = nullptr;
};

// The program's application object, or nullptr when it has none.
CWinApp* AfxGetApp();

// List views and progress bars need no start-up here; kept for the program's
// start-up sequence.
inline void InitCommonControls()
{
}
