#pragma once
// The screen side of the file chooser.

#include <optional>

#include "platform/FileDialog.h"

namespace platform {

// Shows the desktop's file chooser; the chosen file, or nullopt when the user
// cancels or there is no screen to show it on.
std::optional<ChosenFile> ShowFileDialog(const FileChooserRequest& request);

} // namespace platform
