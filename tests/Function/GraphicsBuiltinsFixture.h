// The graphics and camera built-ins registered into an empty routine table
// and called by name through CallBuiltin, as compiled code calls them, on the
// offscreen test window.
#pragma once

#include "Code/Code_Compiled.h"
#include "Code/ValueTest.h"
#include "Function/Function_Camera.h"
#include "Function/Function_Graphics.h"
#include "Graphics_API/DrawingTestWindow.h"

#include <initializer_list>
#include <string>
#include <vector>

// Calls a registered built-in by name; the result is released by its owner.
inline Value CallNamed(const char* name, std::initializer_list<Value> arguments, CInstance* self = nullptr)
{
    int id = -1;
    EXPECT_TRUE(Builtin_Find(name, &id)) << name;
    std::vector<Value> values(arguments);
    std::vector<RValue*> pointers;
    for (Value& v : values) pointers.push_back(&v.v);
    Value result;
    CallBuiltin(self, self, &result.v, static_cast<int>(pointers.size()), id, pointers.data());
    return result;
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

class GraphicsBuiltinsTest : public DrawingTest {
protected:
    // True when the last reported error holds the text.
    static bool Reported(const std::string& text) { return LastError().find(text) != std::string::npos; }

    void SetUp() override
    {
        DrawingTest::SetUp();
        Builtin_FreeAll();
        Camera_RegisterBuiltins();
        Graphics_RegisterBuiltins();
        Graphics_SetViewport(0, 0, 640, 480);
        Graphics_SetViewArea(0, 0, 640, 480, 0);
        Graphics_MarkViewDirty();
    }

    void TearDown() override
    {
        GraphicsFlush();
        Builtin_FreeAll();
        DrawingTest::TearDown();
    }
};
