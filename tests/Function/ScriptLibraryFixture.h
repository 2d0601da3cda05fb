// The runner's built-ins with the mathematics, string and array group and the
// miscellaneous group registered, errors caught instead of ending the test,
// and helpers that call a built-in by name and read its result.
#pragma once

#include "Function/Function_Math.h"
#include "Function/Function_Misc.h"
#include "Variable/BuiltinFixture.h"

#include <string>
#include <vector>

class ScriptLibraryFixture : public BuiltinFixture {
protected:
    void SetUp() override
    {
        BuiltinFixture::SetUp();
        InitMathFunctions();
        Misc_RegisterBuiltins();
        g_error.caught = true;
    }

    void TearDown() override
    {
        g_error.caught = false;
        MathEpsilon = 1e-10;
        Date_SetUTC(false);
        BuiltinFixture::TearDown();
    }

    // The raised (caught) error text since the last call, cleared.
    static std::string TakeRaised()
    {
        std::string text = g_error.pending ? g_error.pendingText : "";
        g_error.pending = false;
        g_error.pendingText[0] = '\0';
        return text;
    }

    static std::vector<RValue> Nums(const std::vector<double>& values)
    {
        std::vector<RValue> args;
        for (double d : values) args.push_back(Num(d));
        return args;
    }

    static std::string CallText(const char* name, std::vector<RValue> args = {}, CInstance* self = nullptr)
    {
        RValue r = Call(name, std::move(args), self);
        const char* text = ValueStringText(r);
        std::string out = ValueKind(r) != VALUE_STRING ? "<not a string>" : text != nullptr ? text : "";
        ValueFree(r);
        return out;
    }
};
