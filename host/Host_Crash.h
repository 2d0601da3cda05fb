// Crash handling for every run: a fault (SIGSEGV, SIGBUS, SIGFPE, SIGILL, or
// an abort) prints a clear line naming what crashed on standard output and
// in the runner's log file, shows it in an error box when the game has a
// window, and ends the process with exit code 1, so that a crash is never a
// silent death or a core dump. A headless run first prints the fixed line
// "Exception detected during the unit tests!" that test drivers look for.
// When the fault lies inside an extension library's start-up code or one of
// its functions, the line names the library and the function. In the
// checked build, a fault the sanitizer handles gets its report (the fault's
// address and stack) first, and the crash line after it.
#pragma once

#include <string>

// Installs the handlers (again on every call: a library may have replaced
// them). `headless`: no error box, and the fixed line first.
void Host_InstallCrashHandlers(bool headless);
// The file the runner's log is appended to (-debugoutput), or null.
void Host_SetCrashLogFile(const char* path);
// Whether the game has a window now: the error box is shown only then.
void Host_SetCrashWindowOpen(bool open);

// While an extension library is being loaded (function null) or one of its
// functions runs, a crash names them. The texts must outlive the scope.
class HostExtensionCrashScope {
public:
    HostExtensionCrashScope(const char* library, const char* function);
    ~HostExtensionCrashScope();
    HostExtensionCrashScope(const HostExtensionCrashScope&) = delete;
    HostExtensionCrashScope& operator=(const HostExtensionCrashScope&) = delete;

private:
    const char* m_library;
    const char* m_function;
};

// The text the error box shows for a crash text: bytes that are no UTF-8
// replaced by U+FFFD, lines wrapped at 60 columns (a wide East Asian
// character takes two), and at most 30 lines, the last of a longer text
// saying that it was cut.
std::string Host_CrashBoxText(const std::string& text);

// The program's entry hands its arguments here first: a run started by the
// crash handler to show the error box (arguments "--crash-box" and the
// text) shows it and answers true; the program then ends with exit code 1.
bool Host_ShowCrashBoxIfAsked(int argc, char** argv);
