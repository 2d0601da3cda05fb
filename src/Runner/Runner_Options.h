// Reading the runner's options: the command line, "options.ini" and the
// options chunk "OPTN" of the game data file.
#pragma once

#include "Option/Option_RunnerOptions.h"

#include <cstdint>
#include <string>
#include <vector>

class IniFile;

constexpr size_t RUNNER_MAX_TOKEN_LENGTH = 4095;

// Reads one token of a command-line text from `position` (blanks and control
// characters separate; '"' toggles quoting and is dropped; at most
// RUNNER_MAX_TOKEN_LENGTH bytes are kept). Returns where the scan stopped.
size_t Runner_NextToken(const std::string& commandLine, size_t position, std::string& token);
// Splits a command-line text into at most RUNNER_MAX_TOKENS tokens.
std::vector<std::string> Runner_SplitCommandLine(const std::string& commandLine);

// Resets the command-line switches and applies every token. `gameDataPath`
// is the data path known so far; "-game" replaces it. Arguments that are no
// runner option, and arguments too long to be read, are noted for
// Runner_ReportCommandLine.
void Runner_ParseCommandLine(const std::vector<std::string>& tokens, std::string& gameDataPath);
// Prints the notes of the last parse on the runner's console, one line each.
void Runner_ReportCommandLine();

// Applies "options.ini" (sections "Windows" and "DEFAULT").
void Options_ReadIni(const IniFile& ini);
// Every options-chunk value to its default (before the chunks are read).
void Options_SetDefaults();
// Reads the options chunk; false for a new-layout chunk whose version is not 2.
bool Options_Load(uint8_t* payload, uint32_t length, uint8_t* block);

// The text "--help" prints: what the program plays (a game built into it,
// or a data file) and every option the runner knows.
std::string Runner_HelpText(const char* programName, bool embeddedGame);
