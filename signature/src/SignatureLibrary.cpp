#include "signature/SignatureLibrary.h"

#include <cstdlib>
#include <string>

#include "platform/Module.h"
#include "platform/Sockets.h"

namespace signature {
namespace {

// The library keeps what it learnt of each file in the cache TRM_CACHE
// names, so that a second search reads nothing it has seen unchanged: the
// user's cache folder, unless CORVANTA_NO_CACHE says no (or TRM_CACHE is
// set already).
void PointLibraryAtCache()
{
    if (const char* off = std::getenv(kNoCacheVariable); off && *off) {
        unsetenv("TRM_CACHE");
        return;
    }
    if (std::getenv("TRM_CACHE"))
        return;
    std::string folder;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/')
        folder = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home == '/')
        folder = std::string(home) + "/.cache";
    else
        return;
    setenv("TRM_CACHE", (folder + "/corvanta/analyses.sqlite").c_str(), 1);
}

} // namespace

void Load()
{
    PointLibraryAtCache();
    WSADATA data;
    WSAStartup(MAKEWORD(2, 0), &data);
    LoadLibraryA(kLibraryName);
}

EntryPoints LookUpEntryPoints()
{
    HMODULE library = GetModuleHandleA(kLibraryName);
    return {
        reinterpret_cast<GenerateTRM>(GetProcAddress(library, kMp3EntryPoint)),
        reinterpret_cast<GenerateTRM>(GetProcAddress(library, kOggEntryPoint)),
        reinterpret_cast<AnnounceFiles>(GetProcAddress(library, kAnnounceEntryPoint)),
        reinterpret_cast<FileReady>(GetProcAddress(library, kFileReadyEntryPoint)),
        reinterpret_cast<FilesDecided>(GetProcAddress(library, kFilesDecidedEntryPoint)),
    };
}

void Release()
{
    FreeLibrary(GetModuleHandleA(kLibraryName));
    WSACleanup();
}

CString Description()
{
    return platform::LibrarySearchDescription(kLibraryName);
}

} // namespace signature
