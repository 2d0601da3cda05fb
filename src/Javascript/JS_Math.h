// The Math object of the object runtime: its constants and functions, with
// round to the nearest 32-bit integer (ties to even) and pow's edge cases.
#pragma once

// Builds the Math object on the global object.
void JS_SetupMath();
