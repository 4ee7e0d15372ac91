#pragma once
// The About box, reached from the main dialog's system menu.

#include "platform/Dialog.h"
#include "res/Resource.h"

class CAboutBoxDlg : public CDialog {
public:
    CAboutBoxDlg() : CDialog(IDD) {}

    static constexpr UINT IDD = IDD_ABOUT;

protected:
    const MessageMap* GetMessageMap() const override;
};
