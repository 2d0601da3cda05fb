/*
 * Defines the shared table zeroed, so every entry starts out null.
 */
#include "Code/Code_BuiltinServices.h"

BuiltinServices g_builtinServices = {};
