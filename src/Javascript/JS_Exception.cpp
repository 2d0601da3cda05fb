/*
 * Makes script error objects, stores the thrown value and finds the try block that will receive
 * it. A raise goes from JS_RaiseError through JS_NewErrorObject to JS_Throw, which copies the
 * value into g_jsException and calls JS_DispatchException. Dispatching only fills in g_vm.unwind
 * for the bytecode machine; control returns normally through the native callers, which have to
 * check JS_Unwinding and stop. With no try block to go to, the exception is reported through
 * Error_Raise instead.
 */
#include "Javascript/JS_Exception.h"

#include "Base/Error.h"
#include "Code/Code_Function.h"
#include "Code/VM_Exec.h"
#include "Javascript/JS_Convert.h"

JSExceptionState g_jsException;

namespace {

const char* const kKindNames[JS_ERROR_KIND_COUNT] = {"Error",       "EvalError", "RangeError", "ReferenceError",
                                                     "SyntaxError", "TypeError", "URIError"};

// Defines the property with no attribute bits, so a walk that asks for enumerable properties
// passes it over.
void SetText(KWObjectBase* object, const char* name, const char* text)
{
    RValue v;
    ValueMakeString(v, text);
    v.flags = 0;
    JS_Object_DefineOwnProperty(object, name, v, false);
    ValueFree(v);
}

} // namespace

const char* JS_ErrorKindName(JSErrorKind kind)
{
    return kind >= 0 && kind < JS_ERROR_KIND_COUNT ? kKindNames[kind] : "Error";
}

bool JS_Unwinding()
{
    return g_vm.unwind.active;
}

void JS_Throw(const RValue& value)
{
    ValueRelease(g_jsException.thrown);
    JS_CopyValue(g_jsException.thrown, value);
    g_jsException.inFlight = true;
    JS_DispatchException();
}

void JS_DispatchException()
{
    // The newest try record of the innermost run that has one: its routine is
    // the deepest with a try block (the records of returned routines are gone).
    for (VMState* state = g_vm.current; state != nullptr; state = state->outer) {
        for (auto record = state->tries.rbegin(); record != state->tries.rend(); ++record) {
            // A catch block is preferred to a finally block: offsets 40 and 90 resume at 40, while
            // -1 and 90 resume at 90. A record with neither is skipped.
            const int32_t resumeAt = record->catchOffset != -1 ? record->catchOffset : record->finallyOffset;
            if (resumeAt == -1) continue;
            VMUnwindRequest& request = g_vm.unwind;
            // An earlier request may have left its value here, so that is freed before the new
            // copy is stored.
            ValueFree(request.value);
            JS_CopyValue(request.value, g_jsException.thrown);
            request.active = true;
            request.target = state;
            request.callDepth = record->callDepth;
            request.resumeAt = resumeAt;
            request.stackDepth = record->stackDepth;
            return;
        }
    }
    // Nothing can take the exception, so no unwinding may stay pending while it is turned to text
    // and reported.
    g_vm.unwind.active = false;
    RValue text;
    ValueMakeUndefined(text);
    const char* shown = "";
    if (F_JS_ToString(text, g_jsException.thrown) == JS_DONE && ValueStringText(text) != nullptr) shown = ValueStringText(text);
    Error_Raise("Unable to find a handler for exception %s", shown);
    // Freed only after the report, because shown may point into this string.
    ValueFree(text);
}

void JS_NewErrorObject(JSErrorKind kind, RValue& out, int argc, RValue* args)
{
    const char* message = "";
    // An object as first argument is not converted: the message stays empty, as it does with no
    // arguments.
    if (argc > 0 && args != nullptr && !JS_IsObject(args[0])) message = GetArgString(args, 0);
    KWObjectBase* error = JS_NewPlainObject();
    JS_SetPrototype(error, g_jsPrototypes.errors[kind]);
    RValue v;
    // The class is "Error" for every kind, which is what Error.prototype.toString tests; the kind
    // itself shows in the name property.
    ValueMakeString(v, "Error");
    JS_SetInternal(error, "[[Class]]", v);
    ValueFree(v);
    SetText(error, "message", message != nullptr ? message : "");
    SetText(error, "name", JS_ErrorKindName(kind));
    // The error's prototype slot gets a fresh object whose constructor property points back at the
    // error, the same arrangement JS_NewFunctionObject gives a function.
    KWObjectBase* holder = JS_NewPlainObject();
    ValueMakeObjectPointer(v, error);
    v.flags = JS_ATTRIBUTES_HIDDEN;
    JS_Object_DefineOwnProperty(holder, "constructor", v, false);
    RValue* slot = error->GetSlot(JS_SLOT_PROTOTYPE);
    ValueMakeObjectPointer(*slot, holder);
    slot->flags = JS_ATTRIBUTES_HIDDEN;
    ValueRelease(out);
    ValueMakeObjectPointer(out, error);
}

void JS_RaiseError(JSErrorKind kind, const char* message)
{
    // A game without the object runtime has no error prototypes and no try
    // blocks: the error goes unhandled, reported as its name and message, as
    // the runtime's own Error.prototype.toString would show it.
    if (g_jsPrototypes.errors[kind] == nullptr) {
        g_vm.unwind.active = false;
        if (message == nullptr || *message == '\0') Error_Raise("Unable to find a handler for exception %s", JS_ErrorKindName(kind));
        else Error_Raise("Unable to find a handler for exception %s: %s", JS_ErrorKindName(kind), message);
        return;
    }
    RValue text, error;
    ValueMakeString(text, message);
    ValueMakeUndefined(error);
    JS_NewErrorObject(kind, error, 1, &text);
    ValueFree(text);
    // JS_Throw stores its own copy, so the local value can be freed straight after.
    JS_Throw(error);
    ValueFree(error);
}

#define JS_ERROR_CONSTRUCTOR(routine, kind)                                          \
    void routine(RValue& out, CInstance*, CInstance*, int argc, RValue* args)        \
    {                                                                                \
        JS_NewErrorObject(kind, out, argc, args);                                    \
    }
JS_ERROR_CONSTRUCTOR(JS_ErrorConstruct, JS_ERROR)
JS_ERROR_CONSTRUCTOR(JS_EvalErrorConstruct, JS_EVAL_ERROR)
JS_ERROR_CONSTRUCTOR(JS_RangeErrorConstruct, JS_RANGE_ERROR)
JS_ERROR_CONSTRUCTOR(JS_ReferenceErrorConstruct, JS_REFERENCE_ERROR)
JS_ERROR_CONSTRUCTOR(JS_SyntaxErrorConstruct, JS_SYNTAX_ERROR)
JS_ERROR_CONSTRUCTOR(JS_TypeErrorConstruct, JS_TYPE_ERROR)
JS_ERROR_CONSTRUCTOR(JS_URIErrorConstruct, JS_URI_ERROR)
#undef JS_ERROR_CONSTRUCTOR

void JS_ExceptionShutdown()
{
    ValueFree(g_jsException.thrown);
    g_jsException.inFlight = false;
    // The request's value is freed before the reset, which would otherwise drop the reference it
    // holds. The reset also forgets the target run.
    ValueFree(g_vm.unwind.value);
    g_vm.unwind = VMUnwindRequest{};
}
