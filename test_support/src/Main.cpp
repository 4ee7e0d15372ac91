// The main of every dialog test: a Qt application on the offscreen platform,
// the program's resources, a fixed locale, the test signature library, and no
// message box or request to the desktop that a test did not ask for.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>

#include <clocale>
#include <cstdlib>

#include "Internal.h"
#include "platform/DialogTemplate.h"
#include "res/Resource.h"
#include "test_support/Desktop.h"
#include "test_support/MessageBoxes.h"

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    // QApplication takes the user's locale; tests must not depend on it.
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(QLocale::c());

    platform::SetResources(res::Table());
    test_support::UseTestSignatureLibrary();
    test_support::FailOnMessageBoxes();
    test_support::FailOnDesktopRequests();

    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
