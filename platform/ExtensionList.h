// SPDX-License-Identifier: MIT
#pragma once

#include <cstring>

// Whether a space-separated extension list (GL_EXTENSIONS, a GLX or EGL
// extension string) names `name` as a whole word; null lists name nothing.
inline bool extensionListHas(const char* list, const char* name)
{
    const std::size_t length = std::strlen(name);
    for (const char* at = list; at && (at = std::strstr(at, name)); at += length)
        if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0'))
            return true;
    return false;
}
