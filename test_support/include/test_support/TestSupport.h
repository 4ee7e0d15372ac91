#pragma once
// Support for the project's tests. Link a test executable with
//
//   corvanta_add_dialog_tests(my_tests)   # links corvanta_test_support and
//                                         # registers it with CTest, offscreen
//   corvanta_add_tests(my_tests)          # the same without a dialog: links
//                                         # corvanta_test_support_base, no Qt
//
// and write no main. Both mains fix the locale to "C" and point the library
// search at the test signature library; the dialog tests' main also creates
// the Qt application on the offscreen platform, installs the program's
// resources and fails a test on any message box it did not ask for. Then use,
// without Qt:
//
//   FixtureTree          a temporary folder tree: files of given content and
//                        size, folders, symbolic links
//   SignatureContent     file contents for the test signature library (its
//   FailingContent       first line is the signature; "FAIL" fails; a
//                        "delay <ms>" line moves the FakeClock on)
//   SignatureCalls       sees each library call, can act inside it
//   ScopedLibraryFolder  another (or no) signature library for a while
//   FakeClock            tick count and local time that move only on demand
//   WalkOrder            the order the walk meets a folder's entries in
//
// and in dialog tests:
//
//   MessageBoxRecorder   records message boxes and answers them OK
//   PostToEventQueue,    a user's action arriving while a command runs
//   PostButtonPress,
//   PostClose

#include "test_support/EventQueue.h"
#include "test_support/FakeClock.h"
#include "test_support/FixtureTree.h"
#include "test_support/MessageBoxes.h"
#include "test_support/SignatureLibrary.h"
#include "test_support/WalkOrder.h"
