// The binary form of a value in a buffer (game saves, variable lists, globals):
// the kind word, then a double, a text, or an array's rows of values.
#include "Code/RValue.h"

#include "Platform/Console.h"
#include "Code/Code_SerialStream.h"

bool SerialCountFits(const ISerialStream* stream, int32_t count, int64_t each)
{
    const int64_t left = stream->UnreadBytes();
    return count >= 0 && count <= (left > 0 ? left : 0) / each;
}

namespace {

int32_t g_droppedObjectValues = 0;

bool Deserialise(RValue& v, ISerialStream* stream, int depth);

bool ReadArray(RValue& v, ISerialStream* stream, int depth)
{
    ArrayRecord* record = ArrayCreate(&v);
    v.pArray = record;
    int32_t rowCount;
    // Every row holds at least its 4-byte element count.
    if (!stream->ReadInt32(&rowCount) || !SerialCountFits(stream, rowCount, 4)) return false;
    if (rowCount > 0) ArraySetRowCount(record, rowCount);
    for (int32_t r = 0; r < rowCount; ++r) {
        int32_t length;
        // Every element holds at least its 4-byte kind word.
        if (!stream->ReadInt32(&length) || !SerialCountFits(stream, length, 4)) return false;
        if (length == 0) continue;
        ArrayRow& row = ArrayRowAllocate(record, r, length);
        for (int32_t c = 0; c < length; ++c)
            if (!Deserialise(row.elements[c], stream, depth + 1)) return false;
    }
    return true;
}

bool Deserialise(RValue& v, ISerialStream* stream, int depth)
{
    ValueFree(v);
    int32_t kindWord;
    if (!stream->ReadInt32(&kindWord)) return false;
    const uint32_t kind = static_cast<uint32_t>(kindWord);
    switch (kind) {
    case VALUE_REAL: {
        double number;
        const bool ok = stream->ReadReal(&number);
        ValueMakeReal(v, number);
        return ok;
    }
    case VALUE_STRING: {
        char* text = stream->ReadString();
        if (text == nullptr) return false;
        v.kind = VALUE_STRING;
        v.pString = StringRecordTake(text);
        return true;
    }
    case VALUE_ARRAY:
        v.kind = VALUE_ARRAY;
        if (depth > VALUE_SERIAL_MAX_DEPTH) return false;
        return ReadArray(v, stream, depth);
    default:
        // An object value was saved as its kind alone: nothing stands behind
        // it, so it reads as undefined.
        if ((kind & VALUE_KIND_MASK) == VALUE_OBJECT || (kind & VALUE_KIND_MASK) == VALUE_ACCESSOR) {
            ++g_droppedObjectValues;
            return true;
        }
        v.kind = kind;
        return true;
    }
}

void Serialise(const RValue& v, ISerialStream* stream, int depth)
{
    stream->WriteInt32(static_cast<int32_t>(v.kind));
    switch (v.kind) {
    case VALUE_REAL: stream->WriteReal(v.val); break;
    case VALUE_STRING: stream->WriteString(ValueStringText(v)); break;
    case VALUE_ARRAY: {
        // Arrays nested deeper than the limit (only an array that holds
        // itself gets there) are written empty.
        const ArrayRecord* record = depth < VALUE_SERIAL_MAX_DEPTH ? v.pArray : nullptr;
        stream->WriteInt32(record ? record->rowCount : 0);
        for (int32_t r = 0; record && r < record->rowCount; ++r) {
            const ArrayRow& row = record->rows[r];
            stream->WriteInt32(row.length);
            for (int32_t c = 0; c < row.length; ++c) Serialise(row.elements[c], stream, depth + 1);
        }
        break;
    }
    default: break;
    }
}

} // namespace

void ValueSerialise(const RValue& v, ISerialStream* stream) { Serialise(v, stream, 0); }

int32_t ValueDeserialise_TakeDroppedObjects()
{
    const int32_t dropped = g_droppedObjectValues;
    g_droppedObjectValues = 0;
    return dropped;
}

bool ValueDeserialise(RValue& v, ISerialStream* stream)
{
    if (Deserialise(v, stream, 0)) return true;
    ValueFree(v);
    g_runnerConsole->Output("ValueDeserialise :: damaged value data at position %d\n", stream->ReadOffset());
    return false;
}
