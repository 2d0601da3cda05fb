// The program entry: prepares the process once, then runs passes of the
// runner (find the data, parse the options, start up, play, shut down) for
// as long as a game change or a return to the launching game asks for one.
#pragma once

#include "Code/Code_Compiled.h"

#include <string>
#include <vector>

// "--help" or "-h" anywhere among the arguments prints the options, and
// "--version" the program's name and version; true when either was printed
// (the program then ends without running). `embeddedGame` is set for the
// program whose game data is built in.
bool Runner_PrintInformation(const char* programName, const std::vector<std::string>& arguments,
                             bool embeddedGame);
// `arguments` are the command-line tokens after the program name; `game`
// fills the link record of a game linked into the program (null: none).
int Runner_Main(const std::vector<std::string>& arguments, LinkRecordFill game = nullptr);
// After a pass: sets up the next pass's arguments when a game change is
// pending or the pass was given a game to return to.
void Runner_GameChange();
// Moves files of `folder` whose names hold '@' into the sub-folders those
// names describe (a@b@c.txt becomes a/b/c.txt). Only plain, writable,
// non-hidden files are moved; a name with an empty, "." or ".." component
// or a backslash is left alone, and nothing leaves `folder`.
void Runner_UnpackFlatFiles(const std::string& folder);
