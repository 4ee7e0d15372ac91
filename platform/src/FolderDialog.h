#pragma once
// The screen side of the folder browser.

#include <optional>
#include <string>

#include "platform/Shell.h"

namespace platform {

// Shows the desktop's folder chooser; the chosen folder's path as bytes, or
// nullopt when the user cancels or there is no screen to show it on.
std::optional<std::string> ShowFolderDialog(const FolderChooserRequest& request);

} // namespace platform
