// The application: its start-up runs the main dialog, and the process ends
// when the dialog does.
#include "platform/App.h"
#include "res/Resource.h"
#include "ui/DupSearchDlg.h"

namespace {

class CDupSearchApp final : public CWinApp {
public:
    CDupSearchApp() : CWinApp(res::Table()) {}

    BOOL InitInstance() override
    {
        InitCommonControls();
        CWinApp::InitInstance();
        SetRegistryKey("Local AppWizard-Generated Applications");

        CDupSearchDlg dialog;
        m_pMainWnd = &dialog;
        dialog.DoModal();
        m_pMainWnd = nullptr;
        // The dialog was the program; no message loop follows it.
        return FALSE;
    }
};

CDupSearchApp theApp;

} // namespace
