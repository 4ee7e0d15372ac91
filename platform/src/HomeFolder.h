#pragma once
// Where the choosers open when the user gave no folder: the home folder, as
// the environment or the password database names it.

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace platform {

inline std::string HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* user = getpwuid(getuid()); user && user->pw_dir)
        return user->pw_dir;
    return "/";
}

} // namespace platform
