// Opening a web page in the user's browser. Only http and https addresses,
// and files the runner resolved itself, are opened, each handed to the desktop's opener (xdg-open) as one argument of
// an argument vector, never through a shell; runs without a desktop session
// (tests, CI, offscreen or dummy video) start nothing.
#pragma once

#include <string>
#include <vector>

enum class BrowserOpen {
    Started,   // the opener was started
    Refused,   // not an http or https address
    NoDesktop, // a run without a desktop session: nothing started
    Failed,    // the opener could not be started
};

// An http or https scheme (any case) followed by "//" and a host, with no
// space or control character anywhere.
bool Host_IsWebAddress(const char* address);

// Whether this process runs in a desktop session that may open a browser: a
// display is set, the video driver is not offscreen or dummy, CI is not set.
bool Host_HasDesktopSession();

BrowserOpen Host_OpenInBrowser(const char* address);
// Opens a file the runner found itself (an absolute path) as a "file://"
// address, every byte outside the unreserved characters and "/" escaped.
BrowserOpen Host_OpenFileInBrowser(const std::string& path);
// The "file://" address of an absolute path, escaped as above.
std::string Host_FileAddress(const std::string& path);

// What starts the opener: given the argument vector ({"xdg-open", address}),
// true when the program was started. Tests put their own in; null puts the
// default (posix_spawnp, the child reaped in the background) back.
using BrowserLauncher = bool (*)(const std::vector<std::string>& argv);
void Host_SetBrowserLauncher(BrowserLauncher launcher);
