// The two path whitelists of the save-area rule: paths outside the game and
// save folders that may still be read (a file the player chose in an
// open-file dialog) or written (one chosen in a save-file dialog). Entries go
// at the head and stay for the whole program.
#pragma once

#include <string>
#include <vector>

struct WhitelistEntry {
    std::string path;
    bool prefix; // false: this whole path only; true: this folder and what lies below it
};
// Head first.
using PathWhitelist = std::vector<WhitelistEntry>;
extern PathWhitelist PathWhitelist_Read;
extern PathWhitelist PathWhitelist_Write;

void Whitelist_Add(PathWhitelist& list, const std::string& path, bool prefix);
// Whether any entry accepts the path: a whole-name entry the same path byte
// for byte (file names differ by case on this system), a prefix entry the
// same folder or a path below it (whole components only, so "/a/b" does not
// accept "/a/bc").
bool Whitelist_Matches(const PathWhitelist& list, const std::string& path);
