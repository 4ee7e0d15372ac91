// The main of every test without a dialog: no Qt application, a fixed
// locale and the test signature library.
#include <gtest/gtest.h>

#include <clocale>

#include "Internal.h"

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "C");
    test_support::UseTestSignatureLibrary();

    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
