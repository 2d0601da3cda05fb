// The open-file and save-file dialogs behind get_open_filename,
// get_save_filename and their _ext forms. The filter is the usual
// "name|patterns|name|patterns" text, patterns separated by ';'.
#pragma once

constexpr int FILE_DIALOG_BUFFER = 260; // bytes of the result, with the terminating 0

// The chosen path as UTF-8 in a buffer shared by both dialogs and valid
// until the next dialog, or null when nothing was chosen. The default name is
// cut to 259 bytes; folder and title may be null. Without a file chooser the
// answer is null and the runner log says so.
const char* FileDialog_Open(const char* filter, const char* defaultName, const char* folder, const char* title);
// The same for a file to write; a chosen name without an extension gets the
// filter's default extension.
const char* FileDialog_Save(const char* filter, const char* defaultName, const char* folder, const char* title);

// The default extension of a save dialog's filter: the text after the first
// '.' that follows the first '|', up to the next '|' or ';'; empty when there
// is none or it holds a wildcard.
const char* FileDialog_DefaultExtension(const char* filter, char* out, int capacity);
