// A loaded loop-test game with the runner's built-in variables and routines
// registered, and helpers that read and write built-in variables by name as
// the game's code does (through the variable access by id).
#pragma once

#include "Function/Function_Runner.h"
#include "Run/LoopFixture.h"
#include "Run/Run_Activation.h"
#include "Variable/Variable_Global.h"
#include "Code/Code_BuiltinServices.h"

#include <cmath>
#include <string>
#include <vector>

// The static helpers look a name up at every call and take an optional instance, null for
// variables that need none. They use expectations, not assertions, so a test goes on after a
// failed lookup.
class BuiltinFixture : public LoopFixture {
protected:
    void SetUp() override
    {
        LoopFixture::SetUp();
        // Services are emptied first, so a test starts without those another one installed.
        g_builtinServices = BuiltinServices{};
        BuiltinVariables_Init();
        Runner_RegisterBuiltins();
    }

    void TearDown() override
    {
        g_builtinServices = BuiltinServices{};
        // Tests point this at an array on their own stack, which is gone once the test body
        // returns.
        g_argumentBase = nullptr;
        g_argumentCount = 0;
        Activation_Free();
        LoopFixture::TearDown();
    }

    // An unknown name fails the test, but the negative id is still returned.
    static int32_t Id(const char* name)
    {
        const int32_t id = BuiltinVariable_Find(name);
        EXPECT_GE(id, 0) << name << " is registered";
        return id;
    }

    static KWObjectBase* Obj(CInstance* i) { return i; }

    // The real a variable reads (NaN when the read fails or gives no number).
    static double Real(const char* name, CInstance* self = nullptr, int32_t index = ARRAY_INDEX_NONE)
    {
        RValue v;
        ValueMakeUndefined(v);
        const bool ok = Variable_GetByIndex(Obj(self), Id(name), index, &v);
        // NaN equals nothing, itself included, so a failed read also fails an EXPECT_EQ on the
        // result.
        const double d = ok && ValueIsNumber(v) ? ValueToReal(v) : std::nan("");
        ValueFree(v);
        return d;
    }

    static std::string Text(const char* name, CInstance* self = nullptr, int32_t index = ARRAY_INDEX_NONE)
    {
        RValue v;
        ValueMakeUndefined(v);
        Variable_GetByIndex(Obj(self), Id(name), index, &v);
        const char* text = ValueStringText(v);
        std::string out = text != nullptr ? text : "<none>";
        ValueFree(v);
        return out;
    }

    static bool Set(const char* name, double value, CInstance* self = nullptr, int32_t index = ARRAY_INDEX_NONE)
    {
        RValue v;
        ValueMakeReal(v, value);
        return Variable_SetByIndex(Obj(self), Id(name), index, &v);
    }

    // Takes over the value and frees it, so a fresh Str can be passed directly but must not be
    // used afterwards.
    static bool SetValue(const char* name, RValue value, CInstance* self = nullptr, int32_t index = ARRAY_INDEX_NONE)
    {
        const bool ok = Variable_SetByIndex(Obj(self), Id(name), index, &value);
        ValueFree(value);
        return ok;
    }

    static RValue Str(const char* text)
    {
        RValue v;
        ValueMakeString(v, text);
        return v;
    }

    // An int32 value, for checking that a setter converts it instead of reading its bits as a
    // real.
    static RValue Int(int32_t i)
    {
        RValue v;
        ValueMakeInt32(v, i);
        return v;
    }

    // Calls a registered built-in by name.
    static RValue Call(const char* name, std::vector<RValue> args = {}, CInstance* self = nullptr,
                       CInstance* other = nullptr)
    {
        int id = -1;
        EXPECT_TRUE(Builtin_Find(name, &id)) << name;
        RValue result;
        ValueMakeUndefined(result);
        // The arguments are freed after the call, as in SetValue. The result belongs to the
        // caller, who must free it if it can hold a string; CallReal does so itself.
        Builtin_Call(id, result, self, other, static_cast<int>(args.size()), args.data());
        for (RValue& a : args) ValueFree(a);
        return result;
    }

    static double CallReal(const char* name, std::vector<RValue> args = {}, CInstance* self = nullptr,
                           CInstance* other = nullptr)
    {
        RValue r = Call(name, std::move(args), self, other);
        const double d = ValueIsNumber(r) ? ValueToReal(r) : std::nan("");
        ValueFree(r);
        return d;
    }

    static RValue Num(double d)
    {
        RValue v;
        ValueMakeReal(v, d);
        return v;
    }
};
