// Fuzz inputs through the object runtime as a script reaches it: JSON.parse
// of a text (a script string: up to its first zero), then JSON.stringify of
// what it made, a malformed text raising the runtime's SyntaxError, which is
// dropped; and a String.prototype member called on a text with up to two
// arguments (TextMethods below). The runtime's global environment is built
// once per process; the objects an input made are freed by the collector
// pass after it. Shared by the libFuzzer targets and the test that runs them
// over mutated seeds.
#pragma once

#include "Code/Code_Collector.h"
#include "Code/Code_Object.h"
#include "FuzzSupport.h"
#include "Javascript/JS_CoreMethods.h"
#include "Javascript/JS_Environment.h"
#include "Javascript/JS_Convert.h"
#include "Javascript/JS_Exception.h"
#include "Javascript/JS_Function.h"
#include "Javascript/JS_Object.h"
#include "Javascript/JS_Json.h"
#include "Option/Option_Header.h"

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace FuzzObjectRuntime {

inline void Start()
{
    static const bool started = [] {
        FuzzSupport::StartHeadless();
        ScriptObjectRegistry_Init();
        g_ScriptObjectsOn = true;
        g_globalObject = KWObjectBase_Alloc(2, VALUE_UNSET, false);
        JS_SetupGlobalEnvironment();
        return true;
    }();
    (void)started;
}

// Drops what an input left raised or thrown and frees its objects.
inline void Finish()
{
    JS_ExceptionShutdown();
    g_jsException.inFlight = false;
    g_error.pending = false;
    GC_MarkAndSweep();
}

inline void JsonParse(const uint8_t* data, size_t size)
{
    Start();
    FuzzSupport::Quiet quiet;
    g_error.pending = false;
    const std::string text(reinterpret_cast<const char*>(data), size);
    RValue argument, parsed, written;
    ValueMakeString(argument, text.c_str());
    ValueMakeUndefined(parsed);
    ValueMakeUndefined(written);
    JS_JsonParse(parsed, nullptr, nullptr, 1, &argument);
    if (!g_error.pending) JS_JsonStringify(written, nullptr, nullptr, 1, &parsed);
    ValueFree(written);
    ValueFree(parsed);
    ValueFree(argument);
    Finish();
}

// The String.prototype members a text-methods input may call.
inline constexpr const char* kTextMembers[] = {"charAt",    "charCodeAt", "concat",      "indexOf", "lastIndexOf",
                                               "localeCompare", "replace", "slice",       "split",   "substring",
                                               "toLowerCase", "toUpperCase", "trim",      "toString", "valueOf"};

// Byte 0 picks the member, byte 1 the arguments (two bits each, argument 0
// first: 0 a text, 1 the number its text reads as, 2 undefined, 3 none from
// here on); the rest is the this text and the argument texts, separated by
// the byte 1.
inline void TextMethods(const uint8_t* data, size_t size)
{
    if (size < 2) return;
    Start();
    FuzzSupport::Quiet quiet;
    g_error.pending = false;
    std::vector<std::string> texts(1);
    for (size_t i = 2; i < size; ++i) {
        if (data[i] == 1) texts.emplace_back();
        else texts.back() += static_cast<char>(data[i]);
    }
    std::vector<RValue> args;
    for (size_t i = 0; i < 2; ++i) {
        const int kind = (data[1] >> (2 * i)) & 3;
        if (kind == 3) break;
        const std::string text = i + 1 < texts.size() ? texts[i + 1] : "";
        RValue argument;
        if (kind == 0) ValueMakeString(argument, text.c_str());
        else if (kind == 1) ValueMakeReal(argument, std::strtod(text.c_str(), nullptr));
        else ValueMakeUndefined(argument);
        args.push_back(argument);
    }
    RValue self, object, method, result;
    ValueMakeString(self, texts[0].c_str());
    ValueMakeUndefined(object);
    ValueMakeUndefined(method);
    ValueMakeUndefined(result);
    const char* member = kTextMembers[data[0] % std::size(kTextMembers)];
    if (F_JS_ToObject(object, self) == JS_DONE && JS_IsObject(object) &&
        JS_Object_Get(object.pObj, method, member) == JS_DONE && JS_IsCallable(method))
        JS_Call(object.pObj, result, method.pObj, static_cast<int>(args.size()), args.data());
    for (RValue& argument : args) ValueFree(argument);
    for (RValue* v : {&self, &object, &method, &result}) ValueFree(*v);
    Finish();
}

} // namespace FuzzObjectRuntime
