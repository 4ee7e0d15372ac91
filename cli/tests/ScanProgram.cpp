/*
 * Builds a private installed tree for each ScanProgram, runs the copied program in it as a child
 * process, and hands back exit status and output. The constructor places the program and the
 * chosen library, the call operator forks and waits, and the destructor removes the tree. Output
 * passes through files in the prefix that each call truncates, so calls on one object must not
 * overlap. TsvRecords stands apart and turns a printed report back into fields.
 */
#include "ScanProgram.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "test_support/SignatureLibrary.h"

extern char** environ;

namespace cli_test {
namespace {

namespace fs = std::filesystem;

std::string MakePrivateFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/corvanta-scan-test-XXXXXX";
    // mkdtemp fills in the six X in place, so pattern itself becomes the folder's path.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a folder from " + pattern);
    return pattern;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void CopyLibrary(const std::string& fromFolder, const fs::path& toFolder)
{
    fs::create_directories(toFolder);
    fs::copy_file(fs::path(fromFolder) / "libtrm.so", toFolder / "libtrm.so");
}

} // namespace

ScanProgram::ScanProgram(Library library) : m_prefix(MakePrivateFolder())
{
    const fs::path prefix(m_prefix);
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "work");
    fs::copy_file(CORVANTA_SCAN_EXECUTABLE, prefix / "bin" / "corvanta-scan");
    switch (library) {
    case Library::Beside:
        CopyLibrary(test_support::TestSignatureLibraryFolder(), prefix / "bin");
        break;
    case Library::InLibraryFolder:
        CopyLibrary(test_support::TestSignatureLibraryFolder(), prefix / "lib" / "corvanta");
        break;
    case Library::WithoutOggBeside:
        CopyLibrary(test_support::TestSignatureLibraryWithoutOggFolder(), prefix / "bin");
        break;
    case Library::InWorkingFolderOnly:
        CopyLibrary(test_support::TestSignatureLibraryFolder(), prefix / "work");
        break;
    case Library::None:
        break;
    }
}

ScanProgram::~ScanProgram()
{
    // With an error code remove_all reports a failure instead of throwing, which from a destructor
    // would end the test program.
    std::error_code ignored;
    fs::remove_all(m_prefix, ignored);
}

Run ScanProgram::operator()(const std::vector<std::string>& arguments, const RunIn& in) const
{
    const std::string outPath = in.stdoutPath.empty() ? m_prefix + "/stdout" : in.stdoutPath;
    const std::string errPath = m_prefix + "/stderr";
    const std::string folder = in.workingFolder.empty() ? m_prefix + "/work" : in.workingFolder;
    const std::string executable = Executable();

    // These pointers borrow from executable and arguments, which both outlive the run; execve does
    // not write through them.
    std::vector<char*> argv {const_cast<char*>(executable.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // The library search is the program's own: no inherited library path.
    std::vector<char*> envp;
    for (char** entry = environ; *entry; ++entry)
        if (!std::string_view(*entry).starts_with("LD_LIBRARY_PATH="))
            envp.push_back(*entry);
    envp.push_back(nullptr);

    // Both arrays are built before the fork, leaving the child little but system calls. _exit ends
    // a child that could not start without flushing stdio buffers copied from the parent.
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (null < 0 || out < 0 || err < 0 || chdir(folder.c_str()) != 0)
            _exit(127);
        dup2(null, 0);
        dup2(out, 1);
        dup2(err, 2);
        execve(executable.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    Run run;
    int status = 0;
    // A failed fork or wait keeps the status at -1, which no exit gives.
    if (child < 0 || waitpid(child, &status, 0) != child)
        return run;
    // A signal is reported as shells do: death by SIGSEGV, 11, gives 139.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (in.stdoutPath.empty())
        run.out = ReadAll(outPath);
    run.err = ReadAll(errPath);
    return run;
}

std::vector<std::vector<std::string>> TsvRecords(const std::string& tsv)
{
    std::vector<std::vector<std::string>> records;
    std::istringstream lines(tsv);
    std::string line;
    while (std::getline(lines, line)) {
        // One field exists from the start and each tab opens another, so two tabs in a row give an
        // empty field between them.
        std::vector<std::string> fields(1);
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '\t') {
                fields.emplace_back();
            } else if (line[i] == '\\' && i + 1 < line.size()) {
                // Taking the escaped character at once keeps an escaped backslash from escaping
                // what follows: backslash, backslash, t becomes a backslash and a t, not a tab.
                const char escaped = line[++i];
                fields.back() += escaped == 't' ? '\t' : escaped == 'n' ? '\n' : escaped == 'r' ? '\r' : escaped;
            } else {
                fields.back() += line[i];
            }
        }
        records.push_back(std::move(fields));
    }
    return records;
}

} // namespace cli_test
