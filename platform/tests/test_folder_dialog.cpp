// The folder browser's Qt chooser, answered the way a user would: a timer
// finds the open dialog and picks a folder or cancels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QTimer>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Shell.h"
#include "platform/Wnd.h"

namespace fs = std::filesystem;

namespace {

// A control drawn by a widget, as on screen.
class WidgetView : public QWidget, public platform::ControlView {
public:
    // Does nothing, as the test needs this view only for its widget.
    void Changed(platform::Change) override {}
    void Rebind(CWnd&) override {}
};

// Noted while the chooser is open, for checks after it has closed.
struct Seen {
    QWidget* parent = nullptr;
    std::string directory;
    bool directoriesOnly = false;
    bool readOnly = false;
};

// Browses with the real chooser; act answers it once it is open.
std::optional<std::string> Browse(CWnd* owner, UINT flags, const std::function<void(QFileDialog&)>& act, Seen& seen)
{
    bool answered = false;
    // Looks for the chooser every 10 ms until it is the active modal widget, then records its
    // state and answers it.
    std::function<void()> poll = [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(10, poll);
            return;
        }
        seen.parent = dialog->parentWidget();
        seen.directory = QFile::encodeName(dialog->directory().absolutePath()).toStdString();
        seen.directoriesOnly = dialog->testOption(QFileDialog::ShowDirsOnly);
        seen.readOnly = dialog->testOption(QFileDialog::ReadOnly);
        // Set before answering, so that a null result from a cancel can be told from a chooser
        // that never opened.
        answered = true;
        act(*dialog);
    };
    // The browse call below blocks, so the first look is queued ahead of it and runs in the
    // chooser's event loop.
    QTimer::singleShot(0, poll);

    char path[MAX_PATH];
    BROWSEINFOA info;
    info.hwndOwner = owner;
    info.ulFlags = flags;
    LPITEMIDLIST item = SHBrowseForFolderA(&info);
    EXPECT_TRUE(answered) << "the chooser never opened";
    // A cancel yields no item, so there is nothing to convert or free.
    if (!item)
        return std::nullopt;
    // Copies the path into the local buffer first, because the item is freed next. The caller owns
    // the item and returns it through the shell's allocator, which is itself released afterwards.
    const BOOL converted = SHGetPathFromIDListA(item, path);
    IMalloc* allocator = nullptr;
    SHGetMalloc(&allocator);
    allocator->Free(item);
    allocator->Release();
    // A failed conversion gives the text "no path", keeping it distinct from the empty result of a
    // cancel.
    return converted ? std::optional<std::string>(path) : std::string("no path");
}

class FolderDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = fs::temp_directory_path() / ("folder-dialog-" + std::to_string(::getpid()));
        fs::remove_all(home);
        // The accented folder name makes the tests cover paths beyond ASCII.
        fs::create_directories(home / "Música" / "Rock");
        oldHome = std::getenv("HOME");
        // HOME is shared by the whole process and decides where the chooser starts.
        setenv("HOME", home.c_str(), 1);
    }
    void TearDown() override
    {
        if (oldHome)
            setenv("HOME", oldHome->c_str(), 1);
        fs::remove_all(home);
    }

    fs::path home;
    std::optional<std::string> oldHome;
};

} // namespace

TEST_F(FolderDialog, StartsAtHomeAndCancelGivesNoFolder)
{
    Seen seen;
    const auto chosen = Browse(
        nullptr, BIF_NEWDIALOGSTYLE, [](QFileDialog& d) { d.reject(); }, seen);
    EXPECT_EQ(chosen, std::nullopt);
    EXPECT_EQ(seen.directory, home.string());
    EXPECT_TRUE(seen.directoriesOnly);
    EXPECT_FALSE(seen.readOnly) << "the new style can make folders";
}

// The path goes from bytes to a QString and back; "ú" takes two bytes in UTF-8, and the result
// must equal the original byte for byte.
TEST_F(FolderDialog, GivesTheChosenFoldersPathAsBytes)
{
    const fs::path rock = home / "Música" / "Rock";
    Seen seen;
    const auto chosen = Browse(
        nullptr, 0,
        [&rock](QFileDialog& d) {
            d.selectFile(QFile::decodeName(QByteArray::fromStdString(rock.string())));
            static_cast<QDialog&>(d).accept(); // QFileDialog keeps its override protected
        },
        seen);
    EXPECT_EQ(chosen, rock.string());
    EXPECT_TRUE(seen.readOnly) << "the old style cannot make folders";
}

// The owner is a CWnd, which Qt knows nothing of, so the chooser's parent has to be the widget
// that serves as its view.
TEST_F(FolderDialog, IsOwnedByTheWindowThatDrawsTheOwner)
{
    CWnd owner;
    auto view = std::make_unique<WidgetView>();
    // Taken before the move below, which hands the view to the owner and leaves the unique_ptr
    // null.
    QWidget* window = view.get();
    owner.SetView(std::move(view));
    Seen seen;
    Browse(
        &owner, BIF_NEWDIALOGSTYLE, [](QFileDialog& d) { d.reject(); }, seen);
    EXPECT_EQ(seen.parent, window);
}

int main(int argc, char** argv)
{
    // Lets the tests run without a display unless the environment already names a platform.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
