/*
 * Holds the read and write path lists and tests paths against them by exact match or by folder
 * prefix.
 */
#include "Support/Support_PathWhitelist.h"

PathWhitelist PathWhitelist_Read;
PathWhitelist PathWhitelist_Write;

namespace {

bool PrefixAccepts(const std::string& folder, const std::string& path)
{
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0)
        return false;
    // The prefix must end at a folder boundary: "save" accepts "save" and "save/a" but not
    // "saves/a".
    return path.size() == folder.size() || folder.back() == '/' || path[folder.size()] == '/';
}

} // namespace

void Whitelist_Add(PathWhitelist& list, const std::string& path, bool prefix)
{
    // New entries go to the front, so they are tried first.
    list.insert(list.begin(), WhitelistEntry{path, prefix});
}

bool Whitelist_Matches(const PathWhitelist& list, const std::string& path)
{
    for (const WhitelistEntry& entry : list)
        if (entry.prefix ? PrefixAccepts(entry.path, path) : entry.path == path)
            return true;
    return false;
}
