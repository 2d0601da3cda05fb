/*
 * Turns flat '@' names into a folder tree, working from open folder descriptors instead of joined
 * paths. Runner_UnpackFlatFiles lists the folder, SplitFlatName cuts up each name, and MoveOne
 * walks down through OpenFolder and renames the file into place. A file that fails a test or a
 * step is skipped silently and the next one is tried.
 */
#include "Runner/Runner_Entry.h"

#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kLongestName = 2047;

// The '@'-separated parts of a name, or nothing when any part is unsafe.
bool SplitFlatName(const std::string& name, std::vector<std::string>& parts)
{
    parts.clear();
    if (name.find('@') == std::string::npos || name.size() > kLongestName) return false;
    if (name.find('\\') != std::string::npos) return false;
    size_t start = 0;
    for (;;) {
        const size_t at = name.find('@', start);
        parts.push_back(name.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    for (const std::string& part : parts)
        if (part.empty() || part == "." || part == "..") return false;
    return true;
}

// Opens (making it when missing) a sub-folder of `parent` without following
// symbolic links; -1 on failure.
int OpenFolder(int parent, const std::string& name)
{
    int fd = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) return fd;
    // Also fails when something other than a folder holds the name, and the file then stays where
    // it is.
    if (mkdirat(parent, name.c_str(), 0777) != 0) return -1;
    return openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

void MoveOne(int folder, const std::string& name, const std::vector<std::string>& parts)
{
    // A duplicate, because the loop closes each parent as it steps down and the caller still needs
    // `folder`.
    int parent = dup(folder);
    for (size_t i = 0; i + 1 < parts.size() && parent >= 0; ++i) {
        const int child = OpenFolder(parent, parts[i]);
        close(parent);
        parent = child;
    }
    if (parent < 0) return;
    // Never replace a file already at the destination.
    if (faccessat(parent, parts.back().c_str(), F_OK, AT_SYMLINK_NOFOLLOW) != 0)
        renameat(folder, name.c_str(), parent, parts.back().c_str());
    close(parent);
}

} // namespace

void Runner_UnpackFlatFiles(const std::string& folderPath)
{
    const int folder = open(folderPath.empty() ? "." : folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    // The names are collected first, since renaming would change the folder while readdir walks
    // it.
    std::vector<std::string> names;
    // closedir also closes the descriptor behind the stream, so it gets a duplicate and `folder`
    // stays open for the moves.
    if (DIR* dir = fdopendir(dup(folder))) {
        while (const dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
        closedir(dir);
    }
    std::vector<std::string> parts;
    for (const std::string& name : names) {
        if (name.empty() || name[0] == '.' || !SplitFlatName(name, parts)) continue;
        struct stat info;
        if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
        if (!(info.st_mode & S_IWUSR)) continue; // read-only files stay
        MoveOne(folder, name, parts);
    }
    close(folder);
}
