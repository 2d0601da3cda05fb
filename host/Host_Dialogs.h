// The runner's simple dialogs: a message box and the open-file dialog.
#pragma once

#include <optional>
#include <string>

// Shows a message box with an OK button: an SDL message box when a display is
// available and `allowWindow` is set, otherwise the text on standard error.
void Host_MessageBox(const std::string& title, const std::string& text, bool allowWindow);

// Asks for a file with `zenity --file-selection` (started with an argument
// vector, never through a shell). Nothing when no display or no zenity is
// there, or when no existing file was chosen.
std::optional<std::string> Host_AskForFile(const std::string& title);
