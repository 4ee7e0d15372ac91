#pragma once
// The signature library, loaded by name at run time. It turns an audio file
// into a signature text; files whose texts are byte-for-byte equal sound the
// same.

#include "platform/String.h"
#include "platform/Types.h"

namespace signature {

inline constexpr const char* kLibraryName = "trm.dll";
inline constexpr int kSignatureBufferSize = 40;
// The path buffer handed to the library, as long as the system lets a path
// be; a longer path does not fit.
inline constexpr int kPathBufferSize = MAX_PATH;

// 0 on success with a zero-terminated signature of at most 40 bytes written
// to signature; any other result is a failure. The program passes 0, "" and 0
// as the last three arguments.
using GenerateTRM = int (*)(const char* path, char* signature, int, const char*, int);

// Optional: tells the library which files will be signed next, in order,
// so that it reads them ahead on threads of its own; count 0 forgets them.
using AnnounceFiles = int (*)(const char* const* paths, int count);

// Optional: nonzero when a call for path would now return without waiting
// for other files to be decided first. Announced files are decided in an
// order of the library's own, so a call may otherwise wait inside it while
// the window cannot repaint or stop.
using FileReady = int (*)(const char* path);

// Optional: how many of the files announced since the last announce(NULL,
// 0) the library has decided so far, their calls come or not. A host that
// waits for one call can show these as its progress, where the calls
// returned would stand still and then leap.
using FilesDecided = int (*)();

inline constexpr const char* kMp3EntryPoint = "MP3_generateTRM";
inline constexpr const char* kOggEntryPoint = "OggVorbis_generateTRM";
inline constexpr const char* kAnnounceEntryPoint = "TRM_announceFiles";
inline constexpr const char* kFileReadyEntryPoint = "TRM_fileReady";
inline constexpr const char* kFilesDecidedEntryPoint = "TRM_filesDecided";
// Set to anything, it keeps the library from caching what it learnt of
// files between searches.
inline constexpr const char* kNoCacheVariable = "CORVANTA_NO_CACHE";

struct EntryPoints {
    GenerateTRM mp3 = nullptr; // kMp3EntryPoint
    GenerateTRM ogg = nullptr; // kOggEntryPoint
    AnnounceFiles announce = nullptr; // kAnnounceEntryPoint; other libraries lack it
    FileReady ready = nullptr; // kFileReadyEntryPoint; other libraries lack it
    FilesDecided decided = nullptr; // kFilesDecidedEntryPoint; other libraries lack it
};

// Starts the sockets library and loads the signature library, pointing it
// at $XDG_CACHE_HOME/corvanta/analyses.sqlite (~/.cache when unset) unless
// kNoCacheVariable is set; a library that cannot be loaded is not an error
// here.
void Load();
// Looks the entry points up in the loaded library; null where missing.
EntryPoints LookUpEntryPoints();
// Unloads the library and ends the sockets library.
void Release();
// The library's file and where it is looked for, for a message to the user.
CString Description();

} // namespace signature
