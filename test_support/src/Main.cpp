// The main of every dialog test: a Qt application on the offscreen platform,
// the program's resources, a fixed locale, the test signature library, and no
// message box or request to the desktop that a test did not ask for.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "Internal.h"
#include "platform/DialogTemplate.h"
#include "res/Resource.h"
#include "test_support/Desktop.h"
#include "test_support/MessageBoxes.h"

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The signature library's cache, for the programs tests run, never in
    // the user's own cache folder.
    const std::filesystem::path cache
        = std::filesystem::temp_directory_path() / ("corvanta-test-cache-" + std::to_string(getpid()));
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    QApplication application(argc, argv);
    // QApplication takes the user's locale; tests must not depend on it.
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(QLocale::c());

    platform::SetResources(res::Table());
    test_support::UseTestSignatureLibrary();
    test_support::FailOnMessageBoxes();
    test_support::FailOnDesktopRequests();

    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(cache, ignored);
    return result;
}
