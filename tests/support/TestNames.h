#pragma once

#include <cctype>
#include <string>

/** A case's readable name as a test name, which may hold only letters, digits and underscores. */
inline std::string testNameOf (std::string name)
{
    for (auto& ch : name)
        if (! std::isalnum ((unsigned char) ch))
            ch = '_';
    return name;
}
