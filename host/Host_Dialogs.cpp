/*
 * Shows dialogs in two ways: SDL draws the message and question boxes within this process, while
 * the file chooser and the script dialogs run yad as a child. For yad, a request becomes an
 * argument vector, HostChildDialog runs it, and the exit code and printed text become the answer.
 * The file chooser waits for its child before returning. A script dialog is only started here: the
 * caller polls or waits on the HostChildDialog, then passes the exit code and output to
 * Host_InputDialogAnswer.
 */
#include "Host_Dialogs.h"

#include "Host_DialogProcess.h"
#include "Host_Folders.h"
#include "Host_Process.h"

#include <SDL.h>

#include <cstdio>

void Host_MessageBox(const std::string& title, const std::string& text, bool allowWindow)
{
    HostDialogChildren tiedToUs;
    // The tests run from left to right, so SDL is asked only when there is a display. If SDL fails
    // to show the box, the text still goes to standard error.
    if (allowWindow && Host_DisplayAvailable() &&
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), text.c_str(), nullptr) == 0)
        return;
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    std::fflush(stderr);
}

namespace {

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
        // Each filter is one argument, the bar parting its name from its patterns: "Images" with
        // *.png and *.jpg gives "--file-filter=Images | *.png *.jpg".
        std::string text = "--file-filter=" + filter.name + " |";
        for (const std::string& pattern : filter.patterns) text += " " + pattern;
        arguments.push_back(text);
    }
    return arguments;
}

} // namespace

HostDialogResult Host_FileDialog(const HostFileDialog& dialog, std::string* chosen)
{
    // Cleared before anything can fail, so a result other than Chosen leaves an empty string.
    chosen->clear();
    HostChildDialog child;
    if (!child.Start(FileDialogArguments(dialog), "")) return HostDialogResult::NoPicker;
    std::string output;
    const int status = child.Wait(&output);
    if (status != 0) return HostDialogResult::Cancelled;
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
    // An open dialog's path must name a readable plain file; a save path may not exist yet and is
    // taken as printed.
    if (output.empty() || (!dialog.save && !Host_FileReadable(output))) return HostDialogResult::Cancelled;
    *chosen = output;
    return HostDialogResult::Chosen;
}

namespace {

constexpr char FORM_SEPARATOR = '\x1f'; // cannot be typed into the form's lines

// A form line holds no line break: each default is one line of the input.
std::string OneLine(std::string text)
{
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

// The accepting button ends yad with 0, which Host_InputDialogAnswer tests for; Cancel and No give
// 1. With --no-markup, characters such as < and & in the text are shown as they stand.
std::vector<std::string> InputDialogArguments(const HostInputDialog& dialog)
{
    std::vector<std::string> arguments = {"yad", "--title=" + dialog.title, "--center", "--no-escape", "--width=420"};
    switch (dialog.kind) {
    case HostInputKind::Input:
        arguments.insert(arguments.end(), {"--entry", "--no-markup", "--text=" + dialog.text,
                                           "--entry-text=" + dialog.entry, "--button=OK:0", "--button=Cancel:1"});
        break;
    case HostInputKind::Question:
        arguments.insert(arguments.end(), {"--no-markup", "--text=" + dialog.text, "--button=Yes:0", "--button=No:1"});
        break;
    case HostInputKind::Message:
        arguments.insert(arguments.end(), {"--no-markup", "--text=" + dialog.text, "--button=OK:0"});
        break;
    case HostInputKind::Login:
        arguments.insert(arguments.end(), {"--form", "--field=Username", "--field=Password:H",
                                           std::string("--separator=") + FORM_SEPARATOR, "--button=OK:0",
                                           "--button=Cancel:1"});
        break;
    }
    return arguments;
}

// Writes through a volatile pointer, because the compiler could drop a plain fill of a string that
// is about to be cleared.
void Wipe(std::string& text)
{
    volatile char* p = text.data();
    for (size_t i = 0; i < text.size(); ++i) p[i] = 0;
    text.clear();
}

} // namespace

bool Host_InputDialogStart(HostChildDialog& child, const HostInputDialog& dialog)
{
    std::string input;
    // The form takes one line per field, in field order. A line break inside the user name would
    // push the rest of it into the password field, so OneLine makes it a space.
    if (dialog.kind == HostInputKind::Login) input = OneLine(dialog.entry) + "\n" + OneLine(dialog.password) + "\n";
    const bool started = child.Start(InputDialogArguments(dialog), input);
    Wipe(input);
    return started;
}

HostInputAnswer Host_InputDialogAnswer(HostInputKind kind, int exitCode, std::string& output)
{
    HostInputAnswer answer;
    // A message has only OK, however its window was closed.
    answer.ok = exitCode == 0 || kind == HostInputKind::Message;
    if (answer.ok && kind == HostInputKind::Input) {
        answer.entry = output.substr(0, output.find('\n'));
    } else if (answer.ok && kind == HostInputKind::Login) {
        // The separator follows each field: "ann", 0x1f, "pw", 0x1f puts name at 3 and end at 6,
        // so the password has 6 - 3 - 1 = 2 characters. Without a second separator it runs to the
        // end of the output.
        const size_t name = output.find(FORM_SEPARATOR);
        answer.entry = output.substr(0, name);
        if (name != std::string::npos) {
            const size_t end = output.find(FORM_SEPARATOR, name + 1);
            answer.password = output.substr(name + 1, end == std::string::npos ? end : end - name - 1);
        }
    }
    Wipe(output);
    return answer;
}

int Host_QuestionBox(const std::string& title, const std::string& text)
{
    if (!Host_DisplayAvailable()) return -1;
    HostDialogChildren tiedToUs;
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
        {0, 0, "No"},
    };
    const SDL_MessageBoxData box = {SDL_MESSAGEBOX_INFORMATION, nullptr, title.c_str(), text.c_str(), 2, buttons,
                                    nullptr};
    // A box closed without a button leaves no id of 1 here and so counts as No; the function's own
    // -1 is kept for a box that could not be shown.
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) return -1;
    return pressed == 1 ? 1 : 0;
}
