// The buffer_* built-in routines that scripts call with buffer indexes.
#pragma once

// Registers the 35 buffer built-ins.
void Buffer_RegisterBuiltins();
