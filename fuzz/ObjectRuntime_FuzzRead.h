// One fuzz input through the object runtime's JSON.parse, as a script calls
// it (the text a script string: up to its first zero), then JSON.stringify
// of what it made; a malformed text raises the runtime's SyntaxError, which
// is dropped. The runtime's global environment is built once per process;
// the objects an input made are freed by the collector pass after it.
// Shared by the libFuzzer target and the test that runs it over mutated
// seeds.
#pragma once

#include "Code/Code_Collector.h"
#include "Code/Code_Object.h"
#include "FuzzSupport.h"
#include "Javascript/JS_CoreMethods.h"
#include "Javascript/JS_Environment.h"
#include "Javascript/JS_Exception.h"
#include "Javascript/JS_Json.h"
#include "Option/Option_Header.h"

#include <cstdint>
#include <string>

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
    JS_ExceptionShutdown();
    g_jsException.inFlight = false;
    g_error.pending = false;
    GC_MarkAndSweep();
}

} // namespace FuzzObjectRuntime
