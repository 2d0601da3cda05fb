// Files, folders and programs under the file built-ins: starting programs
// and opening documents (always with an argument vector, never through a
// shell), existence tests, splitting paths, creating folder chains and
// deleting folder trees.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Opens a file the way the desktop does, in the folder and without waiting:
// a program (Shell_IsProgram) is started with the parameters split into its
// arguments (Program_SplitArguments); anything else (a document, a folder,
// an address) is handed to xdg-open as its one argument and the parameters
// are not used. No shell is involved. False when nothing could be started.
bool Shell_Execute(const char* file, const char* parameters, const char* folder);
// True when the file names an executable plain file: a path holding '/'
// (taken from the folder when relative), or a bare name found on PATH.
bool Shell_IsProgram(const std::string& file, const std::string& folder);
// Starts the program (its path taken whole, spaces included) with the
// arguments split as a command line is (Program_SplitArguments), in the
// folder; with `wait` it returns once the program has ended, the window
// messages pumped meanwhile. False when it could not be started.
bool Program_Execute(const char* program, const char* arguments, const char* folder, bool wait);
// Splits an argument text into arguments: white space separates them, double
// quotes group text (spaces included), \" is a quote inside or outside them,
// and "" inside quotes is one quote. Apostrophes are ordinary characters.
std::vector<std::string> Program_SplitArguments(const char* text);

std::string GetCurrentDir();
// The path exists and is a plain file (not a folder or a device).
bool File_Exists(const std::string& path);
bool Directory_Exists(const std::string& path);
// The text before the last backslash, or before the last slash when there is
// none; "" when there is neither.
std::string File_GetPath(const std::string& path);
// The text after the last backslash, or after the last slash; the whole path
// when there is neither.
std::string File_GetName(const std::string& path);
// A drive ("C:") at the start of the path, else "".
std::string File_GetDrive(const std::string& path);
// The extension of the file-name part with its dot, else "".
std::string File_GetExt(const std::string& path);
// True when a file name fits a search mask as the desktop's file search fits
// it: letters match either case; "*" matches any run of characters, dots
// too, except that a "*" directly before a "." stops at the name's last dot;
// "?" matches one character, or none at a dot or the name's end; a "." that
// ends the mask or comes before "*" or "?" also matches the name's end. So
// "*" and "*.*" match every name and "*." the names without an extension.
// A mask longer than 1,024 bytes matches nothing.
bool File_MatchesMask(const std::string& name, const std::string& mask);
// The attribute bits of a file (1 read-only, 2 hidden, 16 folder, 32 archive).
uint32_t File_GetAttributes(const std::string& path);
// The folder and its missing parents; true when it exists afterwards.
bool Directory_Create(const std::string& path);
// The folder and everything in it; symbolic links inside are removed, never
// followed. An empty path deletes nothing.
bool Directory_DeleteTree(const std::string& path);
