#pragma once
// corvanta-scan as a user runs it: the built program copied into a private
// folder laid out as an installed tree (<prefix>/bin/corvanta-scan), with the
// test signature library where the test puts it, run as a child process.

#include <string>
#include <vector>

namespace cli_test {

enum class Library {
    Beside, // <prefix>/bin/libtrm.so
    InLibraryFolder, // <prefix>/lib/corvanta/libtrm.so
    WithoutOggBeside, // beside, lacking OggVorbis_generateTRM
    InWorkingFolderOnly, // only in the folder the program is started from
    None,
};

struct Run {
    int status = -1;
    std::string out;
    std::string err;
};

struct RunIn {
    std::string workingFolder; // empty: the prefix
    std::string stdoutPath; // empty: captured into Run::out
};

class ScanProgram {
public:
    explicit ScanProgram(Library library = Library::Beside);
    ~ScanProgram();
    ScanProgram(const ScanProgram&) = delete;
    ScanProgram& operator=(const ScanProgram&) = delete;

    Run operator()(const std::vector<std::string>& arguments, const RunIn& in = {}) const;
    const std::string& Prefix() const { return m_prefix; }
    std::string Executable() const { return m_prefix + "/bin/corvanta-scan"; }

private:
    std::string m_prefix;
};

// A TSV report line split into fields, escapes undone.
std::vector<std::vector<std::string>> TsvRecords(const std::string& tsv);

} // namespace cli_test
