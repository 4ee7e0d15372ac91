// Times the folder walk's own work per file — enumeration, filtering, the
// display step, message drains and filing into the result table — on trees
// of 1,000, 10,000 and 100,000 files with distinct signatures, signed by the
// test library, whose calls cost one small read. The per-file time must not
// grow with the table: the goal is 100k/1k <= 1.5 for each pass.
#include <QApplication>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/DialogTemplate.h"
#include "platform/MessageBox.h"
#include "platform/Module.h"
#include "res/Resource.h"
#include "ui/DupSearchDlg.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFilesPerFolder = 500;
constexpr int kRepeats = 3;
constexpr double kGoal = 1.5;

class BenchDialog : public CDupSearchDlg {
public:
    BenchDialog() { Create(); }

    // Seconds for one pass over root, after the table was emptied.
    double Pass(const std::string& root, bool countOnly)
    {
        ClearResults();
        m_strResultRoot = root.c_str();
        m_bRecurse = TRUE;
        m_bSearching = TRUE;
        m_nTotalFiles = static_cast<int>(1e9); // no wrap of the progress bar
        m_progress.SetRange32(0, m_nTotalFiles);
        m_progress.SetStep(1);
        m_dtStart = COleDateTime::GetCurrentTime();
        const auto start = std::chrono::steady_clock::now();
        const int found = ScanFolder(m_strResultRoot, 0, countOnly ? 1 : 0);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        m_lastFound = found;
        return elapsed.count();
    }
    int LastFound() const { return m_lastFound; }
    int Rows() const { return m_lstOriginals.GetItemCount(); }

private:
    int m_lastFound = 0;
};

// files distinct signatures in folders of kFilesPerFolder.
void MakeTree(const fs::path& root, int files)
{
    for (int i = 0; i < files; ++i) {
        const fs::path folder = root / ("album" + std::to_string(i / kFilesPerFolder));
        if (i % kFilesPerFolder == 0)
            fs::create_directories(folder);
        std::ofstream(folder / ("track" + std::to_string(i) + ".mp3")) << "signature-" << i << "\n";
    }
}

struct Figures {
    int files;
    double countUs;
    double signUs;
};

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    platform::SetResources(res::Table());
    platform::SetLibraryFolderForTesting(CORVANTA_TEST_SIGNATURE_LIBRARY_DIR);
    platform::SetMessageBoxHandlerForTesting([](const platform::ShownMessage&) { return IDOK; });

    std::string pattern = (fs::temp_directory_path() / "corvanta-walk-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 2;
    }
    const fs::path scratch = pattern;

    BenchDialog dialog;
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
            bestCount = std::min(bestCount, dialog.Pass(root.string(), true));
            if (dialog.LastFound() != files)
                std::fprintf(stderr, "count pass found %d of %d\n", dialog.LastFound(), files);
            bestSign = std::min(bestSign, dialog.Pass(root.string(), false));
            if (dialog.LastFound() != files || dialog.Rows() != files)
                std::fprintf(stderr, "signature pass signed %d, %d rows, of %d\n", dialog.LastFound(), dialog.Rows(),
                    files);
        }
        figures.push_back({files, bestCount / files * 1e6, bestSign / files * 1e6});
        std::printf("%7d files  count pass %8.3f us/file  signature pass %8.3f us/file\n", files,
            figures.back().countUs, figures.back().signUs);
        std::fflush(stdout);
    }
    fs::remove_all(scratch);

    const double countRatio = figures.back().countUs / figures.front().countUs;
    const double signRatio = figures.back().signUs / figures.front().signUs;
    std::printf("ratio 100k/1k  count pass %.2f  signature pass %.2f  (goal <= %.1f)\n", countRatio, signRatio, kGoal);
    const bool met = countRatio <= kGoal && signRatio <= kGoal;
    std::printf("%s\n", met ? "goal met" : "goal missed");
    return met ? 0 : 1;
}
