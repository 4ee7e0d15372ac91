// Loading the signature library by the program's name, calling it and
// releasing it, with the test library standing in for the real one.
#include <gtest/gtest.h>

#include "platform/Module.h"
#include "signature/SignatureLibrary.h"
#include "test_support/FixtureTree.h"
#include "test_support/SignatureLibrary.h"

namespace {

using test_support::SignatureContent;

// Gives each test a fresh file tree and directs the library lookup to the test library's folder.
// Both members exist before the test body runs, so Load(), which takes no path, can already find
// the library by name.
class SignatureLibrary : public testing::Test {
protected:
    // Makes the call with the fixed last arguments 0, "" and 0. The buffer starts uninitialised
    // and is copied into text only on result 0, so after a failure the caller's text keeps its old
    // value.
    int Sign(signature::GenerateTRM generate, const std::string& file, std::string& text)
    {
        char buffer[signature::kSignatureBufferSize];
        const int result = generate(tree.Path(file).c_str(), buffer, 0, "", 0);
        if (result == 0)
            text = buffer;
        return result;
    }

    test_support::FixtureTree tree;
    test_support::ScopedLibraryFolder folder {test_support::TestSignatureLibraryFolder()};
};

TEST_F(SignatureLibrary, LoadFindsTheEntryPointsAndReleaseDropsThem)
{
    // The lookup itself loads nothing: it only asks for a module already loaded under the name, so
    // it gives null before Load().
    EXPECT_EQ(signature::LookUpEntryPoints().mp3, nullptr) << "nothing loaded yet";
    signature::Load();
    const signature::EntryPoints entryPoints = signature::LookUpEntryPoints();
    // ASSERT rather than EXPECT, because both pointers are called below and a null one would crash
    // the test program.
    ASSERT_NE(entryPoints.mp3, nullptr);
    ASSERT_NE(entryPoints.ogg, nullptr);
    EXPECT_NE(entryPoints.announce, nullptr);
    EXPECT_NE(entryPoints.ready, nullptr);
    EXPECT_NE(entryPoints.decided, nullptr);

    // The signature comes from the first line alone; the second line must not show up in text.
    tree.File("a.mp3", SignatureContent("first line") + "second line\n");
    std::string text;
    EXPECT_EQ(Sign(entryPoints.mp3, "a.mp3", text), 0);
    EXPECT_EQ(text, "first line");
    EXPECT_EQ(Sign(entryPoints.ogg, "a.mp3", text), 0);

    signature::Release();
    // The pointers held in entryPoints are stale from here on, so the checks look everything up
    // anew.
    EXPECT_EQ(GetModuleHandleA(signature::kLibraryName), nullptr);
    EXPECT_EQ(signature::LookUpEntryPoints().mp3, nullptr);
    EXPECT_EQ(signature::LookUpEntryPoints().ogg, nullptr);
    EXPECT_EQ(signature::LookUpEntryPoints().ready, nullptr);
    EXPECT_EQ(signature::LookUpEntryPoints().decided, nullptr);
}

TEST_F(SignatureLibrary, TestLibraryKeepsTheCallContract)
{
    signature::Load();
    const signature::GenerateTRM generate = signature::LookUpEntryPoints().mp3;
    ASSERT_NE(generate, nullptr);
    tree.File("failing.mp3", test_support::FailingContent());
    tree.File("long.mp3", SignatureContent(std::string(60, 'x')));
    tree.File("empty.mp3", "");
    std::string text = "untouched";
    EXPECT_NE(Sign(generate, "failing.mp3", text), 0);
    EXPECT_NE(Sign(generate, "missing.mp3", text), 0);
    EXPECT_EQ(text, "untouched");
    EXPECT_EQ(Sign(generate, "long.mp3", text), 0);
    // Of the 60 characters, 39 fit in the 40-byte buffer beside the terminating zero.
    EXPECT_EQ(text, std::string(39, 'x')) << "at most 40 bytes with the terminator";
    // An empty file counts as a success with an empty signature, which replaces the 39 characters
    // left in text.
    EXPECT_EQ(Sign(generate, "empty.mp3", text), 0);
    EXPECT_EQ(text, "");
    signature::Release();
}

TEST(SignatureLibraryMissing, EntryPointsAreNullAndTheDescriptionSaysWhere)
{
    test_support::FixtureTree empty;
    test_support::ScopedLibraryFolder folder(empty.Root());
    signature::Load();
    EXPECT_EQ(signature::LookUpEntryPoints().mp3, nullptr);
    EXPECT_EQ(signature::LookUpEntryPoints().ogg, nullptr);
    EXPECT_EQ(signature::LookUpEntryPoints().ready, nullptr);
    const std::string description = signature::Description().str();
    // The description gives the file name looked for on disk, not the "trm.dll" that the program
    // asks for.
    EXPECT_NE(description.find("libtrm.so"), std::string::npos) << description;
    EXPECT_NE(description.find(empty.Root()), std::string::npos) << description;
    // Load() started the sockets library even though no signature library was found, so Release()
    // is still due.
    signature::Release();
}

TEST(SignatureLibraryPart, AMissingEntryPointIsNullAlone)
{
    test_support::ScopedLibraryFolder folder(test_support::TestSignatureLibraryWithoutOggFolder());
    signature::Load();
    EXPECT_NE(signature::LookUpEntryPoints().mp3, nullptr);
    // Each entry point is looked up separately, so a missing one leaves mp3 usable.
    EXPECT_EQ(signature::LookUpEntryPoints().ogg, nullptr);
    // A library with only the two entry points lacks the optional ones.
    EXPECT_EQ(signature::LookUpEntryPoints().announce, nullptr);
    EXPECT_EQ(signature::LookUpEntryPoints().ready, nullptr);
    EXPECT_EQ(signature::LookUpEntryPoints().decided, nullptr);
    signature::Release();
}

} // namespace
