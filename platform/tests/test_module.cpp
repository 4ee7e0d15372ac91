/*
 * Tests loading a shared object through the Windows module calls, from name mapping to reference
 * counting and the folder searched. The probe library, whose one function returns 42, serves as
 * the module. The library folder and current folder are process-wide, so tests that change them
 * set them again before ending.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "platform/Module.h"

TEST(Module, MapsProgramNamesToSharedObjects)
{
    // The stem keeps its case while ".dll" is matched in either case; a name already in shared
    // object form passes through.
    EXPECT_EQ(platform::SharedObjectName("trm.dll"), "libtrm.so");
    EXPECT_EQ(platform::SharedObjectName("TRM.DLL"), "libTRM.so");
    EXPECT_EQ(platform::SharedObjectName("libtrm.so"), "libtrm.so");
}

TEST(Module, LoadsFromTheProgramFolderAndCountsReferences)
{
    EXPECT_EQ(GetModuleHandleA("probe.dll"), nullptr) << "never loads";
    platform::SetLibraryFolderForTesting(PROBE_MODULE_DIR);
    HMODULE first = LoadLibraryA("probe.dll");
    ASSERT_NE(first, nullptr);
    // A second load returns the same handle but adds a reference, so two frees are needed and a
    // third fails.
    EXPECT_EQ(LoadLibraryA("probe.dll"), first);
    EXPECT_EQ(GetModuleHandleA("PROBE.dll"), first);
    auto answer = reinterpret_cast<int (*)()>(GetProcAddress(first, "probe_answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(GetProcAddress(first, "missing"), nullptr);
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_EQ(GetModuleHandleA("probe.dll"), first) << "one reference left";
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_EQ(GetModuleHandleA("probe.dll"), nullptr);
    EXPECT_FALSE(FreeLibrary(first));
    EXPECT_EQ(GetProcAddress(nullptr, "probe_answer"), nullptr);
    platform::SetLibraryFolderForTesting("");
}

TEST(Module, NeverLooksInTheCurrentFolder)
{
    const std::string previous = std::filesystem::current_path().string();
    // Puts the probe within reach of a loader that would search the current folder.
    ASSERT_EQ(chdir(PROBE_MODULE_DIR), 0);
    platform::SetLibraryFolderForTesting("/nonexistent");
    EXPECT_EQ(LoadLibraryA("probe.dll"), nullptr);
    platform::SetLibraryFolderForTesting("");
    ASSERT_EQ(chdir(previous.c_str()), 0);
}
