#pragma once
// The boxes the dialog shows after a command, as a user reads them.

#include <string>
#include <vector>

namespace test_support {

// "path: reason" for each file that could not be deleted, in table order.
inline std::string DeletedSummary(int deleted, const std::vector<std::string>& notDeleted = {})
{
    std::string text = "Operation finished. Total files deleted: " + std::to_string(deleted) + ".";
    if (notDeleted.empty())
        return text;
    text += "\n\nFiles that could not be deleted: " + std::to_string(notDeleted.size()) + ".";
    constexpr size_t kNamed = 10;
    for (size_t i = 0; i < notDeleted.size() && i < kNamed; ++i)
        text += "\n" + notDeleted[i];
    if (notDeleted.size() > kNamed)
        text += "\nand " + std::to_string(notDeleted.size() - kNamed) + " more.";
    return text;
}

} // namespace test_support
