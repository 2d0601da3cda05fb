// The runner's simple dialogs: a message box and the open-file and save-file
// dialogs.
#pragma once

#include <string>
#include <vector>

// Shows a message box with an OK button: an SDL message box when a display is
// available and `allowWindow` is set, otherwise the text on standard error.
void Host_MessageBox(const std::string& title, const std::string& text, bool allowWindow);

// A file dialog: open (the chosen file must exist) or save (the chooser asks
// before an existing file is replaced).
struct HostFileDialog {
    bool save = false;
    std::string title;    // empty: the picker's own
    std::string filename; // the proposed file, folder (ending in '/') or both; may be empty
    struct Filter {
        std::string name;
        std::vector<std::string> patterns;
    };
    std::vector<Filter> filters; // none: every file
};

enum class HostDialogResult { Chosen, Cancelled, NoPicker };

// Shows the dialog with `yad --file` (800 x 560, so that it fits small
// screens), started with an argument vector (never through a shell) as a
// child tied to this process, and waits for it. NoPicker when no display or
// no yad is there; Cancelled when nothing (or, for an open dialog, no
// readable file) was chosen.
HostDialogResult Host_FileDialog(const HostFileDialog& dialog, std::string* chosen);

// The dialogs that scripts open: an input line, a question (Yes, No), a
// message (OK) and a login form (a user name and a hidden password), shown by
// yad in a child process (Host_DialogProcess.h), so that the runner may wait
// for one or keep running while it is open.
enum class HostInputKind { Input, Question, Message, Login };
struct HostInputDialog {
    HostInputKind kind = HostInputKind::Message;
    std::string title;
    std::string text;     // the prompt, question or message, shown as plain text
    std::string entry;    // the input's default text; the login's default user name
    std::string password; // the login's default password
};
struct HostInputAnswer {
    bool ok = false; // OK or Yes
    std::string entry, password;
};

class HostChildDialog;
// Starts the dialog; false when none can be shown (no display, no yad). The
// login's defaults go to the dialog through its standard input, never on
// its command line.
bool Host_InputDialogStart(HostChildDialog& child, const HostInputDialog& dialog);
// The answer of an ended dialog from its exit code and output; the output
// is wiped, since it may hold a password.
HostInputAnswer Host_InputDialogAnswer(HostInputKind kind, int exitCode, std::string& output);

// A modal SDL box with Yes and No: 1 for Yes, 0 for No (or closed), -1 when
// no box can be shown.
int Host_QuestionBox(const std::string& title, const std::string& text);
