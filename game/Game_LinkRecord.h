// How the game introduces itself to the runtime: the link record with its
// embedded data file, slot counts, name lists, routine table and the address
// of the stack-trace head.
#pragma once

#include "Code/Code_Compiled.h"

// Fills the record the runtime made; called once per load, before any
// routine of the game runs.
CompiledCodeLinkRecord* CompiledCodeLinkRecord_Fill(CompiledCodeLinkRecord* record);
