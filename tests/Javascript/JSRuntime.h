// What the object-runtime tests share: a fixture that catches raised errors
// (their text is kept instead of ending the process) and frees every script
// object a test made, and small value makers.
#pragma once

#include "Base/Error.h"
#include "Code/Code_Object.h"
#include "Javascript/JS_Convert.h"
#include "Javascript/JS_Environment.h"
#include "Javascript/JS_Exception.h"
#include "Javascript/JS_Function.h"
#include "Javascript/JS_Object.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace JSRuntime {

class Fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScriptObjectRegistry_Init();
        Error_Init();
        g_error.caught = true;
    }
    void TearDown() override
    {
        JS_ExceptionShutdown();
        g_jsPrototypes = JSPrototypes{};
        ScriptObjectRegistry& r = g_scriptObjectRegistry;
        for (int32_t i = 0; i < r.capacity; ++i)
            if (r.entries[i] != nullptr) KWObjectBase_Free(r.entries[i]);
        ScriptObjectRegistry_Release();
        KWObjectBase_PurgeFreeList();
        Error_Init();
    }

    // The text of the last raised error, cleared.
    static std::string TakeRaised()
    {
        std::string text = g_error.pending ? g_error.pendingText : "";
        g_error.pending = false;
        g_error.pendingText[0] = '\0';
        return text;
    }
};

inline RValue Real(double d)
{
    RValue v;
    ValueMakeReal(v, d);
    return v;
}
inline RValue Int32(int32_t i)
{
    RValue v;
    ValueMakeInt32(v, i);
    return v;
}
inline RValue Bool(bool b)
{
    RValue v;
    ValueMakeBool(v, b);
    return v;
}
inline RValue Text(const char* text)
{
    RValue v;
    ValueMakeString(v, text);
    return v;
}
inline RValue Undefined()
{
    RValue v;
    ValueMakeUndefined(v);
    return v;
}
inline RValue Null()
{
    RValue v;
    JS_MakeNull(v);
    return v;
}
inline RValue Object(KWObjectBase* o)
{
    RValue v;
    ValueMakeObjectPointer(v, o);
    return v;
}

// The script text of a value (F_JS_ToString), "<refused>" when it has none.
inline std::string ScriptText(RValue v)
{
    RValue out;
    ValueMakeUndefined(out);
    const int code = F_JS_ToString(out, v);
    std::string text = code == JS_DONE && ValueStringText(out) != nullptr ? ValueStringText(out) : "<refused>";
    ValueFree(out);
    return text;
}

// The fixture with the whole environment set up, and calls of members as a
// script makes them.
class EnvironmentFixture : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        g_globalObject = KWObjectBase_Alloc(2, VALUE_UNSET, false);
        JS_SetupGlobalEnvironment();
    }
    void TearDown() override
    {
        Fixture::TearDown(); // frees the global object with every other
        g_globalObject = nullptr;
    }

    // Calls this[member](args...) as a script would; unset when it raised.
    static RValue Invoke(const RValue& self, const char* member, std::vector<RValue> args)
    {
        RValue object = Undefined(), method = Undefined(), result;
        JS_MakeUnset(result);
        RValue copy = self;
        if (F_JS_ToObject(object, copy) == JS_DONE && JS_Object_Get(object.pObj, method, member) == JS_DONE &&
            JS_IsCallable(method))
            JS_Call(object.pObj, result, method.pObj, static_cast<int>(args.size()), args.data());
        for (RValue& a : args) ValueFree(a);
        ValueFree(method);
        return result;
    }
    static RValue Invoke(KWObjectBase* self, const char* member, std::vector<RValue> args)
    {
        return Invoke(Object(self), member, std::move(args));
    }


    // "name: message" of the error thrown last (cleared with the raised text).
    static std::string Thrown()
    {
        std::string text;
        RValue& thrown = g_jsException.thrown;
        if (JS_IsObject(thrown)) {
            for (const char* field : {"name", "message"}) {
                RValue v = Undefined();
                JS_Object_Get(thrown.pObj, v, field);
                text += (text.empty() ? "" : ": ") + ScriptText(v);
                ValueFree(v);
            }
        }
        ValueFree(thrown);
        TakeRaised();
        return text;
    }

    static void Discard(RValue value) { ValueFree(value); }
};

} // namespace JSRuntime
