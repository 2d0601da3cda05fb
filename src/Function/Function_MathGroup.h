// The string and array built-ins that InitMathFunctions registers beside the
// mathematics ones (Function_String.cpp, Function_Array.cpp).
#pragma once

#include "Code/Code_Function.h"

// Arrays.
BUILTIN_ROUTINE(F_ArrayLength1D);
// The macro supplies the same signature for each built-in, so a body works with the names result,
// self, other, argc and args. The definitions must use the macro too, or the names registered in
// the tables will not link.
BUILTIN_ROUTINE(F_ArrayLength2D);
BUILTIN_ROUTINE(F_ArrayHeight2D);
BUILTIN_ROUTINE(F_ArrayGet);
BUILTIN_ROUTINE(F_ArraySet);
// The routine reads its operands from args and hands its answer back through result, so its
// declaration shows neither argument count nor types; those belong to the definition and its table
// entry.
BUILTIN_ROUTINE(F_ArraySetPre);
BUILTIN_ROUTINE(F_ArraySetPost);
BUILTIN_ROUTINE(F_ArrayGet2D);
BUILTIN_ROUTINE(F_ArraySet2D);
BUILTIN_ROUTINE(F_ArraySet2DPre);
BUILTIN_ROUTINE(F_ArraySet2DPost);

// Strings.
BUILTIN_ROUTINE(F_String);
BUILTIN_ROUTINE(F_StringFormat);
BUILTIN_ROUTINE(F_Chr);
BUILTIN_ROUTINE(F_AnsiChar);
BUILTIN_ROUTINE(F_Ord);
BUILTIN_ROUTINE(F_StringLength);
BUILTIN_ROUTINE(F_StringPos);
BUILTIN_ROUTINE(F_StringCopy);
BUILTIN_ROUTINE(F_StringCharAt);
BUILTIN_ROUTINE(F_StringOrdAt);
BUILTIN_ROUTINE(F_StringByteLength);
BUILTIN_ROUTINE(F_StringByteAt);
BUILTIN_ROUTINE(F_StringSetByteAt);
BUILTIN_ROUTINE(F_StringDelete);
BUILTIN_ROUTINE(F_StringInsert);
BUILTIN_ROUTINE(F_StringLower);
BUILTIN_ROUTINE(F_StringUpper);
BUILTIN_ROUTINE(F_StringRepeat);
BUILTIN_ROUTINE(F_StringLetters);
BUILTIN_ROUTINE(F_StringDigits);
BUILTIN_ROUTINE(F_StringLettersDigits);
BUILTIN_ROUTINE(F_StringReplace);
BUILTIN_ROUTINE(F_StringReplaceAll);
BUILTIN_ROUTINE(F_StringCount);
