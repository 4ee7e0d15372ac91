// One search through the main dialog, shown on the offscreen platform with
// its widgets, over a generated tree of N tiny files and the test signature
// library; then row selections in the finished list. Prints one line of
// figures for bench/dialog/run to compare across sizes.
// With --real, searches a folder of real music with the real signature
// library instead, for bench/dialog/run to compare with the library alone.
//
// With --size-cost, searches one tree in rounds with the lists' size
// columns and without them, for bench/dialog/run to compare.
//
// Usage: dialog_bench ROWS [ROW_SELECTIONS]
//        dialog_bench --size-cost ROWS ROUNDS
//        dialog_bench --real FOLDER
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "memory.h"
#include "platform/App.h"
#include "platform/MessageBox.h"
#include "platform/Module.h"
#include "platform/ScreenTesting.h"
#include "res/Resource.h"
#include "tree.h"
#include "ui/DupSearchDlg.h"

namespace dialog_bench {
namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration elapsed)
{
    return std::chrono::duration<double>(elapsed).count();
}

// Of every thread of the process, so the painting's helpers count too.
double CpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

[[noreturn]] void Fail(const std::string& why)
{
    std::fprintf(stderr, "dialog_bench: %s\n", why.c_str());
    std::fflush(nullptr);
    std::_Exit(1);
}

class BenchDialog : public CDupSearchDlg {
public:
    explicit BenchDialog(bool sizes = true) : m_bSizes(sizes) {}
    CListCtrl& Originals() { return m_lstOriginals; }
    CListCtrl& Duplicates() { return m_lstDuplicates; }

protected:
    // Without the size columns the table writes no size cell and the lists
    // draw none: what the dialog cost before it showed sizes.
    BOOL OnInitDialog() override
    {
        const BOOL result = CDupSearchDlg::OnInitDialog();
        if (!m_bSizes) {
            m_lstOriginals.DeleteColumn(search::kSizeColumn);
            m_lstDuplicates.DeleteColumn(kDuplicateSizeColumn);
        }
        return result;
    }

private:
    const bool m_bSizes;
};

struct Figures {
    double searchSeconds = 0;
    double searchCpuSeconds = 0;
    long peakKiB = 0;
    std::vector<double> selectMs;
};

// Rows spread over the whole list, first and last included.
std::vector<int> SampleRows(int rows, int count)
{
    std::vector<int> sample;
    for (int i = 0; i < count; ++i)
        sample.push_back(count > 1 ? static_cast<int>(static_cast<long long>(rows - 1) * i / (count - 1)) : 0);
    return sample;
}

Figures Run(const Tree& tree, int selections, bool sizes = true)
{

    std::vector<std::string> boxes;
    platform::SetMessageBoxHandlerForTesting([&boxes](const platform::ShownMessage& message) {
        boxes.push_back(message.text.str());
        return IDOK;
    });
    platform::SetLibraryFolderForTesting(CORVANTA_TEST_SIGNATURE_LIBRARY_DIR);

    Figures figures;
    {
        BenchDialog dialog(sizes);
        if (!dialog.Create())
            Fail("the main dialog could not be created");
        if (dialog.Originals().GetColumnCount() != (sizes ? 4 : 3))
            Fail("the originals list has " + std::to_string(dialog.Originals().GetColumnCount()) + " columns");
        platform::testing::Show(dialog);
        dialog.SetDlgItemText(IDC_DIRECTORY, tree.root.c_str());

        if (!ResetPeak())
            Fail("cannot reset the peak resident size (/proc/self/clear_refs)");
        const long before = ResidentKiB();
        const double cpuStart = CpuSeconds();
        const auto start = Clock::now();
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_START, BN_CLICKED));
        figures.searchSeconds = Seconds(Clock::now() - start);
        figures.searchCpuSeconds = CpuSeconds() - cpuStart;
        figures.peakKiB = PeakResidentKiB() - before;

        const std::string expected = "Search completed.\n\nOriginal files found: " + std::to_string(tree.rows)
            + ".\n\nTotal files processed: " + std::to_string(tree.files);
        if (boxes.size() != 1 || boxes[0] != expected)
            Fail("unexpected summary: " + (boxes.empty() ? std::string("none") : boxes.back()));
        if (dialog.Originals().GetItemCount() != tree.rows)
            Fail("the list holds " + std::to_string(dialog.Originals().GetItemCount()) + " rows");
        // Back in the event loop, the end of the search is drawn.
        platform::testing::HandleWaitingEvents();

        for (int row : SampleRows(tree.rows, selections)) {
            const auto clickStart = Clock::now();
            platform::testing::ClickRow(dialog.Originals(), row);
            // Until the scrolled list and the refilled duplicates are drawn,
            // as the event loop would after the user's click.
            platform::testing::HandleWaitingEvents();
            figures.selectMs.push_back(Seconds(Clock::now() - clickStart) * 1000);
            const int shown = dialog.Duplicates().GetItemCount();
            const CString count = dialog.Originals().GetItemText(row, 2);
            if (shown != (count == "None" ? 0 : std::atoi(count)))
                Fail("row " + std::to_string(row) + " shows " + std::to_string(shown) + " duplicates");
        }
        platform::SetMessageBoxHandlerForTesting([](const platform::ShownMessage&) { return IDOK; });
    }
    return figures;
}

