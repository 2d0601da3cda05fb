// Small text helpers shared across the engine.
#pragma once

#include <cstdint>

// A new memory-manager block holding the low byte of each UTF-16 unit and a
// terminating zero (owned by the caller); null for a null text.
char* Text_NarrowCopy(const uint16_t* text);
