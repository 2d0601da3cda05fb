// The binary form of a value in a buffer (game saves, variable lists, globals):
// the kind word, then a double, a text, or an array's rows of values.
#include "Code/RValue.h"

#include "Base/Console.h"
#include "Buffer/Buffer_Class.h"

void SerialWriteInt32(IBuffer* buffer, int32_t n)
{
    RValue v;
    ValueMakeInt32(v, n);
    buffer->Write(BUFFER_S32, &v);
}

bool SerialReadInt32(IBuffer* buffer, int32_t* n)
{
    RValue v;
    ValueMakeUndefined(v);
    const bool ok = buffer->Read(BUFFER_S32, &v) == BUFFER_OK;
    *n = ok ? static_cast<int32_t>(static_cast<int64_t>(v.val)) : 0;
    ValueFree(v);
    return ok;
}

bool SerialCountFits(const IBuffer* buffer, int32_t count, int64_t each)
{
    const int64_t left = static_cast<int64_t>(buffer->m_UsedSize) - buffer->m_Position;
    return count >= 0 && count <= (left > 0 ? left : 0) / each;
}

namespace {

bool Deserialise(RValue& v, IBuffer* buffer, int depth);

bool ReadArray(RValue& v, IBuffer* buffer, int depth)
{
    ArrayRecord* record = ArrayCreate(&v);
    v.pArray = record;
    int32_t rowCount;
    // Every row holds at least its 4-byte element count.
    if (!SerialReadInt32(buffer, &rowCount) || !SerialCountFits(buffer, rowCount, 4)) return false;
    if (rowCount > 0) {
        record->rows = static_cast<ArrayRow*>(ValueAllocCleared(sizeof(ArrayRow) * static_cast<size_t>(rowCount), __LINE__));
        record->rowCount = rowCount;
    }
    for (int32_t r = 0; r < rowCount; ++r) {
        int32_t length;
        // Every element holds at least its 4-byte kind word.
        if (!SerialReadInt32(buffer, &length) || !SerialCountFits(buffer, length, 4)) return false;
        if (length == 0) continue;
        ArrayRow& row = record->rows[r];
        row.elements = static_cast<RValue*>(ValueAllocCleared(sizeof(RValue) * static_cast<size_t>(length), __LINE__));
        row.length = length;
        for (int32_t c = 0; c < length; ++c)
            if (!Deserialise(row.elements[c], buffer, depth + 1)) return false;
    }
    return true;
}

bool Deserialise(RValue& v, IBuffer* buffer, int depth)
{
    ValueFree(v);
    int32_t kindWord;
    if (!SerialReadInt32(buffer, &kindWord)) return false;
    const uint32_t kind = static_cast<uint32_t>(kindWord);
    switch (kind) {
    case VALUE_REAL: {
        RValue number;
        ValueMakeUndefined(number);
        const bool ok = buffer->Read(BUFFER_F64, &number) == BUFFER_OK;
        ValueMakeReal(v, ok ? number.val : 0.0);
        return ok;
    }
    case VALUE_STRING: {
        char* text = buffer->ReadString();
        if (text == nullptr) return false;
        v.kind = VALUE_STRING;
        v.pString = StringRecordTake(text);
        return true;
    }
    case VALUE_ARRAY:
        v.kind = VALUE_ARRAY;
        if (depth > VALUE_SERIAL_MAX_DEPTH) return false;
        return ReadArray(v, buffer, depth);
    default:
        v.kind = kind;
        return true;
    }
}

void Serialise(const RValue& v, IBuffer* buffer, int depth)
{
    SerialWriteInt32(buffer, static_cast<int32_t>(v.kind));
    switch (v.kind) {
    case VALUE_REAL: {
        RValue number;
        ValueMakeReal(number, v.val);
        buffer->Write(BUFFER_F64, &number);
        break;
    }
    case VALUE_STRING: buffer->WriteString(ValueStringText(v)); break;
    case VALUE_ARRAY: {
        // Arrays nested deeper than the limit (only an array that holds
        // itself gets there) are written empty.
        const ArrayRecord* record = depth < VALUE_SERIAL_MAX_DEPTH ? v.pArray : nullptr;
        SerialWriteInt32(buffer, record ? record->rowCount : 0);
        for (int32_t r = 0; record && r < record->rowCount; ++r) {
            const ArrayRow& row = record->rows[r];
            SerialWriteInt32(buffer, row.length);
            for (int32_t c = 0; c < row.length; ++c) Serialise(row.elements[c], buffer, depth + 1);
        }
        break;
    }
    default: break;
    }
}

} // namespace

void ValueSerialise(const RValue& v, IBuffer* buffer) { Serialise(v, buffer, 0); }

bool ValueDeserialise(RValue& v, IBuffer* buffer)
{
    if (Deserialise(v, buffer, 0)) return true;
    ValueFree(v);
    g_runnerConsole->Output("ValueDeserialise :: damaged value data at position %d\n", buffer->m_Position);
    return false;
}