// The real library over a folder of music: the dialog's overhead is what it
// adds to the library's own time.
void RunReal(const std::string& folder)
{
    std::vector<std::string> boxes;
    platform::SetMessageBoxHandlerForTesting([&boxes](const platform::ShownMessage& message) {
        boxes.push_back(message.text.str());
        return IDOK;
    });
    platform::SetLibraryFolderForTesting(CORVANTA_SIGNATURE_LIBRARY_DIR);
    double seconds = 0;
    double cpuSeconds = 0;
    int rows = 0;
    {
        BenchDialog dialog;
        if (!dialog.Create())
            Fail("the main dialog could not be created");
        platform::testing::Show(dialog);
        dialog.SetDlgItemText(IDC_DIRECTORY, folder.c_str());
        const double cpuStart = CpuSeconds();
        const auto start = Clock::now();
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_START, BN_CLICKED));
        seconds = Seconds(Clock::now() - start);
        cpuSeconds = CpuSeconds() - cpuStart;
        rows = dialog.Originals().GetItemCount();
        platform::SetMessageBoxHandlerForTesting([](const platform::ShownMessage&) { return IDOK; });
    }
    const std::string done = "Search completed.";
    const std::string total = "Total files processed: ";
    const size_t at = boxes.size() == 1 ? boxes[0].find(total) : std::string::npos;
    if (boxes.size() != 1 || boxes[0].rfind(done, 0) != 0 || at == std::string::npos)
        Fail("unexpected summary: " + (boxes.empty() ? std::string("none") : boxes.back()));
    std::printf("files=%d rows=%d seconds=%.3f cpu_seconds=%.3f\n", std::atoi(boxes[0].c_str() + at + total.size()),
        rows, seconds, cpuSeconds);
}

// Searches of one tree with and without the size columns, in alternating
// order so that a passing load or a warmer cache favours neither; the
// first search only warms the cache.
void RunSizeCost(int rows, int rounds)
{
    const char* tmp = std::getenv("TMPDIR");
    const Tree tree = MakeTree(tmp && *tmp ? tmp : "/tmp", rows);
    Run(tree, 1);
    for (int round = 0; round < rounds; ++round) {
        Figures figures[2];
        for (int turn = 0; turn < 2; ++turn) {
            const bool sizes = (turn + round) % 2 == 0;
            figures[sizes ? 0 : 1] = Run(tree, 1, sizes);
        }
        std::printf("size_cost rows=%d with=%.3f without=%.3f with_cpu=%.3f without_cpu=%.3f\n", tree.rows,
            figures[0].searchSeconds, figures[1].searchSeconds, figures[0].searchCpuSeconds,
            figures[1].searchCpuSeconds);
        std::fflush(stdout);
    }
    RemoveTree(tree);
}

// The program's arguments; the layer's main keeps argv for Qt.
std::vector<std::string> CommandLine()
{
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    for (size_t start = 0; start < all.size();) {
        const size_t end = all.find('\0', start);
        args.push_back(all.substr(start, end - start));
        start = end == std::string::npos ? all.size() : end + 1;
    }
    return args;
}

class BenchApp final : public CWinApp {
public:
    BenchApp() : CWinApp(res::Table())
    {
        // Widgets without a display.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }

    BOOL InitInstance() override
    {
        const std::vector<std::string> args = CommandLine();
        if (args.size() == 3 && args[1] == "--real") {
            RunReal(args[2]);
            return FALSE;
        }
        if (args.size() == 4 && args[1] == "--size-cost") {
            const int rows = std::atoi(args[2].c_str());
            const int rounds = std::atoi(args[3].c_str());
            if (rows <= 0 || rounds <= 0)
                Fail("usage: dialog_bench --size-cost ROWS ROUNDS");
            RunSizeCost(rows, rounds);
            return FALSE;
        }
        const int rows = args.size() > 1 ? std::atoi(args[1].c_str()) : 0;
        const int selections = args.size() > 2 ? std::atoi(args[2].c_str()) : 15;
        if (rows <= 0 || selections <= 0)
            Fail("usage: dialog_bench ROWS [ROW_SELECTIONS]");
        const char* tmp = std::getenv("TMPDIR");
        const Tree tree = MakeTree(tmp && *tmp ? tmp : "/tmp", rows);
        Figures figures = Run(tree, selections);
        RemoveTree(tree);
        std::sort(figures.selectMs.begin(), figures.selectMs.end());
        std::printf("rows=%d files=%d seconds=%.3f peak_kib=%ld select_median_ms=%.2f select_max_ms=%.2f\n", tree.rows,
            tree.files, figures.searchSeconds, figures.peakKiB, figures.selectMs[figures.selectMs.size() / 2],
            figures.selectMs.back());
        return FALSE;
    }
};

BenchApp theApp;

} // namespace
} // namespace dialog_bench
