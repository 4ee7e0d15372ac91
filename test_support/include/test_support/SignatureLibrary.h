#pragma once
// The test signature library: libtrm.so in a folder of its own, with both
// entry points and the optional TRM_announceFiles, TRM_fileReady and
// TRM_filesDecided, found through the same LoadLibraryA("trm.dll") as the
// real one. The test main points the library search at its folder.
//
// A file's signature is its first line (up to the first '\n', at most 39
// bytes kept). Markers:
//   first line "FAIL"      the call fails (result nonzero)
//   a line "delay <ms>"    the call takes that long (the line must lie in
//                          the first 256 bytes): it advances the installed
//                          FakeClock, or really sleeps without one
// Files that cannot be opened fail too. Otherwise a call costs one small read.

#include <functional>
#include <string>
#include <vector>

namespace test_support {

// Where the test library's libtrm.so is: in the build tree, or in a copy named
// by CORVANTA_TEST_SIGNATURE_LIBRARY_DIR (for a user who cannot reach the
// build tree).
std::string TestSignatureLibraryFolder();
// Where the same library without OggVorbis_generateTRM is; its copy is named
// by CORVANTA_TEST_SIGNATURE_LIBRARY_WITHOUT_OGG_DIR.
std::string TestSignatureLibraryWithoutOggFolder();

// Unloads the signature library however often it was loaded, so that the
// next LoadLibraryA("trm.dll") searches again.
void UnloadSignatureLibrary();

// A file content that signs as signature, taking delayMs per call.
std::string SignatureContent(const std::string& signature, unsigned delayMs = 0);
// A file content whose signature call fails.
std::string FailingContent();

// Points the library search at another folder for its lifetime (a folder
// without libtrm.so makes the library missing), then back at the test
// library; unloads the library on the way in and out. Create it before the
// dialog, which loads the library when it is created.
class ScopedLibraryFolder {
public:
    explicit ScopedLibraryFolder(const std::string& folder);
    ~ScopedLibraryFolder();
    ScopedLibraryFolder(const ScopedLibraryFolder&) = delete;
    ScopedLibraryFolder& operator=(const ScopedLibraryFolder&) = delete;
};

// Sees every call into the test library for its lifetime: the paths in call
// order, and an optional action run inside each call (after the clock moved
// on, before the call returns), e.g. posting a stop press or deleting a file;
// it also answers whether a file is ready and how many are decided. The newest one sees the calls; the
// one before takes over when it goes.
class SignatureCalls {
public:
    using Action = std::function<void(const std::string& path, int callIndex)>;

    SignatureCalls();
    explicit SignatureCalls(Action action);
    ~SignatureCalls();
    SignatureCalls(const SignatureCalls&) = delete;
    SignatureCalls& operator=(const SignatureCalls&) = delete;

    const std::vector<std::string>& Paths() const { return m_paths; }
    int Count() const { return static_cast<int>(m_paths.size()); }
    // Every path announced to the library, in order; an announcement of no
    // files (which drops those announced before) shows as kDropped.
    static constexpr const char* kDropped = "<dropped>";
    const std::vector<std::string>& Announced() const { return m_announced; }

    // Answers TRM_fileReady from now on (askIndex counts every question this
    // observer was asked); without an answer every file is ready.
    using Readiness = std::function<bool(const std::string& path, int askIndex)>;
    void AnswerReady(Readiness readiness) { m_readiness = std::move(readiness); }
    // Every path the library was asked about, in order.
    const std::vector<std::string>& AskedReady() const { return m_askedReady; }

    // Answers TRM_filesDecided from now on (askIndex counts every question
    // this observer was asked); without an answer no file is decided.
    using Decided = std::function<int(int askIndex)>;
    void AnswerDecided(Decided decided) { m_decided = std::move(decided); }

    // Layer between the library and the observer; not for tests.
    void Record(const std::string& path);
    void RecordAnnounced(const char* const* paths, int count);
    bool RecordReadyAsk(const std::string& path);
    int RecordDecidedAsk();

private:
    std::vector<std::string> m_paths;
    std::vector<std::string> m_announced;
    std::vector<std::string> m_askedReady;
    Action m_action;
    Readiness m_readiness;
    Decided m_decided;
    int m_decidedAsks = 0;
    SignatureCalls* m_previous;
};

} // namespace test_support
