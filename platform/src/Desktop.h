#pragma once
// The desktop side of the shell's file commands.

#include <string>

namespace platform {

// Hands the file or folder to the desktop's default application for it;
// false when no application could be asked.
bool OpenWithApplication(const std::string& path);

// Opens the folder that holds the item with the folder's application.
bool OpenFolderOf(const std::string& path);

// Asks the file manager to show its folder with the item selected; false
// when no file manager is there to ask. Should the file manager refuse once
// asked, the folder is opened with its application instead.
bool ShowInFileManager(const std::string& path);

} // namespace platform
