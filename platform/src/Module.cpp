/*
 * Offers Windows-style library loading on top of dlopen. A requested name becomes a shared object
 * name, is looked for beside the executable and then by the system loader, and is kept in
 * g_modules with a reference count. Handles point at objects owned by that map, so they stay valid
 * until the last FreeLibrary. The RUNPATH code only serves the text that tells where a library was
 * looked for. The map has no lock of its own.
 */
#include "platform/Module.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

// One per name in g_modules. It holds a single dlopen reference however often the name is loaded;
// references counts the loads.
struct ModuleHandle {
    void* library = nullptr;
    int references = 0;
};

namespace {

// When not empty, replaces the executable's folder in the search.
std::string g_libraryFolderOverride;
// Loaded libraries by the lower-case name the program used for them.
std::map<std::string, std::unique_ptr<ModuleHandle>> g_modules;

std::string Lowercase(std::string text)
{
    // The unsigned char parameter matters: std::tolower is undefined for negative char values.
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

// The RUNPATH of the executable, as written ("$ORIGIN/../lib/corvanta").
std::string ExecutableRunpath()
{
    std::string runpath;
    // The callback's non-zero return ends the walk after the first object, the executable itself.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* result) {
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                if (info->dlpi_phdr[i].p_type != PT_DYNAMIC)
                    continue;
                const auto* entry = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
                ElfW(Addr) strtab = 0;
                const ElfW(Dyn)* found = nullptr;
                // The entries come in no fixed order, so the RUNPATH entry is remembered and
                // resolved after the loop, once the string table's address is known. Its value is
                // an offset into that table.
                for (; entry->d_tag != DT_NULL; ++entry) {
                    if (entry->d_tag == DT_STRTAB)
                        strtab = entry->d_un.d_ptr;
                    else if (entry->d_tag == DT_RUNPATH)
                        found = entry;
                }
                // The loader relocates the table's address in place on some
                // systems and not on others.
                if (strtab != 0 && strtab < info->dlpi_addr)
                    strtab += info->dlpi_addr;
                if (found && strtab != 0)
                    *static_cast<std::string*>(result) = reinterpret_cast<const char*>(strtab) + found->d_un.d_val;
            }
            return 1; // the executable comes first; nothing after it
        },
        &runpath);
    return runpath;
}

// The folders the executable's RUNPATH names, with $ORIGIN filled in.
std::vector<std::string> RunpathFolders()
{
    std::vector<std::string> folders;
    const std::string runpath = ExecutableRunpath();
    std::error_code error;
    const std::string origin = std::filesystem::read_symlink("/proc/self/exe", error).parent_path().string();
    // With the executable in /app/bin, "$ORIGIN/../lib:/opt/x" is cut at 14 and again at its end,
    // 21, giving /app/lib and /opt/x. An empty RUNPATH passes once with an empty folder, which is
    // skipped.
    for (size_t start = 0; start <= runpath.size();) {
        const size_t end = std::min(runpath.find(':', start), runpath.size());
        std::string folder = runpath.substr(start, end - start);
        // The search resumes behind the inserted folder, so a token within that folder's own name
        // is not expanded again.
        for (const char* token : {"${ORIGIN}", "$ORIGIN"})
            for (size_t at = folder.find(token); at != std::string::npos; at = folder.find(token, at + origin.size()))
                folder.replace(at, std::strlen(token), origin);
        if (!folder.empty())
            folders.push_back(std::filesystem::path(folder).lexically_normal().string());
        start = end + 1;
    }
    return folders;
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

// Names the places in the order they are tried, so it must change along with the search in
// LoadLibraryA.
CString LibrarySearchDescription(const char* name)
{
    std::string places = ExecutableFolder();
    for (const std::string& folder : RunpathFolders())
        places += ", then in " + folder;
    CString text;
    text.Format(
        "%s, looked for in %s and then in the system library path", SharedObjectName(name).c_str(), places.c_str());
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
    // "Foo.dll" and "FOO.DLL" share one handle, while "foo" and "foo.dll" get an entry each.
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
    // A file that exists here but fails to load still falls through to the system search. RTLD_NOW
    // makes unresolved symbols fail the load instead of a later call.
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

// Finds only libraries loaded through LoadLibraryA and adds no reference, so the result must not
// be passed to FreeLibrary on its own account.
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
    // Compares addresses without reading through the handle, so an unknown or null one just gives
    // FALSE.
    const auto found = std::find_if(
        g_modules.begin(), g_modules.end(), [module](const auto& entry) { return entry.second.get() == module; });
    if (!module || found == g_modules.end())
        return FALSE;
    if (--module->references == 0) {
        // Must precede the erase, which destroys the object module points to.
        dlclose(module->library);
        g_modules.erase(found);
    }
    return TRUE;
}
