// Calling registered built-ins by name through CallBuiltin, as compiled code
// calls them, and reading their results.
#pragma once

#include "Code/Code_Compiled.h"
#include "Code/Code_Function.h"
#include "Code/ValueTest.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

// Calls a registered built-in by name; the result is released by its owner.
inline Value CallNamedWith(const char* name, std::vector<Value> values, CInstance* self = nullptr)
{
    int id = -1;
    EXPECT_TRUE(Builtin_Find(name, &id)) << name;
    std::vector<RValue*> pointers;
    for (Value& v : values) pointers.push_back(&v.v);
    Value result;
    CallBuiltin(self, self, &result.v, static_cast<int>(pointers.size()), id, pointers.data());
    return result;
}

inline Value CallNamed(const char* name, std::initializer_list<Value> arguments, CInstance* self = nullptr)
{
    return CallNamedWith(name, std::vector<Value>(arguments), self);
}

inline double Number(const Value& v)
{
    return ValueKind(v.v) == VALUE_REAL ? v.v.val : -12345.0;
}

// Row 0 of an array result.
inline std::vector<double> Reals(const Value& v)
{
    std::vector<double> out;
    if (ValueKind(v.v) != VALUE_ARRAY || v.v.pArray == nullptr || v.v.pArray->rowCount < 1) return out;
    const ArrayRow& row = v.v.pArray->rows[0];
    for (int32_t i = 0; i < row.length; ++i) out.push_back(row.elements[i].val);
    return out;
}
