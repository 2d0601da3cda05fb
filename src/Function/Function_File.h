// The file built-ins: binary and text files over buffer-backed handles, the
// single legacy file, and the registration of the file, file-system, ini and
// data (JSON, zip, CSV) families.
#pragma once

#include "Code/Code_Function.h"

// Empties the slot tables and registers the file family's routines.
void FileFunctions_Register();
// End of the game: every file still open is closed, written back when it
// writes (binary, text and the legacy file alike), so nothing a game wrote
// is lost when it ends with files open.
void Files_Shutdown();

// The other families, registered by FileFunctions_Register in its order.
void FileSystem_RegisterBuiltins();
void Ini_RegisterBuiltins();
void DataFiles_RegisterBuiltins();
void Http_RegisterBuiltins();
// The open INI file is written back when modified and released.
void Ini_Shutdown();
