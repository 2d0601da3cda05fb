#include "Host_Dialogs.h"

#include "Host_Folders.h"
#include "Host_Process.h"

#include <SDL.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

void Host_MessageBox(const std::string& title, const std::string& text, bool allowWindow)
{
    HostDialogChildren tiedToUs;
    if (allowWindow && Host_DisplayAvailable() &&
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), text.c_str(), nullptr) == 0)
        return;
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    std::fflush(stderr);
}

namespace {

// The full path of a program on $PATH, or "".
std::string FindProgram(const char* name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        std::string candidate = folders.substr(start, end - start);
        if (!candidate.empty()) {
            candidate += "/";
            candidate += name;
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        start = end + 1;
    }
    return {};
}

// The argument vector the chooser runs with (its first entry the program's
// name). Its size fits a 1280 x 720 screen.
std::vector<std::string> FileDialogArguments(const HostFileDialog& dialog)
{
    std::vector<std::string> arguments = {"yad", "--file", "--width=800", "--height=560", "--center"};
    if (dialog.save) {
        arguments.push_back("--save");
        arguments.push_back("--confirm-overwrite");
    }
    if (!dialog.title.empty()) arguments.push_back("--title=" + dialog.title);
    if (!dialog.filename.empty()) arguments.push_back("--filename=" + dialog.filename);
    for (const HostFileDialog::Filter& filter : dialog.filters) {
        std::string text = "--file-filter=" + filter.name + " |";
        for (const std::string& pattern : filter.patterns) text += " " + pattern;
        arguments.push_back(text);
    }
    return arguments;
}

} // namespace

HostDialogResult Host_FileDialog(const HostFileDialog& dialog, std::string* chosen)
{
    chosen->clear();
    if (!Host_DisplayAvailable()) return HostDialogResult::NoPicker;
    const std::string chooser = FindProgram("yad");
    if (chooser.empty()) return HostDialogResult::NoPicker;

    const std::vector<std::string> arguments = FileDialogArguments(dialog);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return HostDialogResult::NoPicker;
    const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Forked (not spawned) so that the chooser is tied to this process; the
    // child makes only async-signal-safe calls before it execs. The
    // toolkit's own warnings would only clutter the runner's output.
    pid_t child = -1;
    {
        HostDialogChildren tiedToUs;
        child = fork();
        if (child == 0) {
            dup2(pipeFds[1], STDOUT_FILENO);
            if (quiet >= 0) dup2(quiet, STDERR_FILENO);
            execv(chooser.c_str(), argv.data());
            _exit(127);
        }
    }
    const bool spawned = child > 0;
    if (quiet >= 0) close(quiet);
    close(pipeFds[1]);

    std::string output;
    if (spawned) {
        char buffer[4096];
        for (;;) {
            const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            if (output.size() < 4096) output.append(buffer, static_cast<size_t>(n));
        }
    }
    close(pipeFds[0]);
    if (!spawned) return HostDialogResult::NoPicker;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return HostDialogResult::Cancelled;
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
    if (output.empty() || (!dialog.save && !Host_FileReadable(output))) return HostDialogResult::Cancelled;
    *chosen = output;
    return HostDialogResult::Chosen;
}
