#include "signature/SignatureLibrary.h"

#include "platform/Module.h"
#include "platform/Sockets.h"

namespace signature {

void Load()
{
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
