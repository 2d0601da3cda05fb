#include "Host_Dialogs.h"

#include "Host_Folders.h"

#include <SDL.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

void Host_MessageBox(const std::string& title, const std::string& text, bool allowWindow)
{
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

// The argument vector zenity runs with (its first entry the program's name).
std::vector<std::string> FileDialogArguments(const HostFileDialog& dialog)
{
    std::vector<std::string> arguments = {"zenity", "--file-selection"};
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
    const std::string zenity = FindProgram("zenity");
    if (zenity.empty()) return HostDialogResult::NoPicker;

    const std::vector<std::string> arguments = FileDialogArguments(dialog);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return HostDialogResult::NoPicker;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, zenity.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);

    std::string output;
    if (spawned == 0) {
        char buffer[4096];
        for (;;) {
            const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            if (output.size() < 4096) output.append(buffer, static_cast<size_t>(n));
        }
    }
    close(pipeFds[0]);
    if (spawned != 0) return HostDialogResult::NoPicker;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return HostDialogResult::Cancelled;
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
    if (output.empty() || (!dialog.save && !Host_FileReadable(output))) return HostDialogResult::Cancelled;
    *chosen = output;
    return HostDialogResult::Chosen;
}

std::optional<std::string> Host_AskForFile(const std::string& title)
{
    HostFileDialog dialog;
    dialog.title = title;
    std::string chosen;
    if (Host_FileDialog(dialog, &chosen) != HostDialogResult::Chosen) return std::nullopt;
    return chosen;
}
