/*
 * Connects tests to the signature library loaded at run time. One half chooses the folder it is
 * loaded from; the other is a set of exported C functions that the library looks up by name and
 * that pass each call to the current SignatureCalls observer. Observers form a chain through
 * m_previous, with g_observer at its newest end.
 */
#include "test_support/SignatureLibrary.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "Internal.h"
#include "platform/Module.h"
#include "test_support/FakeClock.h"

namespace test_support {
namespace {
SignatureCalls* g_observer = nullptr;

std::string CopyOr(const char* variable, const char* built)
{
    const char* copy = std::getenv(variable);
    // A variable that is set but empty counts as unset, so the built-in folder is used.
    return copy && *copy ? copy : built;
}
} // namespace

std::string TestSignatureLibraryFolder()
{
    return CopyOr("CORVANTA_TEST_SIGNATURE_LIBRARY_DIR", CORVANTA_TEST_SIGNATURE_LIBRARY_DIR);
}

std::string TestSignatureLibraryWithoutOggFolder()
{
    return CopyOr("CORVANTA_TEST_SIGNATURE_LIBRARY_WITHOUT_OGG_DIR", CORVANTA_TEST_SIGNATURE_LIBRARY_WITHOUT_OGG_DIR);
}

void UnloadSignatureLibrary()
{
    // Loads are counted and each FreeLibrary undoes one, so this repeats until the module is no
    // longer found.
    while (HMODULE library = GetModuleHandleA("trm.dll"))
        FreeLibrary(library);
}

void UseTestSignatureLibrary()
{
    platform::SetLibraryFolderForTesting(TestSignatureLibraryFolder());
}

std::string SignatureContent(const std::string& signature, unsigned delayMs)
{
    std::string content = signature + "\n";
    // Without a delay the content is the signature line alone; SignatureContent("A", 50) gives
    // "A", then "delay 50", each ending in a newline.
    if (delayMs > 0)
        content += "delay " + std::to_string(delayMs) + "\n";
    return content;
}

std::string FailingContent()
{
    return "FAIL\n";
}

ScopedLibraryFolder::ScopedLibraryFolder(const std::string& folder)
{
    UnloadSignatureLibrary();
    platform::SetLibraryFolderForTesting(folder);
}

ScopedLibraryFolder::~ScopedLibraryFolder()
{
    UnloadSignatureLibrary();
    UseTestSignatureLibrary();
}

SignatureCalls::SignatureCalls() : SignatureCalls(Action())
{
}

// m_previous takes the old observer here, before the body overwrites g_observer.
SignatureCalls::SignatureCalls(Action action) : m_action(std::move(action)), m_previous(g_observer)
{
    g_observer = this;
}

SignatureCalls::~SignatureCalls()
{
    // Correct only when observers are destroyed in reverse order of creation, as nested locals
    // are.
    g_observer = m_previous;
}

void SignatureCalls::RecordAnnounced(const char* const* paths, int count)
{
    if (!paths || count <= 0)
        m_announced.push_back(kDropped);
    // The null check is repeated because a null list may come with a positive count; that case has
    // already been recorded as one drop.
    for (int i = 0; paths && i < count; ++i)
        m_announced.push_back(paths[i]);
}

bool SignatureCalls::RecordReadyAsk(const std::string& path)
{
    m_askedReady.push_back(path);
    // The path is already stored, so the first question gets index 0.
    return !m_readiness || m_readiness(path, static_cast<int>(m_askedReady.size()) - 1);
}

int SignatureCalls::RecordDecidedAsk()
{
    return m_decided ? m_decided(m_decidedAsks++) : 0;
}

void SignatureCalls::Record(const std::string& path)
{
    // Stored before the action runs, so the action sees its own call in Paths(), at the index it
    // is given.
    m_paths.push_back(path);
    if (m_action)
        m_action(path, Count() - 1);
}

} // namespace test_support

// Called by the test signature library inside every call; found by name in
// the test executable, so the library needs no set-up step.
extern "C" __attribute__((visibility("default"))) void corvanta_test_signature_call(const char* path, unsigned delayMs)
{
    using test_support::FakeClock;
    try {
        // Time moves before the observer is told, so an action reads the clock as it stands at the
        // end of the delay.
        if (FakeClock* clock = FakeClock::Installed())
            clock->Advance(delayMs);
        else if (delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        if (test_support::g_observer)
            test_support::g_observer->Record(path ? path : "");
    } catch (...) {
        // Nothing may unwind through the library's C frames.
        ADD_FAILURE() << "an exception escaped a signature call action";
    }
}

extern "C" __attribute__((visibility("default"))) void corvanta_test_signature_announce(
    const char* const* paths, int count)
{
    if (test_support::g_observer)
        test_support::g_observer->RecordAnnounced(paths, count);
}

extern "C" __attribute__((visibility("default"))) int corvanta_test_signature_ready(const char* path)
{
    try {
        // The conditional applies to the whole "or": no observer, or a true answer, gives 1.
        return !test_support::g_observer || test_support::g_observer->RecordReadyAsk(path ? path : "") ? 1 : 0;
    } catch (...) {
        ADD_FAILURE() << "an exception escaped a readiness answer";
        // The test has already failed; the file counts as ready, as it does without an observer.
        return 1;
    }
}

extern "C" __attribute__((visibility("default"))) int corvanta_test_signature_decided()
{
    try {
        return test_support::g_observer ? test_support::g_observer->RecordDecidedAsk() : 0;
    } catch (...) {
        ADD_FAILURE() << "an exception escaped a count of decided files";
        // Falls back to the answer given without an observer: nothing decided.
        return 0;
    }
}
