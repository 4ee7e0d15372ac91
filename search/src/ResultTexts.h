#pragma once
// Texts the result table shows in its cells.

namespace search {

inline constexpr const char* kSignatureFailedText = "An error occured while calculating TRM";
inline constexpr const char* kNoDuplicatesText = "None";

} // namespace search
