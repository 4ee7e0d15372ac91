#include "search/Walk.h"

#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "search/Paths.h"
#include "platform/Clock.h"
#include "platform/FileFind.h"
#include "platform/FileIdentity.h"

namespace search {
namespace {

constexpr int kSignatureFailed = -1;
// Between two questions whether the library is ready: short enough that the
// call follows soon after, long enough that the wait does not spin.
constexpr DWORD kReadyPollMs = 5;

CString Formatted(const char* format, const std::string& detail)
{
    CString text;
    text.Format(format, detail.c_str());
    return text;
}

// One walk over the tree, in one of the two passes.
class Walker {
public:
    Walker(const WalkRequest& request, WalkCaller& caller, ResultTable* table)
        : m_request(request), m_caller(caller), m_table(table)
    {
    }

    PassResult Run()
    {
        if (m_request.root.IsEmpty())
            return {-1, false};
        const int files = Folder(m_request.root);
        return {files, m_stopped};
    }

private:
    bool Signing() const { return m_table != nullptr; }
    // The sign pass keeps what it saw in the table; counting keeps its own.
    FileRecords& Records() { return Signing() ? m_table->Records() : m_countRecords; }

    void FileFailureRow(const CString& path, const CString& reason, Filed filed)
    {
        m_caller.RowFiled(m_table->AddFailureRow(RelativePath(m_request.root, path), reason), filed);
    }

    // Lists the folder, unless it was entered before under another name;
    // FALSE when it is not to be walked.
    BOOL Enter(CFileFind& finder, const CString& path)
    {
        const bool root = path == m_request.root;
        // A root that cannot be listed finds nothing; a subfolder shows as a
        // failure row, so that no file in it goes unseen in silence.
        if (!finder.FindFile(FolderPattern(path))) {
            if (Signing() && !root)
                FileFailureRow(
                    path, Formatted(kFolderUnreadableText, std::strerror(finder.LastError())), Filed::UnlistedFolder);
            return FALSE;
        }
        const std::optional<FileIdentity> identity = finder.FolderIdentity();
        if (!identity)
            return TRUE;
        const CString relativePath = root ? CString() : RelativePath(m_request.root, path);
        if (const std::string* first = Records().FirstFolderLike(*identity)) {
            if (Signing())
                FileFailureRow(path, Formatted(kSameFolderText, first->empty() ? kSearchFolderName : *first),
                    Filed::UnlistedFolder);
            return FALSE;
        }
        Records().RecordFolder(relativePath, *identity);
        return TRUE;
    }

    int Folder(const CString& folder)
    {
        CFileFind finder;
        if (!Enter(finder, folder))
            return 0;

        int count = 0;
        BOOL another = TRUE;
        do {
            if (m_caller.StopRequest() != WalkCaller::Stop::No) {
                m_stopped = true;
                break;
            }
            another = finder.FindNextFile();
            // A link is never followed: a link to a file in the tree would make
            // the file its own duplicate, one to a parent folder would loop.
            if (finder.IsDots() || finder.IsSymbolicLink())
                continue;
            const CString path = finder.GetFilePath();
            if (finder.IsDirectory()) {
                if (m_request.recurse)
                    count += Folder(path);
                continue;
            }
            const FileKind* kind = KindOf(m_request.filter, path);
            if (!Signing()) {
                if (kind)
                    Announce(path);
                count += kind ? 1 : 0;
                continue;
            }
            m_caller.DrainMessages();
            const DWORD startTick = GetTickCount();
            if (!kind)
                continue;
            switch (SignAndFile(path, *kind, startTick)) {
            case Step::Filed:
                ++count;
                break;
            case Step::Failed:
                break;
            case Step::Ended:
                m_stopped = true;
                return count;
            }
        } while (another);
        return count;
    }

    // Ended: the walk ends here, without filing the file in hand.
    enum class Step { Filed, Failed, Ended };

    Step SignAndFile(const CString& path, const FileKind& kind, DWORD startTick)
    {
        // Taken before the call and compared after it: a file written to
        // while the library read it may have been judged on other audio.
        const std::optional<FileIdentity> before = GetFileIdentity(path);
        // Copied, as the records may be emptied while messages are drained.
        std::optional<std::string> sameAs;
        if (before)
            if (const std::string* first = Records().FirstFileLike(*before))
                sameAs = *first;
        const int stepsBefore = m_steps;
        const std::optional<int> called = before && !sameAs
            ? CallLibrary(m_request.entryPoints.*kind.entryPoint, path, startTick)
            : kSignatureFailed;
        if (!called)
            return Step::Ended;
        const int result = *called;
        const std::optional<FileIdentity> after = result == 0 ? GetFileIdentity(path) : std::nullopt;
        // Files decided while the walk waited were steps already; this one
        // is a step only once the walk has handed over more files than that,
        // timed from the last of them if they came during its own wait.
        if (++m_filesHandled > m_steps)
            ReportStep(m_steps > stepsBefore ? *m_lastStep : startTick);
        m_caller.DrainMessages();
        // A search started while this one was stopping has emptied the table
        // and signed every file anew: filed there, this file would be listed
        // as its own duplicate.
        if (m_caller.StopRequest() == WalkCaller::Stop::Abandon)
            return Step::Ended;

        if (sameAs) {
            FileFailureRow(path, Formatted(kSameFileText, *sameAs), Filed::SameFile);
            return Step::Failed;
        }
        if (result != 0) {
            FileFailureRow(path, kSignatureFailedText, Filed::FailedSignature);
            return Step::Failed;
        }
        if (after != before) {
            FileFailureRow(path, kChangedWhileSignedText, Filed::ChangedWhileSigned);
            return Step::Failed;
        }
        const int rowsBefore = m_table->RowCount();
        const int row = m_table->FileSigned(RelativePath(m_request.root, path), m_signature.data(), *before);
        m_caller.RowFiled(row, m_table->RowCount() > rowsBefore ? Filed::Original : Filed::Duplicate);
        return Step::Filed;
    }

