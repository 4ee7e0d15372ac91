#pragma once
// The desktop's file chooser, for a file to open or to save. The filter is
// written as pairs "label|patterns|", ended by a second '|':
//   "TSV report (*.tsv)|*.tsv|JSON report (*.json)|*.json||"
// A chosen name without an extension gets the chosen kind's extension (or the
// default extension when that kind takes any), so the answer always names the
// file that is written. A test answers the chooser instead of a screen.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/String.h"
#include "platform/Types.h"

class CWnd;

// Asks before the chosen file is replaced.
inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
// The chosen file's folder must exist.
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;

struct OPENFILENAMEA {
    DWORD Flags = 0;
    // Which kind of the filter is chosen, from 1; set before the chooser
    // opens to preselect one, read after it closes.
    DWORD nFilterIndex = 1;
    const char* lpstrInitialDir = nullptr; // null: the user's home folder
    const char* lpstrTitle = nullptr; // null: the chooser's own title
};

class CFileDialog {
public:
    CFileDialog(BOOL openFileDialog, const char* defaultExtension = nullptr, const char* fileName = nullptr,
        DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr, CWnd* parent = nullptr);

    // IDOK once a file is chosen, IDCANCEL when the user cancels.
    int DoModal();
    // The chosen file: its path, its name, and its extension without the dot.
    CString GetPathName() const { return m_path; }
    CString GetFileName() const;
    CString GetFileExt() const;

    OPENFILENAMEA m_ofn;

private:
    BOOL m_open;
    CString m_defaultExtension;
    CString m_fileName;
    CString m_filter;
    CWnd* m_parent;
    CString m_path;
};

namespace platform {

struct FileKindFilter {
    std::string label;
    std::vector<std::string> patterns; // "*.tsv"; "*.*" or "*" takes any
};

// What the chooser is asked to show.
struct FileChooserRequest {
    CWnd* owner = nullptr;
    bool save = false;
    std::string title;
    std::string startFolder; // bytes of a local path
    std::string fileName; // the name it proposes
    std::vector<FileKindFilter> filters;
    int filterIndex = 0; // from 0
    DWORD flags = 0;
};

struct ChosenFile {
    std::string path; // bytes
    int filterIndex = 0;
};

// The chosen file, or nullopt when the user cancels.
using FileChooser = std::function<std::optional<ChosenFile>(const FileChooserRequest&)>;

// Answers every file chooser instead of showing it (nullptr shows it again).
void SetFileChooserForTesting(FileChooser chooser);

} // namespace platform
