// The conversion instruction: the first type names the source slot, the
// second the target; the source is popped and the target pushed. A variable
// source is reduced to the basic type its kind stands for (undefined and
// null read as false).
#include "Code/Code_TextNumber.h"
#include "Code/VM_Exec.h"
#include "Code/VM_Handlers.h"
#include "Code/VM_ObjectOperators.h"
#include "Code/VM_Operand.h"

#include <charconv>
#include <cinttypes>
#include <cmath>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using VMSlot::Get;
using VMSlot::Push;
using VMSlot::PushReal;

namespace {

// C atoi and the 32-bit atol: decimal, saturating at the 32-bit range.
int32_t TextToInt32(const char* text)
{
    const long long value = std::strtoll(text, nullptr, 10);
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}

double ToReal(const VMOperand& o)
{
    return o.type == BASIC_STRING ? Text_ToReal(VM_OperandText(o)) : VM_OperandReal(o);
}

int64_t ToInt64(const VMOperand& o)
{
    switch (o.type) {
    case BASIC_STRING: return TextToInt32(VM_OperandText(o));
    case BASIC_INT32:
    case BASIC_INT64: return o.l;
    default: return RealToInt64(o.d);
    }
}

int32_t ToInt32(const VMOperand& o)
{
    if (o.type == BASIC_DOUBLE || o.type == BASIC_FLOAT) return RealToInt32(o.d);
    return static_cast<int32_t>(ToInt64(o)); // an int64 keeps its low 32 bits
}

bool ToBool(const VMOperand& o)
{
    switch (o.type) {
    case BASIC_STRING: return std::strcmp(VM_OperandText(o), "true") == 0;
    case BASIC_INT32:
    case BASIC_INT64: return o.l > 0;
    case BASIC_BOOL: return o.d != 0;
    default: return o.d > 0.5;
    }
}

// "%g" of a real. A whole number below a million prints its digits, which
// is what "%g" gives it; that common case skips the formatter.
void RealText(double d, char* text, size_t size)
{
    if (d == std::trunc(d) && std::fabs(d) < 1e6 && !(d == 0 && std::signbit(d))) {
        const auto end = std::to_chars(text, text + size - 1, static_cast<int32_t>(d)).ptr;
        *end = '\0';
        return;
    }
    std::snprintf(text, size, "%g", d);
}

StringRecord* ToText(const VMOperand& o)
{
    char text[64];
    switch (o.type) {
    case BASIC_STRING: return StringRecordFromText(VM_OperandText(o));
    case BASIC_INT32: std::snprintf(text, sizeof text, "%d", static_cast<int32_t>(o.l)); break;
    case BASIC_INT64: std::snprintf(text, sizeof text, "%" PRId64, o.l); break;
    case BASIC_BOOL: std::snprintf(text, sizeof text, "%s", o.d != 0 ? "true" : "false"); break;
    default: RealText(o.d, text, sizeof text); break;
    }
    return StringRecordFromText(text);
}

// A value of the source: reals for the real types, int64, bool, and strings
// keeping their record.
RValue ToValue(VMOperand& o)
{
    RValue v;
    switch (o.type) {
    case BASIC_INT64: ValueMakeInt64(v, o.l); break;
    case BASIC_BOOL: ValueMakeBool(v, o.d != 0); break;
    case BASIC_STRING:
        if (o.fromValue) {
            v = o.value;
            ValueMakeUndefined(o.value);
        } else {
            v = VM_StringValue(VM_StringTake(o.handle));
            o.type = BASIC_NONE;
        }
        break;
    default: ValueMakeReal(v, VM_OperandReal(o)); break;
    }
    return v;
}

} // namespace

VM_HANDLER(DoConvIntToReal)
{
    (void)word;
    (void)operand;
    (void)state;
    return PushReal(top + 4, Get<int32_t>(top));
}

VM_HANDLER(DoConv)
{
    (void)operand;
    if (VM_Variant(word) != 0) return VM_ObjectOperator(VM_OP_CONV, word, top, state);
    const int from = VM_FirstType(word), to = VM_SecondType(word);
    // The common index conversion: a real variable to int32.
    if (from == VM_VARIABLE && to == VM_INT32 && (Get<uint32_t>(top + 12) & VALUE_KIND_MASK) == VALUE_REAL)
        return Push(top + 16, RealToInt32(Get<double>(top)));
    // A native double (a typed operation's result) made a real value.
    if (from == VM_DOUBLE && to == VM_VARIABLE) return PushReal(top + 8, Get<double>(top));
    // Nothing to convert: the slot stays as it is.
    if (from == to && (from == VM_VARIABLE || from == VM_STRING)) return top;
    VMOperand o = VM_ReadOperand(from, top, VMReduction::Conversion);
    top += VM_SlotSize(from);
    if (o.problem != VMOperandProblem::None) {
        // Every problem ends the run, so the value is not converted further.
        if (o.problem == VMOperandProblem::Unset) VM_RaiseReferenceError(state, "DoConv :1: Could not find variable");
        else VM_ReportOperand(state, VM_OP_CONV, 1, o.problem);
        VM_ReleaseOperand(o);
        return top;
    }
    switch (to) {
    case VM_DOUBLE: top = Push(top, ToReal(o)); break;
    case VM_FLOAT: top = Push(top, static_cast<float>(ToReal(o))); break;
    case VM_INT32: top = Push(top, ToInt32(o)); break;
    case VM_INT64: top = Push(top, ToInt64(o)); break;
    case VM_BOOL: top = Push(top, static_cast<int32_t>(ToBool(o))); break;
    case VM_VARIABLE: top = Push(top, ToValue(o)); break;
    case VM_STRING: top = Push(top, VM_StringHandle(ToText(o))); break;
    default: VMError(state, "DoConv :: Execution Error"); break;
    }
    VM_ReleaseOperand(o);
    return top;
}
