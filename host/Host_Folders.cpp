/*
 * Finds standard folders, checks paths, and reads and writes whole files. The save, cache and
 * temporary folders come back ending in '/', ready for a name to be appended, or empty when none
 * can be had. The two problem functions return a phrase for a message, empty when nothing stands
 * in the way. The temporary folder's path is shared state: creation sets it, later calls reuse it,
 * and removal empties it.
 */
#include "Host_Folders.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <ftw.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string s_tempFolder;

std::string WithSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/') folder.push_back('/');
    return folder;
}

// A HOME that is unset or relative is passed over for the user's entry in the password database.
std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return home;
    const passwd* entry = getpwuid(getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

std::string WithoutSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The path is the folder or lies below it (whole components).
bool IsWithin(const std::string& path, const std::string& folder)
{
    // A matching prefix is not enough: "/data/games" begins with "/data/game", but its next
    // character is 's', not '/', so it lies outside. The folder must come without a trailing
    // slash, unless it is "/".
    if (path.compare(0, folder.size(), folder) != 0) return false;
    return path.size() == folder.size() || folder == "/" || path[folder.size()] == '/';
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    // Removes files and empty folders alike; a result other than 0 stops the walk.
    return std::remove(path);
}

} // namespace

std::string Host_ProgramPath()
{
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return {};
    // readlink writes no terminating zero, so the length sets the end.
    return std::string(buffer, static_cast<size_t>(length));
}

std::string Host_FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string Host_MakeAbsolute(const std::string& path)
{
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) return path;
    // Works on the text alone: "/a/b/../c" becomes "/a/c" without looking at links or whether
    // anything exists.
    return absolute.lexically_normal().string();
}

bool Host_FileReadable(const std::string& path)
{
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), R_OK) == 0;
}

std::string Host_FileProblem(const std::string& path, uint64_t maxSize)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return "there is no such file";
        return std::string("it cannot be read (") + std::strerror(errno) + ")";
    }
    if (S_ISDIR(info.st_mode)) return "it is a folder, not a file";
    if (!S_ISREG(info.st_mode)) return "it is not a plain file";
    // Opening the file tests the access itself. O_NONBLOCK keeps this from waiting if a pipe has
    // taken the file's place since the stat.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::string("it cannot be read (") + std::strerror(errno) + ")";
    close(fd);
    if (static_cast<uint64_t>(info.st_size) > maxSize) return "it is larger than " + std::to_string(maxSize) + " bytes";
    return {};
}

std::string Host_WriteProblem(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return "it is a folder, not a file";
        if (!S_ISREG(info.st_mode)) return "it is not a plain file";
        // Opened without O_TRUNC, so the trial leaves the contents as they were.
        const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return std::string("it cannot be written (") + std::strerror(errno) + ")";
        close(fd);
        return {};
    }
    // O_EXCL makes the call fail if the name has come into use, so the unlink below follows only a
    // file made here.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return std::string("it cannot be made (") + std::strerror(errno) + ")";
    close(fd);
    unlink(path.c_str());
    return {};
}

bool Host_ReadFile(const std::string& path, std::vector<uint8_t>& out, uint64_t maxSize)
{
    // Without waiting: opening a named pipe would wait for a writer. Only a
    // plain file is read, and for one the flag changes nothing.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    // The checks use the open descriptor, so they describe the very file that is read, even if the
    // path is replaced meanwhile.
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) <= maxSize;
    if (ok) {
        out.resize(static_cast<size_t>(info.st_size));
        size_t done = 0;
        while (ok && done < out.size()) {
            const ssize_t n = read(fd, out.data() + done, out.size() - done);
            if (n < 0 && errno == EINTR) continue;
            // A read of 0 means the file shrank after its size was taken; failing here avoids
            // returning a buffer with an unread tail.
            if (n <= 0) ok = false;
            else done += static_cast<size_t>(n);
        }
    }
    close(fd);
    if (!ok) out.clear();
    return ok;
}

bool Host_StaysInside(const std::string& path, const std::string& folder)
{
    namespace fs = std::filesystem;
    const std::string base = WithoutSlash(fs::path(folder).lexically_normal().string());
    std::string existing = WithoutSlash(fs::path(path).lexically_normal().string());
    // Normalizing comes first, so "/save/../etc" is seen as "/etc" and refused for the folder
    // "/save".
    if (base.empty() || !IsWithin(existing, base)) return false;
    // The deepest part of the path that exists is what links can redirect.
    struct stat info;
    // Cuts components off until something exists: "/save/a/b.txt" becomes "/save/a" if only that
    // is there. lstat also finds a link with a missing target; canonical then yields an empty
    // path, and the answer is false.
    while (lstat(existing.c_str(), &info) != 0) {
        const size_t slash = existing.find_last_of('/');
        if (slash == std::string::npos || slash == 0) return true;
        existing.resize(slash);
    }
    // Nothing at or below the folder exists yet: no link can lead away.
    if (!IsWithin(existing, base) || existing.size() == base.size()) return true;
    std::error_code error;
    const std::string real = fs::canonical(existing, error).string();
    // The folder is resolved too, so one reached through a link still matches its own contents.
    const std::string realBase = fs::canonical(base, error).string();
    return !error && IsWithin(real, realBase);
}