    // A path the buffer cannot hold, or a missing entry point, is never
    // handed to the library: the file fails like a failed signature. No
    // result when the walk is to end before the call.
    std::optional<int> CallLibrary(signature::GenerateTRM generate, const CString& path, DWORD startTick)
    {
        if (!generate || path.GetLength() >= signature::kPathBufferSize)
            return kSignatureFailed;
        std::memcpy(m_path.data(), path.c_str(), static_cast<size_t>(path.GetLength()) + 1);
        if (!AwaitReady(startTick))
            return std::nullopt;
        const int result = generate(m_path.data(), m_signature.data(), 0, "", 0);
        // Nothing past the buffer is ever read, whatever the library wrote.
        m_signature.back() = '\0';
        return result;
    }

    // A call the library would make wait on other files would hold the
    // window still and the stop unheard, so the walk keeps draining messages
    // until the library says the file in the path buffer is ready; false when
    // a stop came meanwhile: the file was never signed, so it is not filed.
    bool AwaitReady(DWORD startTick)
    {
        const signature::FileReady ready = m_request.entryPoints.ready;
        while (ready && ready(m_path.data()) == 0) {
            StepDecided(startTick);
            m_caller.DrainMessages();
            if (m_caller.StopRequest() != WalkCaller::Stop::No)
                return false;
            Sleep(kReadyPollMs);
        }
        return true;
    }

    // The library decides files in an order of its own, so the one waited
    // for may come after many others: each file it decided beyond the steps
    // so far is a step now, or the progress would stand still, then leap.
    // The time since the last step (or since this file's start, before any)
    // is shared out evenly among them, so that the caller's time per file is
    // the library's pace, not the length of the wait.
    void StepDecided(DWORD startTick)
    {
        const signature::FilesDecided decided = m_request.entryPoints.decided;
        if (!decided)
            return;
        const int newlyDecided = decided() - m_steps;
        if (newlyDecided <= 0)
            return;
        const DWORD now = GetTickCount();
        const DWORD share = (now - m_lastStep.value_or(startTick)) / static_cast<DWORD>(newlyDecided);
        for (int i = 0; i < newlyDecided; ++i)
            ReportStep(now - share);
    }

    void ReportStep(DWORD startTick)
    {
        ++m_steps;
        m_lastStep = GetTickCount();
        m_caller.StepProgress(startTick);
    }

    // The count pass tells the library what the sign pass will hand it, in
    // the same order, so that it can read the files ahead.
    void Announce(const CString& path) const
    {
        if (const signature::AnnounceFiles announce = m_request.entryPoints.announce;
            announce && path.GetLength() < signature::kPathBufferSize) {
            const char* const paths[] = {path.c_str()};
            announce(paths, 1);
        }
    }

    const WalkRequest& m_request;
    WalkCaller& m_caller;
    ResultTable* m_table;
    FileRecords m_countRecords;
    bool m_stopped = false;
    // The sign pass's progress: files handed to the library or failed before
    // it, steps told to the caller, and the tick of the last step.
    int m_filesHandled = 0;
    int m_steps = 0;
    std::optional<DWORD> m_lastStep;
    // One path buffer for the whole walk, not one per folder level.
    std::array<char, signature::kPathBufferSize> m_path {};
    std::array<char, signature::kSignatureBufferSize> m_signature {};
};

// What an earlier search announced and left is no longer wanted, nor, once
// a sign pass ends, what this one did.
void DropAnnounced(const WalkRequest& request)
{
    if (request.entryPoints.announce)
        request.entryPoints.announce(nullptr, 0);
}

} // namespace

PassResult Count(const WalkRequest& request, WalkCaller& caller)
{
    DropAnnounced(request);
    const PassResult result = Walker(request, caller, nullptr).Run();
    if (result.stopped)
        DropAnnounced(request);
    return result;
}

PassResult Sign(const WalkRequest& request, ResultTable& table, WalkCaller& caller)
{
    const PassResult result = Walker(request, caller, &table).Run();
    DropAnnounced(request);
    return result;
}

} // namespace search
