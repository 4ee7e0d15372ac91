/*
 * Builds files, folders and links under a uniquely named temporary root and removes the whole tree
 * on destruction. Paths are relative to that root, and missing parent folders are made on the way.
 */
#include "test_support/FixtureTree.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace test_support {

FixtureTree::FixtureTree()
{
    std::string pattern = (fs::temp_directory_path() / "corvanta-test-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated copy.
    if (!mkdtemp(buffer.data()))
        throw std::runtime_error("cannot make a temporary folder from " + pattern);
    m_root = buffer.data();
}

FixtureTree::~FixtureTree()
{
    std::error_code ignored;
    // The error_code overload reports failure without throwing, which a destructor must not do.
    fs::remove_all(m_root, ignored);
}

std::string FixtureTree::Path(const std::string& relative) const
{
    return relative.empty() ? m_root : m_root + "/" + relative;
}

void FixtureTree::MakeParents(const std::string& relative) const
{
    const fs::path parent = fs::path(Path(relative)).parent_path();
    fs::create_directories(parent);
}

void FixtureTree::File(const std::string& relative, const std::string& content)
{
    File(relative, content, 0);
}

void FixtureTree::File(const std::string& relative, const std::string& content, std::uint64_t size)
{
    MakeParents(relative);
    const std::string path = Path(relative);
    {
        // The inner scope closes the stream, flushing the content before the file is resized.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << content;
        if (!out)
            throw std::runtime_error("cannot write " + path);
    }
    // Only ever grows the file: 2 bytes of content with size 1000 gain 998 zero bytes, while size
    // 0 leaves the content as written.
    if (size > content.size())
        fs::resize_file(path, size);
}

void FixtureTree::Folder(const std::string& relative)
{
    fs::create_directories(Path(relative));
}

void FixtureTree::Link(const std::string& relative, const std::string& target)
{
    MakeParents(relative);
    // The target is stored as given and need not exist, which lets tests build dangling links and
    // loops.
    fs::create_symlink(target, Path(relative));
}

void FixtureTree::Remove(const std::string& relative)
{
    fs::remove_all(Path(relative));
}

} // namespace test_support
