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
