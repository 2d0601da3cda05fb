/*
 * Supplies an empty start-up step, so calling it changes nothing.
 */
#include "Code/Code_Entry.h"

void VM_Init() {}
