/*
 * Runs the host's file chooser for opening and saving. Both entry points go through one routine
 * that cuts the suggested name, parses the filter, joins folder and name into a starting path, and
 * copies the chosen path into a single static buffer. A save may first gain the filter's default
 * extension.
 */
#include "IO/IO_FileDialog.h"

#include "Platform/Console.h"
#include "Host_Dialogs.h"

#include <cstring>
#include <string>

namespace {

char g_result[FILE_DIALOG_BUFFER];

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// "name|patterns|..." into the dialog's filters; an unpaired last name is
// dropped, as is a pair without patterns.
std::vector<HostFileDialog::Filter> ParseFilter(const char* filter)
{
    // "Text|*.txt;*.md|All" splits into three parts and yields one filter, Text with two patterns;
    // the lone "All" is dropped. A null filter yields one empty part and so no filters.
    std::vector<std::string> parts;
    std::string text = filter != nullptr ? filter : "";
    size_t start = 0;
    for (size_t bar; (bar = text.find('|', start)) != std::string::npos; start = bar + 1)
        parts.push_back(text.substr(start, bar - start));
    parts.push_back(text.substr(start));
    std::vector<HostFileDialog::Filter> filters;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        HostFileDialog::Filter f{parts[i], {}};
        size_t from = 0;
        const std::string& patterns = parts[i + 1];
        for (size_t semi;; from = semi + 1) {
            semi = patterns.find(';', from);
            // Without a further ';', `semi` is npos and the count is far too large; substr clamps
            // it to the end of the text.
            const std::string pattern = Trimmed(patterns.substr(from, semi - from));
            if (!pattern.empty())
                f.patterns.push_back(pattern);
            if (semi == std::string::npos)
                break;
        }
        if (!f.patterns.empty())
            filters.push_back(f);
    }
    return filters;
}

// The default name cut to the result buffer, never inside a character.
std::string CutName(const char* name)
{
    std::string text = name != nullptr ? name : "";
    if (text.size() < size_t(FILE_DIALOG_BUFFER))
        return text;
    // Steps back while the byte at the cut continues a character. If a two-byte character fills
    // bytes 258 and 259, `end` moves from 259 to 258 and the whole character is left out.
    size_t end = FILE_DIALOG_BUFFER - 1;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

const char* Run(bool save, const char* filter, const char* defaultName, const char* folder, const char* title)
{
    // Copied before the buffer is cleared, so a default name pointing at the previous answer
    // survives.
    const std::string name = CutName(defaultName);
    std::memset(g_result, 0, sizeof g_result);
    std::memcpy(g_result, name.c_str(), name.size());

    HostFileDialog dialog;
    dialog.save = save;
    dialog.title = title != nullptr ? title : "";
    dialog.filters = ParseFilter(filter);
    const std::string folderText = folder != nullptr ? folder : "";
    dialog.filename = folderText.empty() ? name
                      : folderText.back() == '/' ? folderText + name
                                                 : folderText + "/" + name;
    std::string chosen;
    switch (Host_FileDialog(dialog, &chosen)) {
    case HostDialogResult::NoPicker:
        g_runnerConsole->Output("File dialog: no file chooser (yad) is available; no file was chosen\n");
        return nullptr;
    case HostDialogResult::Cancelled:
        return nullptr;
    case HostDialogResult::Chosen:
        break;
    }
    if (save) {
        char extension[FILE_DIALOG_BUFFER];
        FileDialog_DefaultExtension(filter, extension, sizeof extension);
        // Only the part after the last slash is searched for a dot: with the extension "sav",
        // "my.dir/level" becomes "my.dir/level.sav", while "level.old" stays as it is.
        const size_t slash = chosen.find_last_of('/');
        const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
        if (extension[0] != 0 && chosen.find('.', nameStart) == std::string::npos)
            chosen += std::string(".") + extension;
    }
    // Checked after the extension is added, so the added bytes count; an overlong path is refused
    // rather than cut, since a cut path would name another file.
    if (chosen.size() >= size_t(FILE_DIALOG_BUFFER)) {
        g_runnerConsole->Output("File dialog: the chosen path is longer than %d bytes; no file was chosen\n",
                                FILE_DIALOG_BUFFER - 1);
        return nullptr;
    }
    std::memset(g_result, 0, sizeof g_result);
    std::memcpy(g_result, chosen.c_str(), chosen.size());
    return g_result;
}

} // namespace

// "Save|*.sav;*.bak" gives "sav"; "All|*.*" gives empty text because the part after the dot is a
// wildcard. `capacity` must be at least 1, as the terminator is written first.
const char* FileDialog_DefaultExtension(const char* filter, char* out, int capacity)
{
    out[0] = 0;
    const char* bar = filter != nullptr ? std::strchr(filter, '|') : nullptr;
    const char* dot = bar != nullptr ? std::strchr(bar + 1, '.') : nullptr;
    if (dot == nullptr)
        return out;
    const size_t length = std::strcspn(dot + 1, "|;");
    const std::string extension(dot + 1, length);
    // An extension that does not fit together with its terminator gives empty text, not a
    // shortened one.
    if (extension.find_first_of("*?") != std::string::npos || extension.size() >= size_t(capacity))
        return out;
    std::memcpy(out, extension.c_str(), extension.size() + 1);
    return out;
}

const char* FileDialog_Open(const char* filter, const char* defaultName, const char* folder, const char* title)
{
    return Run(false, filter, defaultName, folder, title);
}

const char* FileDialog_Save(const char* filter, const char* defaultName, const char* folder, const char* title)
{
    return Run(true, filter, defaultName, folder, title);
}
