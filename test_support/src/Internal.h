#pragma once
// Set-up the test main runs before any test.

namespace test_support {

// Points the library search at the test signature library's folder.
void UseTestSignatureLibrary();

} // namespace test_support
