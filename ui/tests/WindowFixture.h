#pragma once
// The main dialog on the (offscreen) screen, driven through its widgets.

#include <gtest/gtest.h>

#include <string>

#include "platform/ScreenTesting.h"
#include "ui/DupSearchDlg.h"

namespace screen = platform::testing;

class WindowTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dialog.Create()); }
    void TearDown() override { EXPECT_FALSE(watchdog.Fired()) << "a dialog did not end and was ended by force"; }
    // Creates the dialog's window and shows it as the modal run would.
    void ShowDialog() { screen::Show(dialog); }

    CWnd& Item(int id) const { return *dialog.GetDlgItem(id); }
    CListCtrl& List(int id) const { return static_cast<CListCtrl&>(Item(id)); }
    std::string Shown(int id) const { return screen::ShownText(Item(id)); }
    void ClickButton(int id) { screen::Click(Item(id)); }

    screen::ModalWatchdog watchdog;
    CDupSearchDlg dialog;
};
