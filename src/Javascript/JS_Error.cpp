/*
 * Builds the prototype and constructor of each Error kind, ties the two together and publishes the
 * constructors on the global object. JS_SetupErrors drives JS_MakeErrorKind once per kind, and
 * each prototype is recorded in g_jsPrototypes.errors, where the making of error objects looks it
 * up. The object and function prototypes in g_jsPrototypes must be set beforehand, since they are
 * read here as parents. ErrorToString is the toString placed on each of these prototypes.
 */
#include "Javascript/JS_Error.h"

#include "Code/Code_Object.h"
#include "Javascript/JS_Convert.h"
#include "Javascript/JS_Environment.h"
#include "Javascript/JS_Exception.h"
#include "Javascript/JS_Function.h"
#include "Javascript/JS_Object.h"

#include <string>

namespace {

// The text of a property of the object; false while an exception unwinds.
bool PropertyText(KWObjectBase* object, const char* name, std::string& text)
{
    RValue value, converted;
    ValueMakeUndefined(value);
    ValueMakeUndefined(converted);
    bool ok = JS_Object_Get(object, value, name) == JS_DONE;
    // An unset result becomes undefined first, so the conversion is not handed the unset marker.
    if (ok && JS_IsUnset(value)) ValueMakeUndefined(value);
    if (ok && F_JS_ToString(converted, value) == JS_DONE && ValueStringText(converted) != nullptr) text = ValueStringText(converted);
    ValueFree(value);
    ValueFree(converted);
    return ok && !JS_Unwinding();
}

void ErrorToString(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    KWObjectBase* object = reinterpret_cast<KWObjectBase*>(self);
    if (object == nullptr || !JS_HasClass(object, "Error")) {
        JS_RaiseTypeError("NoMessage");
        return;
    }
    std::string name, message;
    if (!PropertyText(object, "name", name) || !PropertyText(object, "message", message)) return;
    // Name "TypeError" with message "bad" gives "TypeError: bad"; an empty message gives
    // "TypeError" alone, an empty name "bad" alone.
    const std::string text = name.empty() ? message : message.empty() ? name : name + ": " + message;
    ValueRelease(result);
    ValueMakeString(result, text.c_str());
}

void SetText(KWObjectBase* object, const char* name, const char* text)
{
    RValue v;
    ValueMakeString(v, text);
    JS_SetInternal(object, name, v);
    ValueFree(v);
}

} // namespace

KWObjectBase* JS_MakeErrorKind(JSErrorKind kind, JSNativeRoutine construct, KWObjectBase* parent)
{
    KWObjectBase* prototype = JS_NewPlainObject();
    SetText(prototype, "[[Class]]", "Error");
    JS_SetPrototype(prototype, parent);
    SetText(prototype, "name", JS_ErrorKindName(kind));
    SetText(prototype, "message", "");
    JS_AddMethod(prototype, "toString", ErrorToString, 0, 0);
    // One routine is both the call and the construct entry, so the constructor makes an error
    // object with or without new.
    KWObjectBase* constructor = JS_NewNativeFunction(construct, 0, construct);
    RValue v;
    ValueMakeObjectPointer(v, constructor);
    JS_SetInternal(prototype, "constructor", v);
    RValue* slot = constructor->GetSlot(JS_SLOT_PROTOTYPE);
    ValueMakeObjectPointer(*slot, prototype);
    slot->flags = JS_ATTRIBUTES_HIDDEN;
    g_jsPrototypes.errors[kind] = prototype;
    return constructor;
}

void JS_SetupErrors()
{
    const JSNativeRoutine constructs[JS_ERROR_KIND_COUNT] = {
        JS_ErrorConstruct,       JS_EvalErrorConstruct, JS_RangeErrorConstruct, JS_ReferenceErrorConstruct,
        JS_SyntaxErrorConstruct, JS_TypeErrorConstruct, JS_URIErrorConstruct,
    };
    KWObjectBase* constructors[JS_ERROR_KIND_COUNT] = {};
    // JS_ERROR has to be the first kind made: the others take errors[JS_ERROR] as their parent,
    // and its pass is what records it.
    for (int kind = 0; kind < JS_ERROR_KIND_COUNT; ++kind)
        constructors[kind] = JS_MakeErrorKind(static_cast<JSErrorKind>(kind), constructs[kind],
                                              kind == JS_ERROR ? g_jsPrototypes.object : g_jsPrototypes.errors[JS_ERROR]);
    for (int kind = 0; kind < JS_ERROR_KIND_COUNT; ++kind) {
        RValue v;
        ValueMakeObjectPointer(v, constructors[kind]);
        JS_SetInternal(g_globalObject, JS_ErrorKindName(static_cast<JSErrorKind>(kind)), v);
    }
}