bool Host_CreateFolders(const std::string& path)
{
    std::error_code error;
    std::filesystem::create_directories(path, error);
    // The answer rests on the folder being there, not on who made it, so an existing one is a
    // success.
    return std::filesystem::is_directory(path, error);
}

// Lists the deepest folder first: for "/a/b/c" with only "/a" present, "/a/b/c" and then "/a/b".
// Host_RemoveEmptyFolders needs this order, since a parent is empty only after its child has gone.
std::vector<std::string> Host_MissingFolders(const std::string& folder)
{
    std::vector<std::string> missing;
    struct stat info;
    for (std::string at = WithoutSlash(folder); !at.empty() && at != "/"; at = WithoutSlash(Host_FolderOf(at))) {
        if (lstat(at.c_str(), &info) == 0 || errno != ENOENT) break;
        missing.push_back(at);
    }
    return missing;
}

void Host_RemoveEmptyFolders(const std::vector<std::string>& folders)
{
    // rmdir refuses a folder that holds anything, so those in use stay.
    for (const std::string& folder : folders) rmdir(folder.c_str());
}

bool Host_WriteFileAtomic(const std::string& path, const void* data, size_t size)
{
    // Made beside the target because rename cannot cross file systems. mkstemp replaces the X's in
    // this string, which then holds the real name.
    std::string temporary = path + ".partXXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    bool ok = true;
    for (size_t done = 0; ok && done < size;) {
        const ssize_t n = write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<size_t>(n);
    }
    // mkstemp makes the file private; give it the usual permissions.
    const mode_t mask = umask(0);
    // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives the
    // file 0644.
    umask(mask);
    // The data is flushed before the rename, so that after a crash the final name does not stand
    // for unwritten contents.
    ok = ok && fchmod(fd, 0666 & ~mask) == 0 && fsync(fd) == 0;
    // close comes first in the test so that it runs even after an earlier failure.
    ok = close(fd) == 0 && ok;
    if (ok && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
    unlink(temporary.c_str());
    return false;
}

std::string Host_SaveBaseFolder(bool roaming)
{
    const char* xdg = std::getenv(roaming ? "XDG_CONFIG_HOME" : "XDG_DATA_HOME");
    // The XDG rules ignore relative paths.
    if (xdg != nullptr && xdg[0] == '/') return WithSlash(xdg);
    const std::string home = HomeFolder();
    if (home.empty()) return {};
    return WithSlash(home) + (roaming ? ".config/" : ".local/share/");
}

std::string Host_CacheBaseFolder()
{
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg != nullptr && xdg[0] == '/') return WithSlash(xdg);
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : WithSlash(home) + ".cache/";
}

// Replaces byte for byte, so "a/b:c" becomes "a_b_c", while bytes of 128 and above (UTF-8 letters)
// pass unchanged. The limit of 255 is in bytes, the usual maximum for a file name on Linux. An
// empty name stays empty.
std::string Host_SafeComponent(const std::string& name)
{
    std::string safe;
    for (unsigned char c : name) {
        if (safe.size() >= 255) break;
        safe.push_back(c < 32 || c == 127 || c == '/' || c == '\\' || c == ':' ? '_' : static_cast<char>(c));
    }
    if (safe == "." || safe == "..") safe = "_";
    return safe;
}

const std::string& Host_TempFolderCreate()
{
    if (!s_tempFolder.empty()) return s_tempFolder;
    const char* base = std::getenv("TMPDIR");
    std::string pattern = WithSlash(base != nullptr && base[0] == '/' ? base : "/tmp") + "loomwright-XXXXXX";
    // mkdtemp fills in the X's and makes the folder private to the user. On failure the stored
    // path stays empty, so the next call tries again.
    if (mkdtemp(pattern.data()) != nullptr) s_tempFolder = WithSlash(pattern);
    return s_tempFolder;
}

const std::string& Host_TempFolderPath()
{
    return s_tempFolder;
}

void Host_TempFolderRemove()
{
    if (s_tempFolder.empty()) return;
    // Depth first, without following symbolic links out of the folder.
    nftw(s_tempFolder.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    s_tempFolder.clear();
}

bool Host_DisplayAvailable()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // Looks only at the environment; a set variable does not prove that a display answers, so
    // callers still handle SDL or yad failing.
    return (x11 != nullptr && x11[0] != 0) || (wayland != nullptr && wayland[0] != 0);
}
