// The game header chunk ("GEN8"; "GEN7" and "GENL" read the same way): read
// once by the pre-scan and again by the chunk dispatcher.
#pragma once

#include "Option/Option_Header.h"

#include <cstdint>

// The pre-scan's reading: names, ids, Steam, window size and switches.
// False (file marked damaged) when a field it reads lies outside the payload.
bool Header_PreScan(uint8_t* payload, uint32_t length);
// The dispatcher's reading: ids, GUID, window, room order and frame rate.
bool Header_Load(uint8_t* payload, uint32_t length, uint8_t* block);
