// The built-ins that work on files and folders as a whole, split file names,
// start programs and read the command line and the environment. Names go
// through the save-area rule, except where only the text is worked on.
#include "Platform/Console.h"
#include "Base/Error.h"
#include "Function/Function_Arguments.h"
#include "Function/Function_File.h"
#include "IO/IO_FileSystem.h"
#include "Support/Support_SaveArea.h"
#include "Option/Option_RunnerState.h"
#include "Platform/MemoryManager.h"
#include "Platform/Platform_Environment.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Implements the script calls that treat files and folders as wholes. A name passed by a script is
// first turned into a path in the save area or the game folder: existence questions and searches
// look in both, while creating, renaming, deleting and writing go to the save area. The only state
// kept between calls is g_fileFind, so file_find_first has to come before file_find_next. The
// remaining routines cut file names apart, start programs and read arguments or environment
// variables. Scripts reach them all by the names in the table at the end.
#define FS_ROUTINE(name)                                                                                          \
    void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self, [[maybe_unused]] CInstance* other, \
              [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

// Tested both in the attributes found on disk and in the mask a script asks with, so the two must
// share this bit.
constexpr uint32_t ATTRIBUTE_FOLDER = 16;

// The one file search that can run at a time.
struct FileFindList {
    // Filled completely by file_find_first, so files created later do not turn up in a running
    // search.
    std::vector<std::string> names;
    // Index of the name handed out last; file_find_next steps it before reading.
    size_t current = 0;
    // True only when the search found something, so names[0] exists whenever this is set.
    bool active = false;
};
FileFindList g_fileFind;

// A value that is not a string gives an empty text instead of being converted, and so does a null
// string, which lets callers build std::string values without a check.
std::string Text(RValue* args, int i)
{
    const char* text = ValueKind(args[i]) == VALUE_STRING ? GetArgString(args, i) : nullptr;
    return text != nullptr ? text : "";
}

void ResultText(RValue& result, const std::string& text) { ValueSetString(result, text.c_str()); }

FS_ROUTINE(file_exists)
{
    const char* name = GetArgString(args, 0);
    ValueSetReal(result, Bundle_FileExists(name) || SaveArea_FileExists(name) ? 1 : 0);
}

FS_ROUTINE(file_delete)
{
    const char* name = GetArgString(args, 0);
    // The result is written only when the file is in the save area; otherwise it stays as it was
    // on entry.
    if (SaveArea_FileExists(name)) ValueSetReal(result, SaveArea_DeleteFile(name) ? 1 : 0);
}

FS_ROUTINE(file_rename)
{
    const char* from = GetArgString(args, 0);
    // Both names resolve in the save area, so a file that exists only in the game folder is not
    // renamed and the result stays untouched.
    if (!SaveArea_FileExists(from)) return;
    const std::string source = SaveArea_ResolveName(from), target = SaveArea_ResolveName(GetArgString(args, 1));
    // std::rename reports success as 0, which becomes 1 for the script.
    ValueSetReal(result, !target.empty() && std::rename(source.c_str(), target.c_str()) == 0 ? 1 : 0);
}

FS_ROUTINE(file_copy)
{
    // Starts as failure, so both early exits below leave -1 and only a finished write turns it
    // into 0.
    ValueSetReal(result, -1.0);
    const std::string source = SaveArea_FindExisting(GetArgString(args, 0)), destination = Text(args, 1);
    int64_t length = 0;
    uint8_t* bytes = source.empty() ? nullptr : File_ReadWhole(source, &length);
    if (bytes == nullptr) return g_runnerConsole->Output("Unable to open source file %s\n", Text(args, 0).c_str());
    const bool written = SaveArea_WriteFile(destination.c_str(), bytes, length);
    // Released before the check, so that a failed write frees the buffer as well.
    MemoryManager::Free(bytes);
    if (!written) return g_runnerConsole->Output("Unable to open destination file %s\n", destination.c_str());
    ValueSetReal(result, 0.0);
}

FS_ROUTINE(directory_exists)
{
    const char* name = GetArgString(args, 0);
    ValueSetReal(result, Directory_Exists(SaveArea_ResolveName(name)) || Directory_Exists(Bundle_ResolveName(name)) ? 1 : 0);
}

FS_ROUTINE(directory_create)
{
    const std::string path = SaveArea_ResolveName(GetArgString(args, 0));
    ValueSetReal(result, Directory_Create(path) ? 1 : 0);
}

FS_ROUTINE(directory_destroy)
{
    if (ValueKind(args[0]) != VALUE_STRING) return;
    const std::string path = SaveArea_ResolveName(GetArgString(args, 0));
    // The save folder itself is not a folder a script may destroy.
    std::string folder = Runner_SaveFolder();
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    if (!path.empty() && path != folder && path != folder + "/") Directory_DeleteTree(path);
}

// Adds the entries of the mask's folder that match its pattern and pass the
// attribute filter, skipping names already listed.
void CollectMatches(const std::string& mask, uint32_t asked)
{
    if (mask.empty()) return;
    const std::string folder = File_GetPath(mask), pattern = File_GetName(mask);
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || !File_MatchesMask(name, pattern)) continue;
        const uint32_t found = File_GetAttributes(folder + "/" + name) & 0x37;
        // Folders pass only when asked for. Files pass when no bit besides the folder bit is asked
        // for, or when they share an asked bit: a mask of 0 lists files alone, 16 lists files and
        // folders, and 17 lists folders plus the files that have bit 1.
        const bool passes = (found & ATTRIBUTE_FOLDER) ? (asked & ATTRIBUTE_FOLDER) != 0
                                                       : (asked & ~ATTRIBUTE_FOLDER) == 0 || (found & asked) != 0;
        auto& names = g_fileFind.names;
        // file_find_first collects from two folders, so a name present in both is kept once, at
        // the place the first pass gave it.
        if (passes && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    closedir(dir);
}

FS_ROUTINE(file_find_first)
{
    g_fileFind = FileFindList{};
    const char* mask = GetArgString(args, 0);
    // Going through int64_t gives a negative mask a defined result: -1 becomes all 32 bits set,
    // while converting a negative real straight to an unsigned type is undefined.
    const uint32_t asked = static_cast<uint32_t>(static_cast<int64_t>(GetArgReal(args, 1)));
    // Save-area entries first, then the game folder's.
    CollectMatches(SaveArea_ResolveName(mask), asked);
    CollectMatches(Bundle_ResolveName(mask), asked);
    g_fileFind.active = !g_fileFind.names.empty();
    ResultText(result, g_fileFind.active ? g_fileFind.names[0] : "");
}

FS_ROUTINE(file_find_next)
{
    // The active test comes first, so the index stays put without a search. With three names, the
    // calls return names[1], names[2] and then an empty text from there on.
    if (g_fileFind.active && ++g_fileFind.current < g_fileFind.names.size())
        return ResultText(result, g_fileFind.names[g_fileFind.current]);
    ResultText(result, "");
}

FS_ROUTINE(file_find_close)
{
    g_fileFind = FileFindList{};
}

FS_ROUTINE(file_attributes)
{
    ValueSetReal(result, File_GetAttributes(SaveArea_FindExisting(GetArgString(args, 0))) & 0x37);
}

FS_ROUTINE(filename_name)
{
    ResultText(result, File_GetName(Text(args, 0)));
}

// The folder part of a name, or of the file it names in the save area or the
// game folder when the name has none; "" when it has none and is in neither.
std::string FolderPart(RValue* args, const char* routine)
{
    if (GetArgString(args, 0) == nullptr) {
        Error_ReportRuntime((std::string("null string passed to ") + routine).c_str(), true);
        return {};
    }
    const std::string name = Text(args, 0);
    std::string folder = File_GetPath(name);
    if (folder.empty()) {
        folder = File_GetPath(SaveArea_FindExisting(name.c_str()));
    }
    return folder;
}

FS_ROUTINE(filename_path)
{
    const std::string folder = FolderPart(args, "filename_path");
    // An empty folder stays empty, since adding the slash would turn it into the root.
    ResultText(result, folder.empty() ? folder : folder + "/");
}

FS_ROUTINE(filename_dir)
{
    std::string folder = FolderPart(args, "filename_dir");
    // The length test keeps a lone "/" whole.
    if (folder.size() >= 2 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    ResultText(result, folder);
}

FS_ROUTINE(filename_drive)
{
    ResultText(result, File_GetDrive(Text(args, 0)));
}

FS_ROUTINE(filename_ext)
{
    ResultText(result, File_GetExt(Text(args, 0)));
}

FS_ROUTINE(filename_change_ext)
{
    if (ValueKind(args[0]) != VALUE_STRING) return ResultText(result, "");
    const std::string name = Text(args, 0), extension = Text(args, 1);
    const size_t dot = name.rfind('.');
    // The old dot is cut away too, so the new extension has to bring its own: "map.txt" with
    // ".bak" gives "map.bak". Only a name without a dot gets one added below.
    if (dot != std::string::npos) return ResultText(result, name.substr(0, dot) + extension);
    const bool addDot = !extension.empty() && extension[0] != '.';
    ResultText(result, name + (addDot ? "." : "") + extension);
}

FS_ROUTINE(execute_program)
{
    const std::string program = Text(args, 0);
    const bool started = Program_Execute(program.c_str(), GetArgString(args, 1), GetCurrentDir().c_str(), GetArgBool(args, 2));
    if (!started) g_runnerConsole->Output("Cannot execute %s\n", program.c_str());
    ValueSetReal(result, started ? 0 : -1);
}

FS_ROUTINE(execute_shell)
{
    // Stays 0 when the program name is not a string; only a failed start changes it to -1.
    ValueSetReal(result, 0.0);
    if (ValueKind(args[0]) != VALUE_STRING) return;
    const std::string program = Text(args, 0);
    if (Shell_Execute(program.c_str(), GetArgString(args, 1), GetCurrentDir().c_str())) return;
    g_runnerConsole->Output("Cannot execute %s\n", program.c_str());
    ValueSetReal(result, -1.0);
}

FS_ROUTINE(parameter_count)
{
    ValueSetReal(result, double(g_Runner.arguments.size()));
}

FS_ROUTINE(parameter_string)
{
    const int32_t index = GetArgInt32(args, 0);
    const auto& tokens = g_Runner.arguments;
    // The sign is tested before the cast to size_t. Valid indices run from 0 to parameter_count -
    // 1.
    ResultText(result, index >= 0 && size_t(index) < tokens.size() ? tokens[size_t(index)] : "");
}

FS_ROUTINE(environment_get_variable)
{
    char* value = Environment_GetVariable(GetArgString(args, 0));
    ResultText(result, value != nullptr ? value : "");
    // This routine has to release the buffer, and may do so only after the result has been set
    // from it.
    MemoryManager::Free(value);
}

// Pairs a routine with the number of arguments its body relies on. The number must not be lower
// than the highest args index read plus one, so raise it when a body starts reading a further
// argument.
template <TRoutine routine, int reads>
constexpr TRoutine Checked = Builtin_ReadsAtLeast<routine, reads>;

const BuiltinTableEntry kFileSystemBuiltins[] = {
    {"file_exists", Checked<file_exists, 1>, 1, false},
    {"file_delete", Checked<file_delete, 1>, 1, false},
    {"file_rename", Checked<file_rename, 2>, 2, false},
    {"file_copy", Checked<file_copy, 2>, 2, false},
    {"directory_exists", Checked<directory_exists, 1>, 1, false},
    {"directory_create", Checked<directory_create, 1>, 1, false},
    {"directory_destroy", Checked<directory_destroy, 1>, 1, false},
    {"file_find_first", Checked<file_find_first, 2>, 2, false},
    {"file_find_next", file_find_next, 0, false},
    {"file_find_close", file_find_close, 0, false},
    {"file_attributes", Checked<file_attributes, 2>, 2, false},
    {"filename_name", Checked<filename_name, 1>, 1, false},
    {"filename_path", Checked<filename_path, 1>, 1, false},
    {"filename_dir", Checked<filename_dir, 1>, 1, false},
    {"filename_drive", Checked<filename_drive, 1>, 1, false},
    {"filename_ext", Checked<filename_ext, 1>, 1, false},
    {"filename_change_ext", Checked<filename_change_ext, 2>, 2, false},
    {"execute_program", Checked<execute_program, 3>, 3, false},
    {"execute_shell", Checked<execute_shell, 2>, 2, false},
    {"parameter_count", parameter_count, 0, false},
    {"parameter_string", Checked<parameter_string, 1>, 1, false},
    {"environment_get_variable", Checked<environment_get_variable, 1>, 1, false},
};

#undef FS_ROUTINE

} // namespace

void FileSystem_RegisterBuiltins()
{
    Builtin_RegisterTable(kFileSystemBuiltins);
}
