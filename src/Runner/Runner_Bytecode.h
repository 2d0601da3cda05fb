// The game's bytecode as the data file brings it: code entries, strings,
// and the check that refuses damaged code before anything runs.
#pragma once

#include <cstdint>

// "CODE" in the pre-scan: notes the chunk, its count and its entry list.
// False when damaged.
bool Runner_PreScanCode(const uint8_t* payload, uint32_t length);
// After the pre-scan has met every chunk (the header, which fixes the entry
// layout, may come after the code): when the game runs bytecode (a program
// without compiled routines), reads every entry of the noted chunk with its
// line table and source text from the debug side file. False when damaged.
bool Runner_ReadCodeEntries();
// The string table for string constants in bytecode, from the list of
// `count` entry offsets at file offset `list`; false when an entry is damaged.
bool Runner_PreScanStrings(uint32_t count, uint32_t list);
// After every chunk is read (names resolved, scripts known): checks every
// code entry; false (file marked damaged, with the reason) when one is damaged.
bool Runner_CheckBytecode();
// The name the debug side file gives the creation code of room instance
// entry `entry` (counted across the rooms, in order); null without one.
const char* Runner_InstanceCodeName(int32_t entry);
