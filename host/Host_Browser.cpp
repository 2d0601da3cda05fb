/*
 * Checks an address or an absolute file path, then hands it to xdg-open through the launcher held
 * in s_launcher. Both open calls test the input first and the desktop session second, so a bad
 * address gives Refused even where no desktop exists, and the launcher is reached only after both
 * tests pass. Started means that the program was spawned, not that a page appeared.
 */
#include "Host_Browser.h"

#include "Host_Process.h"

#include <cctype>
#include <cstring>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace {

bool SpawnDetached(const std::vector<std::string>& argv)
{
    // These pointers borrow the strings in argv, and the list must end in a null pointer.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
    // Waiting in a detached thread reaps the child without blocking the caller.
    std::thread([child] { waitpid(child, nullptr, 0); }).detach();
    return true;
}

BrowserLauncher s_launcher = SpawnDetached;

bool IsSet(const char* name)
{
    // A variable set to the empty text counts as not set.
    const char* value = Host_GetEnvironment(name);
    return value != nullptr && *value != '\0';
}

} // namespace

bool Host_IsWebAddress(const char* address)
{
    if (address == nullptr) return false;
    size_t scheme = 0;
    if (strncasecmp(address, "http://", 7) == 0)
        scheme = 7;
    else if (strncasecmp(address, "https://", 8) == 0)
        scheme = 8;
    else
        return false;
    if (address[scheme] == '\0' || address[scheme] == '/') return false;
    for (const char* c = address; *c != '\0'; ++c) {
        // The unsigned cast keeps UTF-8 bytes from comparing as negative and so as control
        // characters.
        if (static_cast<unsigned char>(*c) <= ' ' || *c == 0x7F) return false;
    }
    return true;
}

bool Host_HasDesktopSession()
{
    if (IsSet("CI")) return false;
    if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY")) return false;
    const char* driver = Host_GetEnvironment("SDL_VIDEODRIVER");
    return driver == nullptr || (strcmp(driver, "offscreen") != 0 && strcmp(driver, "dummy") != 0);
}

BrowserOpen Host_OpenInBrowser(const char* address)
{
    if (!Host_IsWebAddress(address)) return BrowserOpen::Refused;
    if (!Host_HasDesktopSession()) return BrowserOpen::NoDesktop;
    return s_launcher({"xdg-open", address}) ? BrowserOpen::Started : BrowserOpen::Failed;
}

std::string Host_FileAddress(const std::string& path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string address = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("-._~/", c) != nullptr) {
            address += char(c);
        } else {
            address += '%';
            // The high half of the byte comes first: a space, 0x20, becomes "%20".
            address += kHex[c >> 4];
            address += kHex[c & 0xF];
        }
    }
    return address;
}

BrowserOpen Host_OpenFileInBrowser(const std::string& path)
{
    if (path.empty() || path[0] != '/') return BrowserOpen::Refused;
    if (!Host_HasDesktopSession()) return BrowserOpen::NoDesktop;
    return s_launcher({"xdg-open", Host_FileAddress(path)}) ? BrowserOpen::Started : BrowserOpen::Failed;
}

void Host_SetBrowserLauncher(BrowserLauncher launcher)
{
    s_launcher = launcher != nullptr ? launcher : SpawnDetached;
}
