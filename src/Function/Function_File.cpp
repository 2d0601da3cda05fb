/*
 * Gives scripts numbered handles for binary and text files, plus one unnumbered legacy file over a
 * C stream, and enters these routines in the built-in table. An open picks a free slot in the
 * shared g_fileSlots and returns its number. Later calls turn that number back into a slot through
 * BinaryArg or TextArg, which report a bad handle and yield null, so the routine leaves early.
 * Writing opens make missing folders first and remove them again on failure. Registration shuts
 * all slots down before it fills the table, and shutdown closes whatever is still open.
 */
#include "Function/Function_File.h"

#include "Platform/Console.h"
#include "Base/Error.h"
#include "Buffer/Buffer_Class.h"
#include "Buffer/Buffer_File.h"
#include "Function/Function_Arguments.h"
#include "Host_Folders.h"
#include "Platform/MemoryManager.h"
#include "Support/Support_SaveArea.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One signature for every routine in the table. Most routines use only part of the parameters,
// hence the maybe_unused marks. A routine that returns before setting the result leaves it as the
// caller passed it.
#define FILE_ROUTINE(name)                                                                                        \
    void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self, [[maybe_unused]] CInstance* other, \
              [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

// Handles run from 1 to 31, so at most 31 binary and 31 text files are open at once. The two kinds
// are numbered separately: binary 1 and text 1 can both be open.
constexpr int32_t FILE_SLOTS = 32;
constexpr const char* MAXIMUM_EXCEEDED = "Cannot open another file (maximum exceeded).";

// These numbers are what a script passes as the second argument of file_bin_open, so they can't be
// renumbered.
enum : int32_t { MODE_READ = 0, MODE_WRITE = 1, MODE_READ_WRITE = 2 };
enum : int32_t { TEXT_CLOSED = 0, TEXT_READING = 1, TEXT_WRITING = 2 };

struct BinaryFileSlot {
    // Kept while the file is open because file_bin_rewrite opens the same path again.
    std::string path;
    int32_t mode = MODE_READ;
    BufferFile* handle = nullptr;
    bool inUse = false;
};

struct TextFileSlot {
    std::string path;
    BufferFile* handle = nullptr;
    // The only mark of a free slot: anything but TEXT_CLOSED counts as taken. It also fixes the
    // direction, since a handle opened for writing is refused by the reading routines and the
    // reverse.
    int32_t state = TEXT_CLOSED;
};

// The legacy file: a C stream on text-slot 0.
struct LegacyFile {
    std::string path;
    FILE* stream = nullptr;
    int32_t state = TEXT_CLOSED;
};

struct FileSlots {
    BinaryFileSlot binary[FILE_SLOTS];
    TextFileSlot text[FILE_SLOTS]; // entry 0 unused: the legacy file stands there
    LegacyFile legacy;
};
// The single store behind every handle. Scripts hold only indexes into it, so a closed handle's
// number is given out again by a later open.
FileSlots g_fileSlots;

void Report(const char* message) { Error_ReportRuntime(message, false); }

// The lowest free handle from 1 to 31, or -1 after the report.
template <class Slot, class IsFree>
int32_t FreeSlot(Slot (&slots)[FILE_SLOTS], IsFree isFree)
{
    // Starts at 1, so 0 is never handed out and the lookups can refuse it. With 1 and 3 taken, the
    // next open gets 2.
    for (int32_t i = 1; i < FILE_SLOTS; ++i)
        if (isFree(slots[i])) return i;
    Report(MAXIMUM_EXCEEDED);
    return -1;
}

// The slot behind argument 0, or null after the report. The range is tested before the array is
// indexed, so 0, negative numbers and 32 upwards never reach it.
BinaryFileSlot* BinaryArg(RValue* args, const char* message)
{
    const int32_t file = GetArgInt32(args, 0);
    if (file < 1 || file >= FILE_SLOTS || !g_fileSlots.binary[file].inUse) {
        Report(message);
        return nullptr;
    }
    return &g_fileSlots.binary[file];
}

// A text handle in the state the routine needs, else the report.
TextFileSlot* TextArg(RValue* args, int32_t state, const char* message)
{
    const int32_t file = GetArgInt32(args, 0);
    if (file < 1 || file >= FILE_SLOTS || g_fileSlots.text[file].state != state) {
        Report(message);
        return nullptr;
    }
    return &g_fileSlots.text[file];
}

// Makes the path's missing folders; those it made, for an open that fails
// to take away again (a failed open leaves the disk as it was).
std::vector<std::string> MakeParentFolders(const std::string& path)
{
    // The missing folders must be listed before they are made; afterwards none would be missing
    // and a failed open could not be undone.
    std::vector<std::string> made = Host_MissingFolders(Host_FolderOf(path));
    File_CreateParentDirectories(path);
    return made;
}

// Makes the path's missing folders; why no file can be written there (""
// when one can, else the folders made are taken away again). A writing
// handle is made whatever the path, so an open asks this first: else the
// text would be lost at the close unsaid.
std::string PrepareWriting(const std::string& path)
{
    const std::vector<std::string> made = MakeParentFolders(path);
    // Asked only after the folders exist, so that a missing parent folder is not itself the reason
    // for a refusal.
    std::string problem = Host_WriteProblem(path);
    if (!problem.empty()) Host_RemoveEmptyFolders(made);
    return problem;
}

// Leaves the path in place; file_bin_close clears it. The slot must be in use, as the callers have
// checked.
void CloseBinary(BinaryFileSlot& slot)
{
    BufferFile_Close(slot.handle);
    slot.handle = nullptr;
    slot.inUse = false;
}

void CloseText(TextFileSlot& slot)
{
    BufferFile_Close(slot.handle);
    slot.handle = nullptr;
    slot.state = TEXT_CLOSED;
    slot.path.clear();
}

void CloseLegacy()
{
    LegacyFile& legacy = g_fileSlots.legacy;
    if (legacy.stream != nullptr) std::fclose(legacy.stream);
    // Assigning a fresh LegacyFile clears path, stream and state together. Safe to call with
    // nothing open, which OpenLegacy and Files_Shutdown rely on.
    legacy = LegacyFile{};
}

// ---------------------------------------------------------------------------
// Binary files.

FILE_ROUTINE(file_bin_open)
{
    // The answer is -1 from the start, so each early return below already reports failure to the
    // script.
    ValueSetReal(result, -1.0);
    const int32_t file = FreeSlot(g_fileSlots.binary, [](const BinaryFileSlot& s) { return !s.inUse; });
    if (file < 0) return;
    BinaryFileSlot& slot = g_fileSlots.binary[file];
    const char* name = GetArgString(args, 0);
    const int32_t mode = GetArgInt32(args, 1);
    // An existing file wins. Only when none is found is the name resolved to a path, which is what
    // lets a writing mode create a new file.
    std::string path = SaveArea_FindExisting(name);
    if (path.empty()) path = SaveArea_ResolveName(name);
    slot.path = path;
    // The order of the tests matters: an empty path stops first, and reading skips PrepareWriting
    // so that it never makes folders. Any mode other than 0 counts as writing here.
    const bool opens = !path.empty() && (mode == MODE_READ || PrepareWriting(path).empty());
    slot.handle = opens ? BufferFile_Open(path, mode == MODE_READ ? "rb" : mode == MODE_WRITE ? "wb" : "rw") : nullptr;
    // The slot is still marked free at this point, so a failed open needs no release; the next
    // open simply overwrites the path left in it.
    if (slot.handle == nullptr) {
        g_runnerConsole->Output("Error opening binary file %s\n", name != nullptr ? name : "");
        return;
    }
    slot.mode = mode;
    slot.inUse = true;
    ValueSetReal(result, file);
}

FILE_ROUTINE(file_bin_rewrite)
{
    BinaryFileSlot* slot = BinaryArg(args, "Trying to rewrite unopened file.");
    if (slot == nullptr) return;
    // The old handle is closed before the path is opened again, and "wb+" then empties the file.
    // The mode becomes writing, so file_bin_read_byte refuses the handle from here on, even if it
    // was opened for both.
    BufferFile_Close(slot->handle);
    slot->handle = BufferFile_Open(slot->path, "wb+");
    slot->mode = MODE_WRITE;
}

FILE_ROUTINE(file_bin_close)
{
    if (BinaryFileSlot* slot = BinaryArg(args, "Trying to close unopened file.")) {
        CloseBinary(*slot);
        slot->path.clear();
    }
}

FILE_ROUTINE(file_bin_seek)
{
    if (BinaryFileSlot* slot = BinaryArg(args, "File is not opened.")) BufferFile_Seek(slot->handle, GetArgInt32(args, 1), 0);
}

FILE_ROUTINE(file_bin_size)
{
    if (BinaryFileSlot* slot = BinaryArg(args, "File is not opened.")) ValueSetReal(result, BufferFile_Size(slot->handle));
}

FILE_ROUTINE(file_bin_position)
{
    if (BinaryFileSlot* slot = BinaryArg(args, "File is not opened.")) ValueSetReal(result, BufferFile_Tell(slot->handle));
}

FILE_ROUTINE(file_bin_read_byte)
{
    BinaryFileSlot* slot = BinaryArg(args, "File is not opened.");
    if (slot == nullptr) return;
    // Set before the checks, so a read at the end or from a write-only file gives 0 along with the
    // report.
    ValueSetReal(result, 0.0);
    if (slot->mode == MODE_WRITE || BufferFile_AtEnd(slot->handle)) return Report("Error reading byte.");
    ValueSetReal(result, BufferFile_ReadByte(slot->handle));
}

FILE_ROUTINE(file_bin_write_byte)
{
    BinaryFileSlot* slot = BinaryArg(args, "File is not opened.");
    // Writing to a file opened for reading is dropped without a report, unlike a bad handle.
    if (slot == nullptr || slot->mode == MODE_READ) return;
    // Only the low eight bits are written: 257 becomes 1 and -1 becomes 255.
    const uint8_t byte = static_cast<uint8_t>(GetArgInt32(args, 1));
    BufferFile_WriteBytes(&byte, 1, 1, slot->handle);
}

// ---------------------------------------------------------------------------
// Text files.

// Puts a handle into the lowest free text slot; the handle number or -1.
int32_t OpenText(BufferFile* handle, const std::string& path, int32_t state)
{
    const int32_t file = FreeSlot(g_fileSlots.text, [](const TextFileSlot& s) { return s.state == TEXT_CLOSED; });
    // Takes over the handle in every case: when no slot is free it is closed here, so callers must
    // not use or close it after a -1.
    if (file < 0 || handle == nullptr) {
        BufferFile_Close(handle);
        return -1;
    }
    TextFileSlot& slot = g_fileSlots.text[file];
    slot.path = path;
    slot.handle = handle;
    slot.state = state;
    return file;
}

// The runner log's line for a writing open that fails, and why.
void ReportWritingOpen(const std::string& path, const std::string& why)
{
    g_runnerConsole->Output("ERROR!!! :: Failed to open file for writing: %s (%s)\n", path.c_str(), why.c_str());
}

// A text handle that writes back to the path, or -1 with the reason on the
// runner log when no file can be written there.
int32_t OpenTextWriting(const std::string& path, const char* mode)
{
    // Must come before BufferFile_Open, because a non-null handle does not prove that the text can
    // be written back.
    const std::string problem = PrepareWriting(path);
    if (!problem.empty()) {
        ReportWritingOpen(path, problem);
        return -1;
    }
    return OpenText(BufferFile_Open(path, mode), path, TEXT_WRITING);
}

// The save-area path of the name (argument 0) a text is written to; "" when
// there is none, said on the log: the save rule says why it refuses a name,
// and the argument getter that the argument is not a text.
std::string TextWritingPath(RValue* args, const char* name)
{
    if ((name == nullptr || *name == '\0') && ValueKind(args[0]) == VALUE_STRING) {
        ReportWritingOpen("", "the name is empty");
        return {};
    }
    return SaveArea_ResolveName(name);
}

// Asked at the start of each text open, before any file is touched. Without it, a write with all
// 31 slots taken could make folders or open the file and only then fail in OpenText.
bool TextSlotFree()
{
    for (int32_t i = 1; i < FILE_SLOTS; ++i)
        if (g_fileSlots.text[i].state == TEXT_CLOSED) return true;
    Report(MAXIMUM_EXCEEDED);
    return false;
}

FILE_ROUTINE(file_text_open_from_string)
{
    ValueSetReal(result, -1.0);
    if (!TextSlotFree()) return;
    if (ValueKind(args[0]) != VALUE_STRING) {
        g_runnerConsole->Output("ERROR!!! :: wrong type for filename\n");
        return;
    }
    // The argument is the text itself, not a name. "FileFromString" only fills the slot's path; no
    // file of that name is opened.
    ValueSetReal(result, OpenText(BufferFile_FromText(GetArgString(args, 0)), "FileFromString", TEXT_READING));
}

FILE_ROUTINE(file_text_open_read)
{
    ValueSetReal(result, -1.0);
    if (!TextSlotFree()) return;
    const char* name = GetArgString(args, 0);
    const std::string path = SaveArea_FindExisting(name);
    BufferFile* handle = path.empty() ? nullptr : BufferFile_Open(path, "rt");
    if (handle == nullptr) {
        g_runnerConsole->Output("ERROR!!! :: Failed to open file: %s\n", path.empty() ? (name ? name : "") : path.c_str());
        return;
    }
    ValueSetReal(result, OpenText(handle, path, TEXT_READING));
}

FILE_ROUTINE(file_text_open_write)
{
    ValueSetReal(result, -1.0);
    if (!TextSlotFree()) return;
    const std::string path = TextWritingPath(args, GetArgString(args, 0));
    if (!path.empty()) ValueSetReal(result, OpenTextWriting(path, "w"));
}

FILE_ROUTINE(file_text_open_append)
{
    ValueSetReal(result, -1.0);
    if (!TextSlotFree()) return;
    const char* name = GetArgString(args, 0);
    const std::string path = TextWritingPath(args, name);
    if (path.empty()) return;
    // A file shipped with the game is copied into the save area first.
    if (!SaveArea_FileExists(name) && Bundle_FileExists(name)) {
        int64_t length = 0;
        if (uint8_t* bytes = Bundle_ReadFile(name, &length)) {
            // The copy must be in place before the "a+" open below, so that new text follows the
            // shipped text. A file already in the save area is left alone, which keeps earlier
            // appends.
            SaveArea_WriteFile(name, bytes, length);
            MemoryManager::Free(bytes);
        }
    }
    ValueSetReal(result, OpenTextWriting(path, "a+"));
}

FILE_ROUTINE(file_text_close)
{
    const int32_t file = GetArgInt32(args, 0);
    // Only a number outside 1 to 31 is reported. Closing a handle in range that is already closed
    // does nothing.
    if (file < 1 || file >= FILE_SLOTS) return Report("Trying to close text file that has not been opened.");
    if (g_fileSlots.text[file].state != TEXT_CLOSED) CloseText(g_fileSlots.text[file]);
}

FILE_ROUTINE(file_text_eof)
{
    if (TextFileSlot* slot = TextArg(args, TEXT_READING, "File is not opened for reading."))
        ValueSetReal(result, BufferFile_AtEnd(slot->handle) ? 1 : 0);
}

FILE_ROUTINE(file_text_eoln)
{
    if (TextFileSlot* slot = TextArg(args, TEXT_READING, "File is not opened for reading."))
        ValueSetReal(result, BufferFile_AtLineEnd(slot->handle) ? 1 : 0);
}

// Reads up to the line end but does not consume it. On "ab\r\ncd" this gives "ab", and
// file_text_readln then gives "\r\n". Without a readln between them, further calls return empty
// strings.
FILE_ROUTINE(file_text_read_string)
{
    TextFileSlot* slot = TextArg(args, TEXT_READING, "File is not opened for reading.");
    if (slot == nullptr) return;
    std::string line;
    for (;;) {
        const int32_t c = BufferFile_ReadByte(slot->handle);
        // 0xFF can also be a byte of the file, so it ends the text only when the position has gone
        // past the size.
        if (c == 0xFF && BufferFile_Tell(slot->handle) > BufferFile_Size(slot->handle)) break;
        if (c == '\r' || c == '\n') {
            BufferFile_Seek(slot->handle, -1, 1);
            break;
        }
        line += static_cast<char>(c);
    }
    ValueSetString(result, line.c_str());
}

FILE_ROUTINE(file_text_read_real)
{
    if (TextFileSlot* slot = TextArg(args, TEXT_READING, "File is not opened for reading."))
        ValueSetReal(result, BufferFile_ReadReal(slot->handle));
}

// Returns the rest of the line with its LF, and a CR before it if there is one. At the end of the
// file the result is an empty string.
FILE_ROUTINE(file_text_readln)
{
    TextFileSlot* slot = TextArg(args, TEXT_READING, "File is not opened for reading.");
    if (slot == nullptr) return;
    std::string line;
    while (!BufferFile_AtEnd(slot->handle)) {
        const int32_t c = BufferFile_ReadByte(slot->handle);
        line += static_cast<char>(c);
        if (c == '\n') break;
    }
    ValueSetString(result, line.c_str());
}

FILE_ROUTINE(file_text_write_string)
{
    TextFileSlot* slot = TextArg(args, TEXT_WRITING, "File not opened for writing.");
    if (slot != nullptr && ValueKind(args[1]) == VALUE_STRING) BufferFile_WriteText(slot->handle, GetArgString(args, 1));
}

FILE_ROUTINE(file_text_write_real)
{
    TextFileSlot* slot = TextArg(args, TEXT_WRITING, "File not opened for writing.");
    if (slot == nullptr) return;
    char text[64];
    // Six significant digits, and a trailing space that keeps successive numbers apart: 3.14159265
    // is written as "3.14159 " and 1234567 as "1.23457e+06 ".
    std::snprintf(text, sizeof text, "%g ", GetArgReal(args, 1));
    BufferFile_WriteText(slot->handle, text);
}

FILE_ROUTINE(file_text_writeln)
{
    if (TextFileSlot* slot = TextArg(args, TEXT_WRITING, "File not opened for writing."))
        BufferFile_WriteText(slot->handle, "\n");
}

// ---------------------------------------------------------------------------
// The legacy file: a C stream, its name through the save-area rule as every
// other file name is.

void OpenLegacy(const std::string& path, const char* mode, int32_t state)
{
    // There is one legacy file for reading and writing alike, so opening another closes the
    // current one first, even if the new open then fails.
    CloseLegacy();
    LegacyFile& legacy = g_fileSlots.legacy;
    legacy.stream = path.empty() ? nullptr : File_OpenWide(path, mode);
    legacy.path = path;
    // A reading or writing state is set only with a stream present. LegacyIn depends on this: when
    // the state matches, the stream it returns is not null.
    legacy.state = legacy.stream != nullptr ? state : TEXT_CLOSED;
}

FILE_ROUTINE(file_open_read)
{
    OpenLegacy(SaveArea_FindExisting(GetArgString(args, 0)), "rb", TEXT_READING);
}

// Opens for writing or appending; false when the name is not a text.
void OpenLegacyForWriting(RValue* args, const char* mode, const char* message)
{
    // A wrong argument type returns before OpenLegacy, so a legacy file already open stays open.
    if (ValueKind(args[0]) != VALUE_STRING) return Report(message);
    const std::string path = SaveArea_ResolveName(GetArgString(args, 0));
    const std::vector<std::string> made = path.empty() ? std::vector<std::string>() : MakeParentFolders(path);
    OpenLegacy(path, mode, TEXT_WRITING);
    if (g_fileSlots.legacy.stream == nullptr) Host_RemoveEmptyFolders(made);
}

FILE_ROUTINE(file_open_write)
{
    OpenLegacyForWriting(args, "wb", "Error opening file for writing.");
}

FILE_ROUTINE(file_open_append)
{
    OpenLegacyForWriting(args, "ab", "Error opening file for appending.");
}

FILE_ROUTINE(file_close)
{
    CloseLegacy();
}

// The legacy stream when it is in the state, else the report.
FILE* LegacyIn(int32_t state, const char* message)
{
    if (g_fileSlots.legacy.state == state) return g_fileSlots.legacy.stream;
    Report(message);
    return nullptr;
}

FILE_ROUTINE(file_eof)
{
    FILE* stream = LegacyIn(TEXT_READING, "File is not opened for reading.");
    if (stream == nullptr) return;
    // The end shows only when a read fails, so one character is read and pushed back. The next
    // read still gets it.
    const int c = std::fgetc(stream);
    if (c != EOF) std::ungetc(c, stream);
    ValueSetReal(result, c == EOF ? 1 : 0);
}

// Up to 1,023 characters: up to a line end (consumed, CR LF as one) or
// including the LF when `keepLineEnd` is set.
std::string ReadLegacyLine(FILE* stream, bool keepLineEnd)
{
    std::string line;
    // A longer line comes in pieces: 1,500 characters take two calls, 1,023 and then 477.
    while (line.size() < 1023) {
        const int c = std::fgetc(stream);
        if (c == EOF) break;
        if (keepLineEnd) {
            line += static_cast<char>(c);
            if (c == '\n') break;
            continue;
        }
        if (c == '\r' || c == '\n') {
            if (c == '\r') {
                const int next = std::fgetc(stream);
                // A lone CR is a line end too, so the character after it belongs to the next line
                // and is put back.
                if (next != '\n' && next != EOF) std::ungetc(next, stream);
            }
            break;
        }
        line += static_cast<char>(c);
    }
    return line;
}

FILE_ROUTINE(file_read_string)
{
    if (FILE* stream = LegacyIn(TEXT_READING, "File not opened for reading."))
        ValueSetString(result, ReadLegacyLine(stream, false).c_str());
}

FILE_ROUTINE(file_readln)
{
    if (FILE* stream = LegacyIn(TEXT_READING, "File not opened for reading."))
        ValueSetString(result, ReadLegacyLine(stream, true).c_str());
}

FILE_ROUTINE(file_read_real)
{
    FILE* stream = LegacyIn(TEXT_READING, "File not opened for reading.");
    if (stream == nullptr) return;
    double value = 0;
    // The scan skips leading white space, line ends included. Text that is no number gives 0 and
    // stays in the stream.
    if (std::fscanf(stream, "%lf", &value) != 1) value = 0;
    ValueSetReal(result, value);
}

// Text written as a text stream writes it: every LF as CR LF.
void WriteLegacy(const char* text)
{
    FILE* stream = LegacyIn(TEXT_WRITING, "File not opened for writing.");
    if (stream == nullptr || text == nullptr) return;
    for (const char* p = text; *p != '\0'; ++p) {
        // The stream is opened in binary mode, so the C library adds no CR of its own: "a\nb" goes
        // out as a, CR, LF, b.
        if (*p == '\n') std::fputc('\r', stream);
        std::fputc(*p, stream);
    }
}

FILE_ROUTINE(file_write_string)
{
    WriteLegacy(GetArgString(args, 0));
}

FILE_ROUTINE(file_write_real)
{
    char text[64];
    // At least ten characters wide with four decimals, padded on the left: 3.14159 becomes four
    // spaces and "3.1416".
    std::snprintf(text, sizeof text, "%10.4f", GetArgReal(args, 0));
    WriteLegacy(text);
}

FILE_ROUTINE(file_writeln)
{
    WriteLegacy("\n");
}

// `reads` is how many arguments the routine takes from args. It must cover the highest index used:
// file_bin_seek reads args[1], so it needs 2.
template <TRoutine routine, int reads>
constexpr TRoutine Checked = Builtin_ReadsAtLeast<routine, reads>;

// Routines that never touch args stand here without Checked. When a routine starts to read another
// argument, both numbers in its row have to grow.
const BuiltinTableEntry kFileBuiltins[] = {
    {"file_bin_open", Checked<file_bin_open, 2>, 2, false},
    {"file_bin_rewrite", Checked<file_bin_rewrite, 1>, 1, false},
    {"file_bin_close", Checked<file_bin_close, 1>, 1, false},
    {"file_bin_position", Checked<file_bin_position, 1>, 1, false},
    {"file_bin_size", Checked<file_bin_size, 1>, 1, false},
    {"file_bin_seek", Checked<file_bin_seek, 2>, 2, false},
    {"file_bin_read_byte", Checked<file_bin_read_byte, 1>, 1, false},
    {"file_bin_write_byte", Checked<file_bin_write_byte, 2>, 2, false},
    {"file_text_open_from_string", Checked<file_text_open_from_string, 1>, 1, false},
    {"file_text_open_read", Checked<file_text_open_read, 1>, 1, false},
    {"file_text_open_write", Checked<file_text_open_write, 1>, 1, false},
    {"file_text_open_append", Checked<file_text_open_append, 1>, 1, false},
    {"file_text_close", Checked<file_text_close, 1>, 1, false},
    {"file_text_read_string", Checked<file_text_read_string, 1>, 1, false},
    {"file_text_read_real", Checked<file_text_read_real, 1>, 1, false},
    {"file_text_readln", Checked<file_text_readln, 1>, 1, false},
    {"file_text_eof", Checked<file_text_eof, 1>, 1, false},
    {"file_text_eoln", Checked<file_text_eoln, 1>, 1, false},
    {"file_text_write_string", Checked<file_text_write_string, 2>, 2, false},
    {"file_text_write_real", Checked<file_text_write_real, 2>, 2, false},
    {"file_text_writeln", Checked<file_text_writeln, 1>, 1, false},
    {"file_open_read", Checked<file_open_read, 1>, 1, false},
    {"file_open_write", Checked<file_open_write, 1>, 1, false},
    {"file_open_append", Checked<file_open_append, 1>, 1, false},
    {"file_close", file_close, 0, false},
    {"file_read_string", file_read_string, 0, false},
    {"file_read_real", file_read_real, 0, false},
    {"file_readln", file_readln, 0, false},
    {"file_eof", file_eof, 0, false},
    {"file_write_string", Checked<file_write_string, 1>, 1, false},
    {"file_write_real", Checked<file_write_real, 1>, 1, false},
    {"file_writeln", file_writeln, 0, false},
};

#undef FILE_ROUTINE

} // namespace

void FileFunctions_Register()
{
    // Closes files left from an earlier registration, so the slots start empty.
    Files_Shutdown();
    Builtin_RegisterTable(kFileBuiltins);
    FileSystem_RegisterBuiltins();
    Ini_RegisterBuiltins();
    DataFiles_RegisterBuiltins();
    Http_RegisterBuiltins();
}

void Files_Shutdown()
{
    for (BinaryFileSlot& slot : g_fileSlots.binary)
        if (slot.inUse) CloseBinary(slot);
    for (TextFileSlot& slot : g_fileSlots.text)
        if (slot.state != TEXT_CLOSED) CloseText(slot);
    CloseLegacy();
    // Comes last, because overwriting the slots drops their handles without closing them. It also
    // clears leftover paths and modes.
    g_fileSlots = FileSlots{};
}
