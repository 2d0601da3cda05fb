// Operands of the value-computing instructions: a stack slot read by the
// type the instruction word names; a variable is reduced to the basic type
// its kind stands for (the reduction differs a little between arithmetic,
// comparison and conversion).
#pragma once

#include "Code/RValue.h"
#include "Code/VM_Buffer.h"
#include "Code/VM_Stack.h"

#include <cstdint>

class KWObjectBase;
struct VMState;

enum VMBasic : int {
    BASIC_NONE = -1,
    BASIC_DOUBLE = VM_DOUBLE,
    BASIC_FLOAT = VM_FLOAT,
    BASIC_INT32 = VM_INT32,
    BASIC_INT64 = VM_INT64,
    BASIC_BOOL = VM_BOOL,
    BASIC_STRING = VM_STRING,
    BASIC_UNDEFINED = 100, // comparison: two undefined values are equal
    BASIC_OTHER = 101,     // conversion: converted through the argument getters
};

// A real divisor nearer zero than this has no remainder: the handler's
// "Divide by zero" error, which the fast paths leave to it.
inline constexpr double VM_REMAINDER_ZERO = 1e-10;

// Why a variable operand cannot be used.
enum class VMOperandProblem : uint8_t { None, Array, Pointer, Undefined, Unset, Malformed };

enum class VMReduction : uint8_t { Arithmetic, Comparison, Conversion };

struct VMOperand {
    int type = BASIC_NONE;
    double d = 0;  // double, float, bool (1 or 0)
    int64_t l = 0; // int32 and int64
    const StringRecord* s = nullptr;
    uint32_t handle = 0; // a native string's stack handle
    bool fromValue = false;
    VMOperandProblem problem = VMOperandProblem::None;
    RValue value{}; // the variable read; released with the operand
};

VMOperand VM_ReadOperand(int slotType, const uint8_t* at, VMReduction reduction);
// Releases what the operand holds: the variable, or a native string's record.
void VM_ReleaseOperand(VMOperand& operand);
// "DoAdd" ... for the operator handlers.
const char* VM_HandlerName(int handler);
// The handler's "Execution Error": an operand pair it does not support.
void VM_ReportUnsupported(VMState* state, int handler);
// Reports an operand's problem in the words of the handler (side 1 is the
// right operand, on top; 2 the left).
void VM_ReportOperand(VMState* state, int handler, int side, VMOperandProblem problem);
// A variable holding a real, a native double or int32, as a double; false
// for anything else.
inline bool VM_ReadRealFast(int slotType, const uint8_t* at, double& out)
{
    switch (slotType) {
    case VM_VARIABLE:
        if ((VMSlot::Get<uint32_t>(at + 12) & VALUE_KIND_MASK) != VALUE_REAL) return false;
        out = VMSlot::Get<double>(at);
        return true;
    case VM_DOUBLE: out = VMSlot::Get<double>(at); return true;
    case VM_INT32: out = VMSlot::Get<int32_t>(at); return true;
    default: return false;
    }
}

// The sign of a difference, zero within the epsilon `e` (by default the
// math epsilon). Both tests are taken as values, not branched on: which way
// a loop's test goes is the branch after it, and a second one here would
// follow the same data.
inline int VM_EpsilonSign(double d, double e = MathEpsilon)
{
    return static_cast<int>(d > e) - static_cast<int>(d < -e);
}

// Comparison kinds 1..6: less, less-or-equal, equal, not-equal,
// greater-or-equal, greater.
inline bool VM_ComparesTrue(int kind, int sign)
{
    switch (kind) {
    case 1: return sign < 0;
    case 2: return sign <= 0;
    case 3: return sign == 0;
    case 4: return sign != 0;
    case 5: return sign >= 0;
    case 6: return sign > 0;
    default: return false;
    }
}

inline const char* VM_OperandText(const VMOperand& o)
{
    return o.s != nullptr && o.s->text != nullptr ? o.s->text : "";
}
inline bool VM_IsInteger(int type) { return type == BASIC_INT32 || type == BASIC_INT64; }
inline bool VM_IsNumber(int type) { return type == BASIC_DOUBLE || VM_IsInteger(type); }
inline double VM_OperandReal(const VMOperand& o) { return VM_IsInteger(o.type) ? static_cast<double>(o.l) : o.d; }
inline int64_t VM_OperandInt64(const VMOperand& o) { return VM_IsInteger(o.type) ? o.l : RealToInt64(o.d); }

// A string value that takes over a record (no reference added).
inline RValue VM_StringValue(StringRecord* record)
{
    RValue v;
    v.v64 = 0;
    v.pString = record;
    v.flags = 0;
    v.kind = VALUE_STRING;
    return v;
}
