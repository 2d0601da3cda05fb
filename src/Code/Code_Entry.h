// Entry point of the bytecode interpreter that the start-up calls. The body
// is empty until the interpreter fills it.
#pragma once

// The interpreter's tables, before the first room.
inline void VM_Init() {}
