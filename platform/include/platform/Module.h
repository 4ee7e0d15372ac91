#pragma once
// Run-time library loading. A library is named as the program knows it
// ("trm.dll"); the layer maps the name to this system's shared object
// (libtrm.so) and looks for it beside the executable first, then in the
// system's library path, never in the current folder.

#include <string>

#include "platform/String.h"
#include "platform/Types.h"

struct ModuleHandle;
using HMODULE = ModuleHandle*;
using FARPROC = void (*)();

HMODULE LoadLibraryA(const char* name);
// The handle of a library that is already loaded, or nullptr; never loads.
HMODULE GetModuleHandleA(const char* name);
FARPROC GetProcAddress(HMODULE module, const char* procName);
BOOL FreeLibrary(HMODULE module);

namespace platform {

// This system's file name for a library name ("trm.dll" -> "libtrm.so").
std::string SharedObjectName(const char* name);
// Where a library is looked for, as a text for a user ("the folder /x, then
// the system library path").
CString LibrarySearchDescription(const char* name);
// Replaces the executable's folder in the search (an empty text restores it).
void SetLibraryFolderForTesting(const std::string& folder);

} // namespace platform
