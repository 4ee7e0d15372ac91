// The file chooser's Qt dialog, answered the way a user would: a timer finds
// the open dialog, picks a kind of file, types a name and accepts, or cancels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/FileDialog.h"

namespace fs = std::filesystem;

namespace {

// Pairs of description and pattern, closed by a double bar. The chooser's nFilterIndex counts the
// pairs from 1, so JSON is 2, while the Qt combo box counts from 0.
constexpr const char* kFilter = "TSV report (*.tsv)|*.tsv|JSON report (*.json)|*.json||";

// Copied out of the dialog before it is answered, so the tests can check its state after DoModal
// has returned.
struct Seen {
    bool opened = false;
    bool saving = false;
    std::string directory;
    QStringList nameFilters;
    std::string selectedFilter;
};

// Runs the chooser; act answers it once it is open.
int Choose(CFileDialog& chooser, const std::function<void(QFileDialog&)>& act, Seen& seen)
{
    // Captures itself by reference so that it can queue itself again; the timer's copy refers back
    // to this variable, which lives on while DoModal runs.
    std::function<void()> poll = [&] {
        // The cast gives null both when no modal widget is up and when it is of another kind;
        // either way it looks again 10 ms later.
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(10, poll);
            return;
        }
        seen.opened = true;
        seen.saving = dialog->acceptMode() == QFileDialog::AcceptSave;
        // Encoded to the file system's bytes, so it compares directly with a std::filesystem path.
        seen.directory = QFile::encodeName(dialog->directory().absolutePath()).toStdString();
        seen.nameFilters = dialog->nameFilters();
        seen.selectedFilter = dialog->selectedNameFilter().toStdString();
        act(*dialog);
    };
    // Queued before DoModal, which blocks until the dialog closes; the timer then fires inside the
    // dialog's own event loop.
    QTimer::singleShot(0, poll);
    return chooser.DoModal();
}

// Picks a kind in the chooser's list of kinds, as a user does.
void ChooseKind(QFileDialog& dialog, int index)
{
    // The object name belongs to Qt's own dialog widgets, so a native dialog would fail the
    // assertion below. That assertion leaves this helper only, not the test.
    auto* kinds = dialog.findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(kinds, nullptr);
    kinds->setCurrentIndex(index);
    // Setting the index in code does not emit activated, which Qt keeps for a user's choice, so it
    // is emitted by hand to make the dialog switch kinds.
    emit kinds->activated(index);
}

// Types a name into the chooser's name field and accepts, as Enter would.
void TypeAndAccept(QFileDialog& dialog, const QString& name)
{
    auto* field = dialog.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(field, nullptr);
    field->setText(name);
    static_cast<QDialog&>(dialog).accept(); // QFileDialog keeps its override protected
}

class FileDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps parallel runs apart, and leftovers of an earlier run with the same
        // id are removed before the folder is made.
        folder = fs::temp_directory_path() / ("file-dialog-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
};

} // namespace

// The default extension is tsv, but the kind chosen last wins: combo index 1 is JSON, so "bare"
// becomes "bare.json" and nFilterIndex comes back as 2.
TEST_F(FileDialog, ANameWithoutExtensionGetsTheChosenKindsExtension)
{
    CFileDialog chooser(FALSE, "tsv", "report.tsv", OFN_OVERWRITEPROMPT, kFilter);
    chooser.m_ofn.lpstrInitialDir = folder.c_str();
    Seen seen;
    const int answer = Choose(
        chooser,
        [](QFileDialog& d) {
            ChooseKind(d, 1);
            TypeAndAccept(d, "bare");
        },
        seen);
    ASSERT_TRUE(seen.opened);
    EXPECT_TRUE(seen.saving);
    EXPECT_EQ(seen.directory, folder.string());
    EXPECT_EQ(seen.nameFilters, (QStringList {"TSV report (*.tsv)", "JSON report (*.json)"}));
    EXPECT_EQ(seen.selectedFilter, "TSV report (*.tsv)");
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(chooser.GetPathName().str(), (folder / "bare.json").string());
    EXPECT_EQ(chooser.GetFileName().str(), "bare.json");
    EXPECT_EQ(chooser.GetFileExt().str(), "json");
    EXPECT_EQ(chooser.m_ofn.nFilterIndex, 2u);
}

TEST_F(FileDialog, ANameWithAnExtensionIsKeptAsTyped)
{
    CFileDialog chooser(FALSE, "tsv", nullptr, OFN_OVERWRITEPROMPT, kFilter);
    chooser.m_ofn.lpstrInitialDir = folder.c_str();
    // Preselects JSON, yet "notes.txt" gets no second extension even though it matches neither
    // kind.
    chooser.m_ofn.nFilterIndex = 2;
    Seen seen;
    const int answer = Choose(
        chooser, [](QFileDialog& d) { TypeAndAccept(d, "notes.txt"); }, seen);
    EXPECT_EQ(seen.selectedFilter, "JSON report (*.json)");
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(chooser.GetPathName().str(), (folder / "notes.txt").string());
    EXPECT_EQ(chooser.m_ofn.nFilterIndex, 2u);
}

// The name is checked with the extension it will get: replacing a file is
// asked for, also when the user typed the name without its extension.
TEST_F(FileDialog, ReplacingAFileNamedWithoutItsExtensionIsAskedFirst)
{
    // An empty file is enough, since its mere existence should raise the question.
    std::FILE* existing = std::fopen((folder / "kept.json").c_str(), "w");
    ASSERT_NE(existing, nullptr);
    std::fclose(existing);
    for (const bool replace : {false, true}) {
        CFileDialog chooser(FALSE, "tsv", nullptr, OFN_OVERWRITEPROMPT, kFilter);
        chooser.m_ofn.lpstrInitialDir = folder.c_str();
        chooser.m_ofn.nFilterIndex = 2;
        std::string asked;
        // A second poller for the question box, which opens on top of the chooser and so becomes
        // the active modal widget.
        std::function<void()> answer = [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                QTimer::singleShot(10, answer);
                return;
            }
            // Read before the click, which closes the box.
            asked = box->text().toStdString();
            box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
        };
        Seen seen;
        const int result = Choose(
            chooser,
            [&](QFileDialog& d) {
                // Must be queued before accepting: the question runs its own event loop inside
                // accept, and nothing after that call runs until it is answered.
                QTimer::singleShot(0, answer);
                TypeAndAccept(d, "kept");
                // Answering No leaves the chooser open, so it is cancelled here to let DoModal
                // return; after Yes it has already closed itself.
                if (!replace)
                    d.reject();
            },
            seen);
        EXPECT_NE(asked.find("kept.json"), std::string::npos) << "asked: '" << asked << "'";
        EXPECT_EQ(result, replace ? IDOK : IDCANCEL);
        if (replace) {
            EXPECT_EQ(chooser.GetPathName().str(), (folder / "kept.json").string());
        }
    }
}

TEST_F(FileDialog, CancelChoosesNothing)
{
    // The suggested name must not leak into the result: after a cancel the path is empty, not
    // "report.tsv".
    CFileDialog chooser(FALSE, "tsv", "report.tsv", OFN_OVERWRITEPROMPT, kFilter);
    chooser.m_ofn.lpstrInitialDir = folder.c_str();
    Seen seen;
    EXPECT_EQ(Choose(
                  chooser, [](QFileDialog& d) { d.reject(); }, seen),
        IDCANCEL);
    EXPECT_TRUE(seen.opened);
    EXPECT_EQ(chooser.GetPathName().str(), "");
}

int main(int argc, char** argv)
{
    // Chosen before the application object exists; a value from the environment takes precedence.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
