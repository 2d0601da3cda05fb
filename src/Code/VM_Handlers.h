// The instruction handlers of the bytecode machine, for its handler table.
#pragma once

#include "Code/VM_Buffer.h"

#define VM_HANDLER(name) uint8_t* name(uint32_t word, uint8_t* top, const uint8_t* operand, VMState* state)

// Variables and the stack.
VM_HANDLER(DoPush);
VM_HANDLER(DoPushLocal);
VM_HANDLER(DoPushGlobal);
VM_HANDLER(DoPushBuiltin);
VM_HANDLER(DoPushImmediate);
VM_HANDLER(DoPop);
VM_HANDLER(DoPopLocalFast);
VM_HANDLER(DoDup);
VM_HANDLER(DoPopNull);

// Operators.
VM_HANDLER(DoConv);
VM_HANDLER(DoConvIntToReal);
VM_HANDLER(DoMul);
VM_HANDLER(DoDiv);
VM_HANDLER(DoRem);
VM_HANDLER(DoMod);
VM_HANDLER(DoAdd);
VM_HANDLER(DoSub);
VM_HANDLER(DoAnd);
VM_HANDLER(DoOr);
VM_HANDLER(DoXor);
VM_HANDLER(DoNeg);
VM_HANDLER(DoNot);
VM_HANDLER(DoShl);
VM_HANDLER(DoShr);
VM_HANDLER(DoSet);

// Branches, calls, returns and with-blocks.
VM_HANDLER(DoBranch);
VM_HANDLER(DoBranchTrue);
VM_HANDLER(DoBranchFalse);
VM_HANDLER(DoCall);
VM_HANDLER(DoCallBuiltinFast);
VM_HANDLER(DoCallScriptFast);
VM_HANDLER(DoPushEnv);
VM_HANDLER(DoPopEnv);
VM_HANDLER(DoRet);
VM_HANDLER(DoExit);

// x mod y of two reals, as fmod gives it (the sign of x, -0 included); two
// whole numbers below 2^32 take an integer remainder instead.
double VM_RealMod(double x, double y);

// Calls built-in routine `id` with the `count` arguments on top; the result
// takes their place.
uint8_t* VM_CallBuiltin(int32_t id, int32_t count, uint8_t* top, VMState* state);
