/*
 * Remembers the most recently constructed application object for AfxGetApp, which returns null
 * before construction and after that object's destruction.
 */
#include "platform/App.h"

namespace {
CWinApp* g_app = nullptr;
} // namespace

CWinApp::CWinApp(const ResourceTable& resources)
{
    platform::SetResources(resources);
    g_app = this;
}

CWinApp::~CWinApp()
{
    if (g_app == this)
        g_app = nullptr;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

CWinApp* AfxGetApp()
{
    return g_app;
}
