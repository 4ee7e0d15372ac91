// Times the folder walk's own work per file — enumeration, filtering, a
// progress step and filing into the result table — on trees of 1,000, 10,000
// and 100,000 files with distinct signatures, signed by the test library,
// whose calls cost one small read. The per-file time must not grow with the
// table: the goal is 100k/1k <= 1.5 for each pass. No Qt: draining the
// window's messages is the window's cost, which bench/dialog measures.
// Then "Delete duplicates" as the core does it for 10,000 duplicates (each
// checked again with its original through the folders walked), beside a
// plain unlink of as many files: the goal is well under a second.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/ListCtrl.h"
#include "platform/Module.h"
#include "search/Deletion.h"
#include "search/ResultTable.h"
#include "search/Walk.h"
#include "signature/SignatureLibrary.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFilesPerFolder = 500;
constexpr int kRepeats = 3;
constexpr double kGoal = 1.5;

// The core's caller as the window is: between files it formats the progress
// texts the window shows; it has no messages to drain.
class BenchCaller final : public search::WalkCaller {
public:
    Stop StopRequest() override { return Stop::No; }
    void DrainMessages() override {}
    void StepProgress(DWORD startTick) override
    {
        const DWORD elapsed = GetTickCount() - startTick;
        m_averageMs = m_averageMs == 0 ? elapsed : (m_averageMs + elapsed) >> 1;
        const COleDateTimeSpan left(0, 0, 0, static_cast<int>(m_averageMs / 1000u));
        const COleDateTimeSpan total = COleDateTime::GetCurrentTime() - m_start;
        ++m_position;
        m_text.Format("Time left: %d:%d:%d", left.GetTotalHours(), left.GetTotalMinutes(), left.GetTotalSeconds());
        m_text.Format("Total time: %d:%d:%d", total.GetTotalHours(), total.GetTotalMinutes(), total.GetTotalSeconds());
        m_text.Format("Files processed: %d of %d", m_position, m_position);
    }
    void RowFiled(int, search::Filed) override {}

    void Start()
    {
        m_position = 0;
        m_averageMs = 0;
        m_start = COleDateTime::GetCurrentTime();
    }

private:
    int m_position = 0;
    DWORD m_averageMs = 0;
    COleDateTime m_start {0.0};
    CString m_text;
};

class Bench {
public:
    Bench() { m_table.AddColumns(); }

    // Seconds for one pass over root, after the table was emptied.
    double Pass(const std::string& root, bool countOnly)
    {
        m_table.Clear();
        const search::WalkRequest request {
            root.c_str(), true, search::FindFilter("*.mp3"), signature::LookUpEntryPoints()};
        m_caller.Start();
        const auto start = std::chrono::steady_clock::now();
        const search::PassResult pass
            = countOnly ? search::Count(request, m_caller) : search::Sign(request, m_table, m_caller);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        m_lastFound = pass.files;
        return elapsed.count();
    }
    int LastFound() const { return m_lastFound; }
    int Rows() const { return m_table.RowCount(); }

    // Seconds to delete every duplicate of the table; how many went.
    double DeleteDuplicates(const std::string& root, int& deleted)
    {
        deleted = 0;
        const auto start = std::chrono::steady_clock::now();
        search::DuplicateDeleter deleter(root.c_str(), m_table.Records());
        for (int row = 0; row < m_table.RowCount(); ++row)
            if (const CStringArray* duplicates = m_table.DuplicatesOf(row))
                for (int i = 0; i < duplicates->GetSize(); ++i)
                    deleted += deleter.Delete(m_table.OriginalOf(row), duplicates->GetAt(i)).Succeeded();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        return elapsed.count();
    }

private:
    CListCtrl m_rows;
    search::ResultTable m_table {m_rows};
    BenchCaller m_caller;
    int m_lastFound = 0;
};

