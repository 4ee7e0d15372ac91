// Loads the signature library as the program does and prints which copy it
// got ("none" when there was none to find).
#include <cstdio>

#include "platform/Module.h"

int main()
{
    HMODULE library = LoadLibraryA("trm.dll");
    if (!library) {
        std::puts("none");
        return 0;
    }
    const auto where = reinterpret_cast<const char* (*)()>(GetProcAddress(library, "probe_where"));
    std::puts(where ? where() : "unnamed");
    FreeLibrary(library);
    return 0;
}
