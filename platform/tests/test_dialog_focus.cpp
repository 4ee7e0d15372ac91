// Which controls of a dialog on the screen take the keyboard focus.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

#include "platform/Dialog.h"
#include "platform/ScreenTesting.h"

namespace screen = platform::testing;

namespace {

constexpr UINT kTemplate = 900;
constexpr int kList = 10;
constexpr int kProgress = 11;
constexpr int kLabel = 12;
// Visible like the others, but its template entry lacks WS_TABSTOP.
constexpr int kUntabbedButton = 13;

const DialogTemplate* FindDialog(UINT id)
{
    using enum ControlKind;
    // Static, because the caller gets a pointer to it that must outlive the call; an unknown id
    // gives null.
    static const DialogTemplate dialog {
        kTemplate,
        "Focus",
        200,
        120,
        8,
        "Sans",
        FW_NORMAL,
        WS_POPUP | WS_CAPTION | WS_SYSMENU,
        0,
        {
            {ListView, kList, "", 5, 5, 190, 60, WS_VISIBLE | WS_TABSTOP | LVS_REPORT},
            {ProgressBar, kProgress, "", 5, 70, 190, 12, WS_VISIBLE},
            {TextLeft, kLabel, "Label", 5, 85, 60, 12, WS_VISIBLE},
            {PushButton, kUntabbedButton, "Button", 70, 85, 60, 14, WS_VISIBLE},
            {DefaultPushButton, IDOK, "OK", 140, 100, 55, 14, WS_VISIBLE | WS_TABSTOP},
        },
    };
    return id == kTemplate ? &dialog : nullptr;
}

class DialogFocus : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The dialog member is constructed before SetUp runs, so the template lookup has to be in
        // place by the time Create needs it.
        platform::SetResources({&FindDialog, nullptr, nullptr});
        ASSERT_TRUE(dialog.Create());
        screen::Show(dialog);
    }
    // Dereferenced unchecked, so the id must be one of the template's.
    CWnd& Item(int id) const { return *dialog.GetDlgItem(id); }

    CDialog dialog {kTemplate};
};

} // namespace

TEST_F(DialogFocus, ClicksOnControlsThatTakeNoFocusLeaveItWhereItWas)
{
    ASSERT_TRUE(screen::HasFocus(Item(kList))) << "the first tab stop takes the focus";
    // The clicks build on each other: the list must still hold the focus after the first for the
    // second check to mean anything.
    for (int id : {kProgress, kLabel}) {
        screen::Click(Item(id));
        EXPECT_TRUE(screen::HasFocus(Item(kList))) << id;
        EXPECT_FALSE(screen::HasFocus(Item(id))) << id;
    }
    // A button outside the tab order still takes the focus when clicked.
    screen::Click(Item(kUntabbedButton));
    EXPECT_TRUE(screen::HasFocus(Item(kUntabbedButton)));
}

int main(int argc, char** argv)
{
    // The last argument 0 keeps a platform already set in the environment; Qt reads the variable
    // when the application object is built, so it comes first.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
