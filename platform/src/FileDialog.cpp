/*
 * Runs a file chooser, on the screen or supplied by a test, and turns its answer into a path.
 * DoModal translates the caller's settings and filter string into a request, then writes the
 * chosen filter and the completed path back. The name and extension getters read that stored path,
 * so they are meaningful after DoModal has returned IDOK.
 */
#include "platform/FileDialog.h"

#include <cstdlib>

#include "FileChooserDialog.h"
#include "HomeFolder.h"

namespace {

platform::FileChooser g_chooser;

using platform::HomeFolder;

// "label|patterns|label|patterns||", patterns separated by ';'.
std::vector<platform::FileKindFilter> ParseFilter(const std::string& filter)
{
    // "Text|*.txt;*.csv|All|*.*||" splits into Text, *.txt;*.csv, All, *.* and an empty part. The
    // pairs give two kinds, and the empty label ends the list. Text after the last bar is dropped.
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t bar = filter.find('|'); bar != std::string::npos; bar = filter.find('|', start)) {
        parts.push_back(filter.substr(start, bar - start));
        start = bar + 1;
    }
    std::vector<platform::FileKindFilter> kinds;
    for (size_t i = 0; i + 1 < parts.size() && !parts[i].empty(); i += 2) {
        platform::FileKindFilter kind {parts[i], {}};
        size_t from = 0;
        // At the last pattern semicolon becomes the string's size, so from moves one past it and
        // the loop ends. Empty patterns are skipped: "*.a;;*.b" yields two.
        for (size_t semicolon = 0; from <= parts[i + 1].size(); from = semicolon + 1) {
            semicolon = parts[i + 1].find(';', from);
            if (semicolon == std::string::npos)
                semicolon = parts[i + 1].size();
            if (semicolon > from)
                kind.patterns.push_back(parts[i + 1].substr(from, semicolon - from));
        }
        kinds.push_back(std::move(kind));
    }
    return kinds;
}

size_t NameStart(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

// The extension of the path's last component, without the dot; a leading
// dot (a hidden file's name) is no extension.
std::string Extension(const std::string& path)
{
    const size_t name = NameStart(path);
    const size_t dot = path.rfind('.');
    // In "/a.b/c" the dot at 2 lies before the name at 5, so a folder's dot is not mistaken for an
    // extension. In "/x/.rc" both are at 3, which also gives none.
    return dot == std::string::npos || dot <= name ? std::string() : path.substr(dot + 1);
}

// The extension a kind's first pattern names ("*.tsv" names "tsv"), or none
// for a kind that takes any file.
std::string ExtensionOf(const platform::FileKindFilter& kind)
{
    if (kind.patterns.empty())
        return {};
    const std::string& pattern = kind.patterns.front();
    // The search starts after "*.", so "*.*" is rejected for its second star while "*.tar.gz"
    // gives "tar.gz".
    if (!pattern.starts_with("*.") || pattern.find_first_of("*?", 2) != std::string::npos)
        return {};
    return pattern.substr(2);
}

} // namespace

namespace platform {

void SetFileChooserForTesting(FileChooser chooser)
{
    g_chooser = std::move(chooser);
}

} // namespace platform

CFileDialog::CFileDialog(BOOL openFileDialog, const char* defaultExtension, const char* fileName, DWORD flags,
    const char* filter, CWnd* parent)
    : m_open(openFileDialog), m_defaultExtension(defaultExtension ? defaultExtension : ""),
      m_fileName(fileName ? fileName : ""), m_filter(filter ? filter : ""), m_parent(parent)
{
    m_ofn.Flags = flags;
}

int CFileDialog::DoModal()
{
    platform::FileChooserRequest request;
    request.owner = m_parent;
    request.save = !m_open;
    request.title = m_ofn.lpstrTitle ? m_ofn.lpstrTitle : "";
    request.startFolder = m_ofn.lpstrInitialDir ? m_ofn.lpstrInitialDir : HomeFolder();
    request.fileName = m_fileName.str();
    request.filters = ParseFilter(m_filter.str());
    request.flags = m_ofn.Flags;
    // The caller's index counts from 1 and the request's from 0; a zero or too large index leaves
    // the request's default.
    if (m_ofn.nFilterIndex >= 1 && m_ofn.nFilterIndex <= request.filters.size())
        request.filterIndex = static_cast<int>(m_ofn.nFilterIndex) - 1;
    std::optional<platform::ChosenFile> chosen = g_chooser ? g_chooser(request) : platform::ShowFileDialog(request);
    // A path that is empty or ends in a slash names no file and counts as a cancel.
    if (!chosen || chosen->path.empty() || chosen->path.back() == '/')
        return IDCANCEL;
    const bool known = chosen->filterIndex >= 0 && chosen->filterIndex < static_cast<int>(request.filters.size());
    // Converted back to counting from 1, with 0 when the chooser reported no listed kind.
    m_ofn.nFilterIndex = known ? static_cast<DWORD>(chosen->filterIndex) + 1 : 0;
    std::string path = std::move(chosen->path);
    // Only a saved name without an extension gets one: "report" under a "*.tsv" kind becomes
    // "report.tsv", while under "*.*" the default extension is used if there is one.
    if (request.save && Extension(path).empty()) {
        std::string extension = known ? ExtensionOf(request.filters[chosen->filterIndex]) : std::string();
        if (extension.empty())
            extension = m_defaultExtension.str();
        if (!extension.empty())
            path += "." + extension;
    }
    m_path = CString(std::move(path));
    return IDOK;
}

CString CFileDialog::GetFileName() const
{
    return CString(m_path.str().substr(NameStart(m_path.str())));
}

CString CFileDialog::GetFileExt() const
{
    return CString(Extension(m_path.str()));
}
