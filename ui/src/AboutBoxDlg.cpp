/*
 * Gives the About box an empty message map chained to CDialog's.
 */
#include "ui/AboutBoxDlg.h"

const MessageMap* CAboutBoxDlg::GetMessageMap() const
{
    static const MessageMap map {CDialog::GetMessageMap(), {}};
    return &map;
}
