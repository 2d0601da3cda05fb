// Array built-ins: lengths, and element reads and writes with the pre and
// post forms of compiled element assignments. The setters write into the
// array record the argument shares with the caller's variable.
#include "Base/Error.h"
#include "Code/Code_Function.h"
#include "Function/Function_MathGroup.h"

namespace {

bool HoldsRecord(const RValue& v) { return ValueKind(v) == VALUE_ARRAY && v.pArray != nullptr; }

// row * 32000 + column; false when that lies outside the 32-bit index space.
bool ElementIndex(int32_t row, int32_t column, int32_t* index)
{
    const int64_t i = static_cast<int64_t>(row) * ARRAY_ROW_STRIDE + column;
    if (i < INT32_MIN + 1 || i > INT32_MAX) return false;
    *index = static_cast<int32_t>(i);
    return true;
}

void RaiseOutOfRange(int32_t row, int32_t column, const RValue& array)
{
    const ArrayRecord* record = array.pArray;
    const int32_t rows = record ? record->rowCount : 0;
    const int32_t length = record && row >= 0 && row < rows ? record->rows[row].length : -1;
    Error_Raise("array_get :: Index [%d,%d] out of range [%d,%d]", row, column, rows, length);
}

// A copy of the element into the result; a missing element raises.
void GetElement(RValue& result, RValue& array, int32_t row, int32_t column)
{
    int32_t index;
    if (!ElementIndex(row, column, &index)) {
        RaiseOutOfRange(row, column, array);
        return;
    }
    if (!ArrayGetElement(result, array, index)) {
        ArrayIndexError.indexFlag = 0;
        RaiseOutOfRange(ArrayIndexError.row, ArrayIndexError.column, array);
    }
}

enum class SetForm { Plain, Pre, Post };

// The checked setters: the value goes into the element; Pre answers the
// stored value, Post the element's value before the store.
void SetElement(RValue& result, RValue* args, int argc, bool twoD, SetForm form)
{
    const int wanted = twoD ? 4 : 3;
    const char* name = twoD ? "array_set_2d" : "array_set";
    if (ValueKind(args[0]) != VALUE_ARRAY) {
        Error_Raise("%s :: argument 0 is not an array", name);
        return;
    }
    if (argc != wanted || args[0].pArray == nullptr) {
        Error_Raise("%s :: takes %d arguments", name, wanted);
        return;
    }
    const int32_t row = twoD ? GetArgInt32(args, 1) : 0;
    const int32_t column = GetArgInt32(args, twoD ? 2 : 1);
    int32_t index = column;
    if (twoD && !ElementIndex(row, column, &index)) {
        Error_Raise("%s :: index [%d,%d] out of range", name, row, column);
        return;
    }
    RValue& value = args[wanted - 1];
    if (form == SetForm::Post) ArrayGetElement(result, args[0], index);
    ArraySetValue(args[0], value, index);
    if (form == SetForm::Pre) ValueAssign(result, value);
}

} // namespace

BUILTIN_ROUTINE(F_ArrayLength1D)
{
    const RValue& a = args[0];
    ValueMakeReal(result, HoldsRecord(a) && a.pArray->rowCount > 0 ? a.pArray->rows[0].length : 0);
}

BUILTIN_ROUTINE(F_ArrayLength2D)
{
    const RValue& a = args[0];
    const int32_t row = GetArgInt32(args, 1);
    const bool exists = HoldsRecord(a) && row >= 0 && row < a.pArray->rowCount;
    ValueMakeReal(result, exists ? a.pArray->rows[row].length : 0);
}

BUILTIN_ROUTINE(F_ArrayHeight2D)
{
    ValueMakeReal(result, argc == 1 && HoldsRecord(args[0]) ? args[0].pArray->rowCount : 0);
}

BUILTIN_ROUTINE(F_ArrayGet)
{
    if (!HoldsRecord(args[0])) {
        ValueSetUndefined(result);
        return;
    }
    const int32_t index = GetArgInt32(args, 1);
    GetElement(result, args[0], ArrayIndexRow(index), ArrayIndexColumn(index));
}

BUILTIN_ROUTINE(F_ArrayGet2D)
{
    if (argc != 3 || !HoldsRecord(args[0])) return;
    GetElement(result, args[0], GetArgInt32(args, 1), GetArgInt32(args, 2));
}

BUILTIN_ROUTINE(F_ArraySet) { SetElement(result, args, argc, false, SetForm::Plain); }
BUILTIN_ROUTINE(F_ArraySetPre) { SetElement(result, args, argc, false, SetForm::Pre); }
BUILTIN_ROUTINE(F_ArraySet2D) { SetElement(result, args, argc, true, SetForm::Plain); }
BUILTIN_ROUTINE(F_ArraySet2DPre) { SetElement(result, args, argc, true, SetForm::Pre); }
BUILTIN_ROUTINE(F_ArraySet2DPost) { SetElement(result, args, argc, true, SetForm::Post); }

// The post form makes no checks of its own: a non-array first argument
// raises through the element read and nothing is stored.
BUILTIN_ROUTINE(F_ArraySetPost)
{
    const int32_t index = GetArgInt32(args, 1);
    ArrayGetElement(result, args[0], index);
    if (HoldsRecord(args[0])) ArraySetValue(args[0], args[2], index);
}
