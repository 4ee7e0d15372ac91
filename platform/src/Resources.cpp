/*
 * Routes string and icon loading through one stored table of lookup functions; an unset function
 * gives an empty string or a null icon.
 */
#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"

namespace platform {
namespace {
ResourceTable g_resources {};
} // namespace

void SetResources(const ResourceTable& table)
{
    g_resources = table;
}

const ResourceTable& Resources()
{
    return g_resources;
}

} // namespace platform

int CString::LoadString(unsigned int id)
{
    const auto& resources = platform::Resources();
    *this = resources.loadString ? resources.loadString(id) : CString();
    // An empty string counts as not found.
    return IsEmpty() ? FALSE : TRUE;
}

HICON AfxLoadIcon(UINT id)
{
    const auto& resources = platform::Resources();
    return resources.findIcon ? resources.findIcon(id) : nullptr;
}