// files distinct signatures in folders of kFilesPerFolder; with copies, each
// also in a copies/ subfolder of its folder, smaller.
void MakeTree(const fs::path& root, int files, bool copies = false)
{
    for (int i = 0; i < files; ++i) {
        const fs::path folder = root / ("album" + std::to_string(i / kFilesPerFolder));
        if (i % kFilesPerFolder == 0)
            fs::create_directories(copies ? folder / "copies" : folder);
        const std::string name = "track" + std::to_string(i) + ".mp3";
        std::ofstream(folder / name) << "signature-" << i << "\nthe larger file\n";
        if (copies)
            std::ofstream(folder / "copies" / name) << "signature-" << i << "\n";
    }
}

// Seconds to unlink every file below root, none checked.
double UnlinkAll(const fs::path& root)
{
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files.push_back(entry.path().string());
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& file : files)
        unlink(file.c_str());
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count();
}

constexpr int kDeleted = 10'000;

struct Figures {
    int files;
    double countUs;
    double signUs;
};

} // namespace

int main()
{
    platform::SetLibraryFolderForTesting(CORVANTA_TEST_SIGNATURE_LIBRARY_DIR);

    std::string pattern = (fs::temp_directory_path() / "corvanta-walk-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 2;
    }
    const fs::path scratch = pattern;

    signature::Load();
    Bench bench;
    if (!GetModuleHandleA("trm.dll")) {
        std::fprintf(stderr, "the test signature library was not found in %s\n", CORVANTA_TEST_SIGNATURE_LIBRARY_DIR);
        return 2;
    }

    std::vector<Figures> figures;
    for (int files : {1'000, 10'000, 100'000}) {
        const fs::path root = scratch / std::to_string(files);
        MakeTree(root, files);
        double bestCount = 1e9;
        double bestSign = 1e9;
        for (int repeat = 0; repeat < kRepeats; ++repeat) {
            bestCount = std::min(bestCount, bench.Pass(root.string(), true));
            if (bench.LastFound() != files)
                std::fprintf(stderr, "count pass found %d of %d\n", bench.LastFound(), files);
            bestSign = std::min(bestSign, bench.Pass(root.string(), false));
            if (bench.LastFound() != files || bench.Rows() != files)
                std::fprintf(
                    stderr, "signature pass signed %d, %d rows, of %d\n", bench.LastFound(), bench.Rows(), files);
        }
        figures.push_back({files, bestCount / files * 1e6, bestSign / files * 1e6});
        std::printf("%7d files  count pass %8.3f us/file  signature pass %8.3f us/file\n", files,
            figures.back().countUs, figures.back().signUs);
        std::fflush(stdout);
    }

    const fs::path pairs = scratch / "pairs";
    const fs::path plain = scratch / "plain";
    MakeTree(pairs, kDeleted, true);
    MakeTree(plain, kDeleted);
    bench.Pass(pairs.string(), false);
    int deleted = 0;
    const double checkedSeconds = bench.DeleteDuplicates(pairs.string(), deleted);
    const double plainSeconds = UnlinkAll(plain);
    std::printf("delete %d duplicates, each checked: %.0f ms; unlink %d files: %.0f ms; ratio %.2f\n", deleted,
        checkedSeconds * 1e3, kDeleted, plainSeconds * 1e3, checkedSeconds / plainSeconds);
    if (deleted != kDeleted)
        std::fprintf(stderr, "deleted %d of %d duplicates\n", deleted, kDeleted);
    fs::remove_all(scratch);
    signature::Release();

    const double countRatio = figures.back().countUs / figures.front().countUs;
    const double signRatio = figures.back().signUs / figures.front().signUs;
    std::printf("ratio 100k/1k  count pass %.2f  signature pass %.2f  (goal <= %.1f)\n", countRatio, signRatio, kGoal);
    const bool met = countRatio <= kGoal && signRatio <= kGoal;
    std::printf("%s\n", met ? "goal met" : "goal missed");
    return met ? 0 : 1;
}
