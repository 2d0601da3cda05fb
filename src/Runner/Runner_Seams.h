// What the runner's start-up and data-file readers need from modules that are
// not all in place yet. Each call goes through one of these small functions,
// so the day a module lands only its function here changes.
#pragma once

#include <cstdint>
#include <string>

// Reports an error through the error reporter (fatal: the game is to end).
void Runner_ReportError(const char* text, bool fatal);
// The error reporter's show-errors switch ("-noerrors", options defaults).
void Runner_SetShowErrors(bool show);
// The routine id of a built-in or script name, or -1.
int32_t Runner_FindBuiltin(const char* name);
// Enters a variable name with its instance kind and id (variable chunk of
// bytecode version 15 and above); answers the id, negative on failure.
int32_t Runner_SetVariableName(const char* name, int32_t kind, int32_t id);
// The id of a variable name (built-in variables first), or -1.
int32_t Runner_VariableIdOfName(const char* name);
// Reads the code-local name tables that follow the function records.
void Runner_LoadLocalNames(uint8_t* tables, uint32_t length);
// A texture slot made from a page's PNG image; the slot index, or -1.
int32_t Runner_CreateTexturePage(const uint8_t* png, uint32_t length, bool option);
// A message: on the runner's log, and in a box on a display (standard error instead
// in a headless run).
void Runner_ShowMessage(const std::string& text);
// The activity trace (what the runner is doing, for the allocation log).
void Runner_TracePush(const char* name);
void Runner_TracePop();
// Sizes the variable-name tables (global, instance and local counts).
void Runner_SizeVariableTables(int32_t globals, int32_t instances, int32_t locals);
// Makes the global object when there is none yet: one unset slot for each
// global or instance variable, whichever are more; the link record's counts
// replace the data file's when above 0.
void Runner_MakeGlobalObject(int32_t globals, int32_t instances);
// Releases the global object and the pooled script-object shells.
void Runner_FreeGlobalObject();
// After the chunks: the link record's variable and built-in names get their ids.
void Runner_ResolveLinkNames();
// The data block the compiled game carries in the program (read-only), if any.
bool Runner_EmbeddedData(const uint8_t*& data, uint32_t& size);
// Seeds the C runtime's random generator (game start, restart).
void Runner_SeedRandom(uint32_t seed);
// Copies of the two consoles into files ("-output", "-debugoutput").
void Runner_SetConsoleFiles(const std::string& output, const std::string& debugOutput);
// Clears the error reporter's fatal-error flag (return from a changed game).
void Runner_ClearFatalError();
// The options chunk's show-cursor and Alt+Enter options and window colour.
void Runner_SetWindowOptions(bool showCursor, bool altEnter, uint32_t colour);
