/*
 * Lists a folder one entry ahead of the caller, so that each step can tell whether another
 * follows. FindFile opens the folder and reads the first entry into next; FindNextFile moves next
 * into current and reads again. The getters describe current, so they give empty or false results
 * until FindNextFile has been called. The open folder and both entries live in State, which Close
 * discards.
 */
#include "platform/FileFind.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "FileIdentityOf.h"

struct CFileFind::State {
    // Members initialise in declaration order: root must exist before opendir uses it, and errno
    // is read right after the call that sets it.
    explicit State(std::string folder) : root(std::move(folder)), dir(opendir(root.c_str())), error(dir ? 0 : errno) {}
    ~State()
    {
        if (dir)
            closedir(dir);
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    std::string root; // the pattern without its wildcard: ends in the separator
    DIR* dir;
    int error;
    struct Entry {
        std::string name;
        unsigned char type;
    };
    std::optional<Entry> current;
    std::optional<Entry> next;

    std::optional<Entry> Read()
    {
        // readdir returns null both at the end and on failure; clearing errno first leaves 0 for a
        // plain end.
        errno = 0;
        if (dirent* e = readdir(dir))
            return Entry {e->d_name, e->d_type};
        error = errno;
        return std::nullopt;
    }
    // Examines the entry itself without following a link, and needs current to be set. On failure
    // the mode is 0, which is neither folder nor link.
    struct stat LinkStat() const
    {
        struct stat st {};
        if (lstat((root + current->name).c_str(), &st) != 0)
            st.st_mode = 0;
        return st;
    }
};

CFileFind::CFileFind() = default;

CFileFind::~CFileFind() = default;

BOOL CFileFind::FindFile(const char* pattern)
{
    Close();
    const std::string text = pattern ? pattern : "";
    const std::string wildcard = std::string(1, kPathSeparator) + kAllEntries;
    if (text.size() >= static_cast<size_t>(MAX_PATH)) {
        m_error = ENAMETOOLONG;
        return FALSE;
    }
    // Only a pattern ending in the separator and the match-all wildcard is accepted; name patterns
    // fail with EINVAL.
    if (text.size() < wildcard.size() || text.compare(text.size() - wildcard.size(), wildcard.size(), wildcard) != 0) {
        m_error = EINVAL;
        return FALSE;
    }
    // Only the wildcard is cut off, so the root keeps its separator and entry names can be
    // appended directly.
    auto state = std::make_unique<State>(text.substr(0, text.size() - std::strlen(kAllEntries)));
    if (state->dir)
        state->next = state->Read();
    if (!state->next) {
        // Every folder lists "." and "..": one that lists nothing is unreadable.
        m_error = state->error != 0 ? state->error : EIO;
        return FALSE;
    }
    m_error = 0;
    m_state = std::move(state);
    return TRUE;
}

BOOL CFileFind::FindNextFile()
{
    // FALSE on the last entry still leaves that entry current, so a caller must handle it before
    // leaving its loop. With entries A and B, the calls return TRUE for A and FALSE for B.
    if (!m_state || !m_state->next)
        return FALSE;
    m_state->current = std::move(m_state->next);
    m_state->next = m_state->Read();
    return m_state->next ? TRUE : FALSE;
}

void CFileFind::Close()
{
    m_state.reset();
}

std::optional<FileIdentity> CFileFind::FolderIdentity() const
{
    struct stat st {};
    // Asks the open folder and not its path, so the answer stays with the folder being listed even
    // if it is renamed.
    if (!m_state || fstat(dirfd(m_state->dir), &st) != 0)
        return std::nullopt;
    return platform::IdentityOf(st);
}

CString CFileFind::GetFileName() const
{
    return m_state && m_state->current ? CString(m_state->current->name) : CString();
}

CString CFileFind::GetFilePath() const
{
    return m_state && m_state->current ? CString(m_state->root + m_state->current->name) : CString();
}

BOOL CFileFind::IsDots() const
{
    const CString name = GetFileName();
    return name == "." || name == "..";
}

BOOL CFileFind::IsDirectory() const
{
    if (!m_state || !m_state->current)
        return FALSE;
    // Some file systems do not report a type in the listing; only then is the extra lstat needed.
    // A link to a folder is not a directory here.
    if (m_state->current->type != DT_UNKNOWN)
        return m_state->current->type == DT_DIR;
    return S_ISDIR(m_state->LinkStat().st_mode);
}

BOOL CFileFind::IsSymbolicLink() const
{
    if (!m_state || !m_state->current)
        return FALSE;
    if (m_state->current->type != DT_UNKNOWN)
        return m_state->current->type == DT_LNK;
    return S_ISLNK(m_state->LinkStat().st_mode);
}
