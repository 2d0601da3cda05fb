// Helpers for the value tests: values that release themselves, their text,
// and a scope in which raised errors are caught instead of ending the process.
#pragma once

#include "Base/Error.h"
#include "Code/RValue.h"

#include <cstdint>
#include <initializer_list>
#include <string>

struct Value {
    RValue v;
    Value() { ValueMakeUndefined(v); }
    Value(const Value& other) { ValueCopy(v, other.v); }
    Value& operator=(const Value& other)
    {
        ValueAssign(v, other.v);
        return *this;
    }
    ~Value() { ValueFree(v); }
    RValue* operator->() { return &v; }
    operator RValue&() { return v; }
};

inline Value Real(double d) { Value x; ValueMakeReal(x.v, d); return x; }
inline Value Bool(bool b) { Value x; ValueMakeBool(x.v, b); return x; }
inline Value Int32(int32_t i) { Value x; ValueMakeInt32(x.v, i); return x; }
inline Value Int64(int64_t i) { Value x; ValueMakeInt64(x.v, i); return x; }
inline Value Undefined() { return Value(); }
inline Value Unset() { Value x; x.v.kind = VALUE_UNSET; return x; }
inline Value Pointer(uintptr_t p) { Value x; ValueMakePointer(x.v, reinterpret_cast<void*>(p)); return x; }
inline Value NullObject() { Value x; ValueMakeObjectPointer(x.v, nullptr); return x; }
inline Value Str(const char* text) { Value x; ValueMakeString(x.v, text); return x; }
// One row holding the given reals.
inline Value Row(std::initializer_list<double> items)
{
    Value x;
    int32_t c = 0;
    for (double d : items) {
        Value e = Real(d);
        ArraySetElement(x.v, e.v, c++);
    }
    return x;
}

inline std::string Text(RValue& v)
{
    ValueTextBuffer t;
    ValueTextBuffer_Init(t, 16);
    ValueToText(v, t);
    std::string s(t.text);
    ValueTextBuffer_Free(t);
    return s;
}

// Errors raised inside the scope are kept as pending text.
struct CatchErrors {
    CatchErrors()
    {
        g_error.caught = true;
        g_error.pending = false;
        g_error.pendingText[0] = '\0';
    }
    ~CatchErrors() { g_error.caught = false; }
    // The raised text ("" when none) and clear it.
    std::string Take()
    {
        std::string s = g_error.pending ? g_error.pendingText : "";
        g_error.pending = false;
        g_error.pendingText[0] = '\0';
        return s;
    }
};
