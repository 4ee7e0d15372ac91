/*
 * Builds the folder tree a search benchmark runs over and takes it down again. MakeTree returns
 * the root it created, and RemoveTree needs that same Tree to find it.
 */
#include "tree.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace dialog_bench {
namespace {

constexpr int kRowsPerFolder = 1000;
constexpr int kCopyEvery = 10;

void Write(const fs::path& path, const std::string& content)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(content.data(), 1, content.size(), file) != content.size())
        throw std::runtime_error("cannot write " + path.string());
    std::fclose(file);
}

} // namespace

Tree MakeTree(const std::string& parent, int rows)
{
    std::string pattern = (fs::path(parent) / "corvanta-dialog-bench-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so it needs a writable, null-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        throw std::runtime_error("cannot make a folder from " + pattern);
    Tree tree {buffer.data(), rows, 0};
    char name[32];
    fs::path folder;
    for (int i = 0; i < rows; ++i) {
        // Row 0 opens d00000 and row 1000 opens d00001.
        if (i % kRowsPerFolder == 0) {
            std::snprintf(name, sizeof name, "d%05d", i / kRowsPerFolder);
            folder = fs::path(tree.root) / name;
            fs::create_directory(folder);
        }
        const std::string signature = "signature " + std::to_string(i) + "\n";
        std::snprintf(name, sizeof name, "f%07d.mp3", i);
        Write(folder / name, signature);
        ++tree.files;
        // Rows 9, 19 and so on get the copy: 25 rows make 27 files. Its first line equals the
        // original's, so both share a signature.
        if (i % kCopyEvery == kCopyEvery - 1) {
            std::snprintf(name, sizeof name, "f%07d copy.mp3", i);
            Write(folder / name, signature + "a larger copy\n");
            ++tree.files;
        }
    }
    return tree;
}

void RemoveTree(const Tree& tree)
{
    // A failed removal is ignored.
    std::error_code ignored;
    fs::remove_all(tree.root, ignored);
}

} // namespace dialog_bench
