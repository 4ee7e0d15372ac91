#pragma once
// A generated tree of tiny files for the test signature library, whose
// signature is a file's first line: one distinct signature per row of the
// result, a thousand to a folder, and for every tenth a larger copy beside
// it, so that groups form and sizes are read and compared.

#include <string>

namespace dialog_bench {

struct Tree {
    std::string root;
    int rows = 0; // the search ends with one row per signature
    int files = 0;
};

Tree MakeTree(const std::string& parent, int rows);
void RemoveTree(const Tree& tree);

} // namespace dialog_bench
