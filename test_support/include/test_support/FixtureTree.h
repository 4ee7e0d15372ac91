#pragma once
// A folder tree in a fresh temporary folder, removed with everything in it
// (links themselves, never their targets) when the object goes. Paths given
// to the methods are relative to the root; missing parent folders are made.
//
//   test_support::FixtureTree tree;
//   tree.File("Album/a.mp3", test_support::SignatureContent("same"), 3'000'000);
//   tree.Link("Album/loop", "..");
//   dialog.SetDlgItemText(IDC_DIRECTORY, tree.Root().c_str());

#include <cstdint>
#include <string>

namespace test_support {

class FixtureTree {
public:
    FixtureTree();
    ~FixtureTree();
    FixtureTree(const FixtureTree&) = delete;
    FixtureTree& operator=(const FixtureTree&) = delete;

    // The root's path, without a trailing separator.
    const std::string& Root() const { return m_root; }
    std::string Path(const std::string& relative) const;

    // A file holding content; with a size, padded with zero bytes up to it
    // (sparse, so sizes of gigabytes cost nothing). A size below the
    // content's length is the content's length.
    void File(const std::string& relative, const std::string& content);
    void File(const std::string& relative, const std::string& content, std::uint64_t size);
    void Folder(const std::string& relative);
    // A symbolic link whose target is taken as written (relative or absolute).
    void Link(const std::string& relative, const std::string& target);
    void Remove(const std::string& relative);

private:
    void MakeParents(const std::string& relative) const;
    std::string m_root;
};

} // namespace test_support
