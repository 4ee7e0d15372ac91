#include "platform/Module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>

struct ModuleHandle {
    void* library = nullptr;
    int references = 0;
};

namespace {

std::string g_libraryFolderOverride;
// Loaded libraries by the lower-case name the program used for them.
std::map<std::string, std::unique_ptr<ModuleHandle>> g_modules;

std::string Lowercase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string ExecutableFolder()
{
    if (!g_libraryFolderOverride.empty())
        return g_libraryFolderOverride;
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : exe.parent_path().string();
}

} // namespace

namespace platform {

std::string SharedObjectName(const char* name)
{
    std::string base = name ? name : "";
    const std::string lower = Lowercase(base);
    if (lower.size() > 4 && lower.ends_with(".dll"))
        base.resize(base.size() - 4);
    else if (lower.ends_with(".so"))
        return base;
    return (base.starts_with("lib") ? "" : "lib") + base + ".so";
}

CString LibrarySearchDescription(const char* name)
{
    CString text;
    text.Format("%s, looked for in %s and then in the system library path",
        SharedObjectName(name).c_str(), ExecutableFolder().c_str());
    return text;
}

void SetLibraryFolderForTesting(const std::string& folder)
{
    g_libraryFolderOverride = folder;
}

} // namespace platform

HMODULE LoadLibraryA(const char* name)
{
    if (!name || !*name)
        return nullptr;
    const std::string key = Lowercase(name);
    if (auto found = g_modules.find(key); found != g_modules.end()) {
        ++found->second->references;
        return found->second.get();
    }
    const std::string file = platform::SharedObjectName(name);
    void* library = nullptr;
    // Beside the executable first. A bare file name then searches only the
    // system's library path: dlopen never looks in the current folder for it.
    const std::string folder = ExecutableFolder();
    if (!folder.empty()) {
        const std::string besideExe = folder + "/" + file;
        if (access(besideExe.c_str(), F_OK) == 0)
            library = dlopen(besideExe.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    if (!library && file.find('/') == std::string::npos)
        library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return nullptr;
    auto module = std::make_unique<ModuleHandle>();
    module->library = library;
    module->references = 1;
    return g_modules.emplace(key, std::move(module)).first->second.get();
}

HMODULE GetModuleHandleA(const char* name)
{
    if (!name)
        return nullptr;
    const auto found = g_modules.find(Lowercase(name));
    return found == g_modules.end() ? nullptr : found->second.get();
}

FARPROC GetProcAddress(HMODULE module, const char* procName)
{
    if (!module || !module->library || !procName)
        return nullptr;
    return reinterpret_cast<FARPROC>(dlsym(module->library, procName));
}

BOOL FreeLibrary(HMODULE module)
{
    const auto found = std::find_if(g_modules.begin(), g_modules.end(),
        [module](const auto& entry) { return entry.second.get() == module; });
    if (!module || found == g_modules.end())
        return FALSE;
    if (--module->references == 0) {
        dlclose(module->library);
        g_modules.erase(found);
    }
    return TRUE;
}
