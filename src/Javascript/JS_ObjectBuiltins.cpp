// The Function and Object built-ins: Function.prototype with toString, apply
// and call; Object.prototype with its methods; the Object constructor and its
// static functions.
#include "Code/Code_Object.h"
#include "Javascript/JS_Convert.h"
#include "Javascript/JS_Environment.h"
#include "Javascript/JS_Exception.h"
#include "Javascript/JS_ForIn.h"
#include "Javascript/JS_Function.h"
#include "Javascript/JS_Object.h"

#include <string>
#include <vector>

namespace {

// The most arguments apply passes on (a call instruction's own limit).
constexpr double kMaxApplyArguments = 65535;

// The this object of a native routine arrives typed as a CInstance, and the cast only changes the
// pointer's type. A null this stays null, so a routine that reads the object has to test for it
// first.
KWObjectBase* This(CInstance* self)
{
    return reinterpret_cast<KWObjectBase*>(self);
}

// Gives a reference either to the passed argument or to the caller's own `undefined` cell, so that
// cell must outlive the use of the result. The cell is reset on each call, which lets one cell
// serve several positions once the earlier reference is no longer needed.
RValue& Argument(int argc, RValue* args, int i, RValue& undefined)
{
    ValueMakeUndefined(undefined);
    return i < argc ? args[i] : undefined;
}

// Null is a valid outcome and becomes the script value null: getPrototypeOf of an object made by
// Object.create(null) ends here with a null pointer.
void Result(RValue& result, KWObjectBase* object)
{
    ValueRelease(result);
    if (object != nullptr) ValueMakeObjectPointer(result, object);
    else JS_MakeNull(result);
}

void ResultBool(RValue& result, bool value)
{
    ValueRelease(result);
    ValueMakeBool(result, value);
}

// The text of a property key; false after the TypeError.
bool KeyText(RValue& key, std::string& text)
{
    RValue out;
    ValueMakeUndefined(out);
    const int code = F_JS_ToString(out, key);
    if (code != JS_DONE) {
        // JS_UNWINDING means the conversion itself threw, for example in a script's toString, so
        // only a plain refusal raises an error here. Raising in both cases would put a second
        // exception on top of the first.
        if (code == JS_REFUSED) JS_RaiseTypeError("NoMessage");
        ValueFree(out);
        return false;
    }
    // The characters are copied before `out` is freed, because the pointer from ValueStringText
    // belongs to that value.
    text = ValueStringText(out) != nullptr ? ValueStringText(out) : "";
    ValueFree(out);
    return true;
}

// The object argument of a static function; null after the TypeError.
KWObjectBase* ObjectArgument(int argc, RValue* args)
{
    // Primitives are refused, not wrapped: Object.keys("abc") is a TypeError here, as in
    // ECMAScript 5. Callers only have to return on null, since the error is already raised.
    if (argc < 1 || !JS_IsObject(args[0])) {
        JS_RaiseTypeError("NoMessage");
        return nullptr;
    }
    return args[0].pObj;
}

// The own property names whose flags share a bit with the mask (0: all).
std::vector<std::string> OwnNames(KWObjectBase* object, uint32_t mask)
{
    // The names are copied into a snapshot before the caller acts on them. Fix then changes flags
    // and DefineAll may run script getters on the same object without a walk of its properties
    // still being open.
    std::vector<std::string> names;
    ForInIterator iterator;
    iterator.Init(object, mask);
    RValue name;
    ValueMakeUndefined(name);
    while (iterator.GetNext(name)) {
        names.emplace_back(ValueStringText(name) != nullptr ? ValueStringText(name) : "");
        ValueFree(name);
    }
    return names;
}

// Turns the names into an Array in the order given. The temporary strings are released only after
// the array has been built from them; no names give an Array of length 0.
KWObjectBase* NameArray(const std::vector<std::string>& names)
{
    std::vector<RValue> values(names.size());
    for (size_t i = 0; i < names.size(); ++i) ValueMakeString(values[i], names[i].c_str());
    KWObjectBase* array = JS_NewArrayObject(static_cast<int>(values.size()), values.data());
    for (RValue& v : values) ValueFree(v);
    return array;
}

// Looks at the object's own entries only. Function.prototype carries a "[[Call_Cpp]]" pointer
// itself, so a search along the prototype chain would also accept
// Object.create(Function.prototype), which is no function.
bool OwnsCallRoutine(KWObjectBase* f)
{
    for (const char* name : {"[[Call_Script]]", "[[Call_Cpp]]"}) {
        const RValue* entry = JS_OwnValue(f, name);
        if (entry != nullptr && ValueKind(*entry) == VALUE_PTR) return true;
    }
    return false;
}

// The this of apply and call: an object, a primitive's wrapper, else the global object.
KWObjectBase* ThisFor(RValue& thisArg)
{
    // An object is passed through with its identity kept. A primitive whose conversion fails falls
    // through to the global object like a missing argument, so callers get a this without an error
    // to handle.
    if (JS_IsObject(thisArg)) return thisArg.pObj;
    if (JS_IsPrimitive(thisArg)) {
        RValue wrapped;
        ValueMakeUndefined(wrapped);
        if (F_JS_ToObject(wrapped, thisArg) == JS_DONE) return wrapped.pObj;
    }
    return g_globalObject;
}

void FunctionToString(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    if (This(self) == nullptr || !JS_HasClass(This(self), "Function")) {
        JS_RaiseTypeError("NoMessage");
        return;
    }
    ValueRelease(result);
    ValueMakeString(result, "function () {}");
}

// Checks the function, chooses the this, reads the list's length, copies the elements 0 to length
// - 1 into a block of its own and calls with that block. The list may be any object with a length,
// such as an Arguments object, because elements are read by name through JS_Object_Get.
void FunctionApply(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    KWObjectBase* f = This(self);
    if (f == nullptr || !OwnsCallRoutine(f)) {
        JS_RaiseTypeError("Using Function.prototype.apply on a non-callable object");
        return;
    }
    RValue none;
    KWObjectBase* thisObject = ThisFor(Argument(argc, args, 0, none));
    RValue& list = Argument(argc, args, 1, none);
    // A missing list reaches this test as the undefined cell, so f.apply(o), f.apply(o, undefined)
    // and f.apply(o, null) alike call f with no arguments.
    if (ValueKind(list) == VALUE_UNDEFINED || ValueKind(list) == VALUE_NULL) {
        JS_Call(thisObject, result, f, 0, nullptr);
        return;
    }
    if (!JS_IsObject(list)) {
        JS_RaiseTypeError("Second argument to Function.prototype.apply is not an object");
        return;
    }
    RValue length;
    ValueMakeUndefined(length);
    // Reading the length can run a script getter. If that throws, the function is not called and
    // the exception goes on to the caller.
    if (JS_Object_Get(list.pObj, length, "length") == JS_UNWINDING) return;
    double n = JS_IsUnset(length) ? 0 : JS_ToInteger(length);
    ValueFree(length);
    if (JS_IsUnset(length) && JS_HasClass(list.pObj, "Array") && JS_ElementHolder(list.pObj) != nullptr)
        n = JS_ElementHolder(list.pObj)->m_slotCount;
    // Written as a negation so that NaN, which fails every ordered comparison, becomes 0 together
    // with negative lengths such as -3.
    if (!(n >= 0)) n = 0;
    // The limit is tested before the cast and the allocation, so a huge length cannot ask for a
    // huge block: 65535 arguments pass, 65536 raise the RangeError.
    if (n > kMaxApplyArguments) {
        JS_RaiseRangeError("Too many arguments for Function.prototype.apply");
        return;
    }
    std::vector<RValue> block(static_cast<size_t>(n));
    int code = JS_DONE;
    // The loop runs to the end even after a getter has thrown, so that the later cells are still
    // made undefined and can be freed below; only the reads stop. Holes turn into undefined: {0:
    // "a", 2: "c", length: 3} passes "a", undefined, "c".
    for (size_t i = 0; i < block.size(); ++i) {
        ValueMakeUndefined(block[i]);
        if (code == JS_DONE) code = JS_Object_Get(list.pObj, block[i], std::to_string(i).c_str());
        if (JS_IsUnset(block[i])) ValueMakeUndefined(block[i]);
    }
    if (code == JS_DONE) JS_Call(thisObject, result, f, static_cast<int>(block.size()), block.data());
    // The block is freed whether or not the call took place, so the failure path needs no separate
    // cleanup.
    for (RValue& v : block) ValueFree(v);
}

// The first argument is the this and the rest is passed on in place, without a copy: f.call(o, 1,
// 2) arrives with argc 3 and calls f with 2 arguments starting at args + 1. With no arguments the
// this comes from ThisFor(undefined) and the argument pointer is null.
void FunctionCall(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    KWObjectBase* f = This(self);
    if (f == nullptr || !OwnsCallRoutine(f)) {
        JS_RaiseTypeError("Using Function.prototype.call on a non-callable object");
        return;
    }
    RValue none;
    KWObjectBase* thisObject = ThisFor(Argument(argc, args, 0, none));
    JS_Call(thisObject, result, f, argc > 1 ? argc - 1 : 0, argc > 1 ? args + 1 : nullptr);
}

// Builds the text from the internal class and not from any script property, so an Array gives
// "[object Array]" even when its own toString has been replaced.
void ObjectToString(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    const std::string text = std::string("[object ") + (This(self) != nullptr ? JS_ClassName(This(self)) : "Undefined") + "]";
    ValueRelease(result);
    ValueMakeString(result, text.c_str());
}

// Looks up toString by name on the object, so an own or inherited override is the one that runs.
// Its answer is handed back as it is, with no conversion to a string.
void ObjectToLocaleString(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    if (This(self) == nullptr) return;
    RValue method;
    ValueMakeUndefined(method);
    if (JS_Object_Get(This(self), method, "toString") == JS_DONE && JS_IsCallable(method))
        JS_Call(This(self), result, method.pObj, 0, nullptr);
    else if (!JS_Unwinding())
        JS_RaiseTypeError("NoMessage");
    ValueFree(method);
}

void ObjectValueOf(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    Result(result, This(self));
}

// Own properties only; the prototype chain is not searched. The key is converted first, which may
// run script code and throw.
void ObjectHasOwnProperty(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    RValue none;
    std::string name;
    if (This(self) == nullptr || !KeyText(Argument(argc, args, 0, none), name)) return;
    RValue own;
    JS_MakeUnset(own);
    JS_Object_GetOwnProperty(This(self), own, name.c_str());
    // A missing property is marked by unset, not by undefined, so a property that holds undefined
    // still counts as owned.
    ResultBool(result, !JS_IsUnset(own));
    ValueFree(own);
}

void ObjectIsPrototypeOf(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    bool found = false;
    if (argc > 0 && JS_IsObject(args[0])) {
        // The walk starts one step above the argument, so an object is not its own prototype. The
        // bound of 10000 steps ends the search if the chain runs in a circle. A primitive argument
        // skips the walk and gives false without an error.
        KWObjectBase* p = JS_Prototype(args[0].pObj);
        for (int hops = 0; p != nullptr && hops < 10000 && !found; ++hops, p = JS_Prototype(p)) found = p == This(self);
    }
    ResultBool(result, found);
}

void ObjectPropertyIsEnumerable(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    RValue none;
    std::string name;
    if (This(self) == nullptr || !KeyText(Argument(argc, args, 0, none), name)) return;
    RValue own;
    JS_MakeUnset(own);
    JS_Object_GetOwnProperty(This(self), own, name.c_str());
    // The attributes travel in the flags of the value that the lookup returns, so the enumerable
    // bit can be read without a descriptor object.
    ResultBool(result, !JS_IsAbsent(own) && (own.flags & VALUE_FLAG_ENUMERABLE) != 0);
    ValueFree(own);
}

// Object(x) returns the object form of x, while a missing, undefined or null x gives a new plain
// object.
void ObjectCall(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc > 0 && ValueKind(args[0]) != VALUE_UNDEFINED && ValueKind(args[0]) != VALUE_NULL) {
        if (F_JS_ToObject(result, args[0]) != JS_DONE) JS_RaiseTypeError("NoMessage");
        return;
    }
    JS_NewObject(result);
}

// Registered as "[[Construct]]" by JS_SetupObject, so new Object(x) gives the same outcome as
// Object(x).
void ObjectConstruct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    ObjectCall(result, self, other, argc, args);
}

void GetPrototypeOf(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (KWObjectBase* o = ObjectArgument(argc, args)) Result(result, JS_Prototype(o));
}

void GetOwnPropertyDescriptor(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    KWObjectBase* o = ObjectArgument(argc, args);
    RValue none;
    std::string name;
    if (o == nullptr || !KeyText(Argument(argc, args, 1, none), name)) return;
    RValue own;
    JS_MakeUnset(own);
    // The unset start value tells JS_FromPropertyDescriptor that nothing was found, if the lookup
    // leaves it so.
    JS_Object_GetOwnProperty(o, own, name.c_str());
    JS_FromPropertyDescriptor(result, own);
    ValueFree(own);
}

// Defines one property from a descriptor object; false after a TypeError.
bool DefineFromDescriptor(KWObjectBase* o, const char* name, RValue& attributes)
{
    RValue descriptor;
    ValueMakeUndefined(descriptor);
    if (JS_ToPropertyDescriptor(descriptor, attributes) != 0) {
        JS_RaiseTypeError("NoMessage");
        return false;
    }
    // The throw flag is set, so a forbidden change, such as redefining a non-configurable
    // property, can come back as JS_DEFINE_THROW. The TypeError is then raised here, after the
    // descriptor has been freed.
    const int code = JS_Object_DefineOwnProperty(o, name, descriptor, true);
    ValueFree(descriptor);
    if (code == JS_DEFINE_THROW) {
        JS_RaiseTypeError("NoMessage");
        return false;
    }
    return true;
}

// The key is converted before the descriptor object is read. The result is written only after a
// successful definition and is the target object itself, which lets scripts chain on it.
void DefineProperty(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    KWObjectBase* o = ObjectArgument(argc, args);
    RValue none, none2;
    std::string name;
    if (o == nullptr || !KeyText(Argument(argc, args, 1, none), name)) return;
    if (DefineFromDescriptor(o, name.c_str(), Argument(argc, args, 2, none2))) Result(result, o);
}

// Takes the enumerable own names of `properties` and defines them one by one on `o`. The first
// failure stops the loop, and the properties defined before it stay on the object.
bool DefineAll(KWObjectBase* o, RValue& properties)
{
    if (!JS_IsObject(properties)) {
        JS_RaiseTypeError("NoMessage");
        return false;
    }
    for (const std::string& name : OwnNames(properties.pObj, VALUE_FLAG_ENUMERABLE)) {
        RValue attributes;
        ValueMakeUndefined(attributes);
        // The order of the && matters: when the getter of an entry throws, there is no descriptor
        // to define and the exception must go on alone.
        const bool ok = JS_Object_Get(properties.pObj, attributes, name.c_str()) == JS_DONE &&
                        DefineFromDescriptor(o, name.c_str(), attributes);
        ValueFree(attributes);
        if (!ok) return false;
    }
    return true;
}

void DefineProperties(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    KWObjectBase* o = ObjectArgument(argc, args);
    RValue none;
    if (o != nullptr && DefineAll(o, Argument(argc, args, 1, none))) Result(result, o);
}

void Create(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Null is accepted as a prototype and makes an object that inherits nothing; undefined and
    // other primitives are a TypeError.
    if (argc < 1 || (!JS_IsObject(args[0]) && ValueKind(args[0]) != VALUE_NULL)) {
        JS_RaiseTypeError("NoMessage");
        return;
    }
    KWObjectBase* o = JS_NewPlainObject();
    JS_SetPrototype(o, JS_IsObject(args[0]) ? args[0].pObj : nullptr);
    // Only undefined counts as "no properties". An explicit null goes to DefineAll, which refuses
    // it with a TypeError, and the new object is then not handed out.
    if (argc > 1 && ValueKind(args[1]) != VALUE_UNDEFINED && !DefineAll(o, args[1])) return;
    Result(result, o);
}

void Keys(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (KWObjectBase* o = ObjectArgument(argc, args)) Result(result, NameArray(OwnNames(o, VALUE_FLAG_ENUMERABLE)));
}

// Differs from Keys only in the mask: 0 also lists the properties that are not enumerable.
void GetOwnPropertyNames(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (KWObjectBase* o = ObjectArgument(argc, args)) Result(result, NameArray(OwnNames(o, 0)));
}

// Kept as the number 1 or 0 in an internal entry, the same form that JS_NewStringObject uses.
void SetExtensible(KWObjectBase* o, bool extensible)
{
    RValue v;
    ValueMakeReal(v, extensible ? 1.0 : 0.0);
    JS_SetInternal(o, "[[Extensible]]", v);
}

// Seal (clear configurable) or freeze (also writable on data properties),
// then no extension. An Array's or Arguments object's elements are its own
// properties too.
void Fix(RValue& result, int argc, RValue* args, bool freeze)
{
    KWObjectBase* o = ObjectArgument(argc, args);
    if (o == nullptr) return;
    for (const std::string& name : OwnNames(o, 0)) {
        // Flags are changed directly in the cell, because a definition through a descriptor would
        // be subject to the very attributes being cleared. A listed name without a cell is passed
        // over.
        RValue* cell = JS_OwnPropertyCell(o, name.c_str());
        if (cell == nullptr) continue;
        cell->flags &= ~uint32_t(VALUE_FLAG_CONFIGURABLE);
        // Accessors have no writable attribute, so they lose only configurable. Freezing takes a
        // data property with flags 7 to 1 (enumerable only) and a hidden one with 6 to 0.
        if (freeze && JS_IsDataValue(*cell)) cell->flags &= ~uint32_t(VALUE_FLAG_WRITABLE);
    }
    SetExtensible(o, false);
    Result(result, o);
}

void Seal(RValue& result, CInstance*, CInstance*, int argc, RValue* args) { Fix(result, argc, args, false); }
void Freeze(RValue& result, CInstance*, CInstance*, int argc, RValue* args) { Fix(result, argc, args, true); }

// Blocks new properties only; the flags of the existing ones stay, so these can still be changed
// or deleted.
void PreventExtensions(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (KWObjectBase* o = ObjectArgument(argc, args)) {
        SetExtensible(o, false);
        Result(result, o);
    }
}

void IsFixed(RValue& result, int argc, RValue* args, bool frozen)
{
    KWObjectBase* o = ObjectArgument(argc, args);
    if (o == nullptr) return;
    // An extensible object is neither sealed nor frozen, whatever its properties are. The loop can
    // only turn the answer to false, so a non-extensible object without properties counts as both.
    bool fixed = !JS_Object_IsExtensible(o);
    // Enumerable own properties alone take part, elements among them.
    for (const std::string& name : OwnNames(o, VALUE_FLAG_ENUMERABLE)) {
        const RValue* cell = JS_OwnPropertyCell(o, name.c_str());
        if (cell == nullptr) continue;
        if (cell->flags & VALUE_FLAG_CONFIGURABLE) fixed = false;
        if (frozen && JS_IsDataValue(*cell) && (cell->flags & VALUE_FLAG_WRITABLE)) fixed = false;
    }
    ResultBool(result, fixed);
}

void IsSealed(RValue& result, CInstance*, CInstance*, int argc, RValue* args) { IsFixed(result, argc, args, false); }
void IsFrozen(RValue& result, CInstance*, CInstance*, int argc, RValue* args) { IsFixed(result, argc, args, true); }

void IsExtensible(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (KWObjectBase* o = ObjectArgument(argc, args)) ResultBool(result, JS_Object_IsExtensible(o));
}

// The value is handed over with flags 0: not enumerable, not configurable and not writable.
void AddGlobal(const char* name, KWObjectBase* value)
{
    RValue v;
    ValueMakeObjectPointer(v, value);
    v.flags = 0;
    JS_StoreProperty(g_globalObject, name, v);
}

// Slot 0 is where construction and instance tests look for a function's prototype object, so it is
// written directly and not as a named property.
void SetSlotZero(KWObjectBase* constructor, KWObjectBase* prototype)
{
    RValue* slot = constructor->GetSlot(JS_SLOT_PROTOTYPE);
    ValueMakeObjectPointer(*slot, prototype);
    slot->flags = JS_ATTRIBUTES_HIDDEN;
}

} // namespace

// Has to run before JS_SetupObject, which links this prototype to Object.prototype. Until then its
// chain is explicitly null, because Object.prototype does not exist yet.
void JS_SetupFunction()
{
    KWObjectBase* prototype = JS_NewPlainObject();
    JS_SetPrototype(prototype, nullptr);
    RValue v;
    ValueMakeString(v, "[[Function]]");
    JS_SetInternal(prototype, "[[Class]]", v);
    ValueFree(v);
    // Published before the methods are added, so that function objects made from here on can start
    // from it.
    g_jsPrototypes.function = prototype;
    JS_AddMethod(prototype, "toString", FunctionToString, 0);
    JS_AddMethod(prototype, "apply", FunctionApply, 1);
    JS_AddMethod(prototype, "call", FunctionCall, 1);
    JS_AddMethod(prototype, "bind", JS_Unimplemented, 0);
    // Function.prototype is itself callable, as ECMAScript requires.
    JS_SetInternalPointer(prototype, "[[Call_Cpp]]", reinterpret_cast<void*>(JS_ReturnUndefined));
    ValueMakeReal(v, 0);
    JS_StoreProperty(prototype, "length", v);

    KWObjectBase* constructor = JS_NewNativeFunctionObject(JS_DoNothing, 0, false);
    JS_SetInternalPointer(constructor, "[[Construct]]", reinterpret_cast<void*>(JS_DoNothing));
    // Constructor and prototype refer to each other: slot 0 leads to the prototype, and its
    // "constructor" property leads back.
    SetSlotZero(constructor, prototype);
    ValueMakeObjectPointer(v, constructor);
    JS_StoreProperty(prototype, "constructor", v);
    AddGlobal("Function", constructor);
}

// Needs g_jsPrototypes.function from JS_SetupFunction, since its chain is completed here.
void JS_SetupObject()
{
    KWObjectBase* prototype = JS_NewPlainObject();
    RValue v;
    // Object.prototype ends the chain. The null is stored over whatever prototype
    // JS_NewPlainObject gave the object; otherwise lookups might not stop here.
    JS_MakeNull(v);
    v.flags = JS_ATTRIBUTES_HIDDEN;
    JS_StoreProperty(prototype, "[[Prototype]]", v);
    g_jsPrototypes.object = prototype;
    JS_SetPrototype(g_jsPrototypes.function, prototype);

    KWObjectBase* constructor = JS_NewNativeFunctionObject(ObjectCall, 1, false);
    JS_SetInternalPointer(constructor, "[[Construct]]", reinterpret_cast<void*>(ObjectConstruct));
    SetSlotZero(constructor, prototype);
    ValueMakeObjectPointer(v, constructor);
    v.flags = JS_ATTRIBUTES_HIDDEN;
    JS_StoreProperty(prototype, "constructor", v);
    JS_AddMethod(prototype, "toString", ObjectToString, 0);
    JS_AddMethod(prototype, "toLocaleString", ObjectToLocaleString, 0);
    JS_AddMethod(prototype, "valueOf", ObjectValueOf, 0);
    JS_AddMethod(prototype, "hasOwnProperty", ObjectHasOwnProperty, 0);
    JS_AddMethod(prototype, "isPrototypeOf", ObjectIsPrototypeOf, 0);
    JS_AddMethod(prototype, "propertyIsEnumerable", ObjectPropertyIsEnumerable, 0);

    const struct {
        const char* name;
        JSNativeRoutine routine;
        double length;
    } statics[] = {
        {"getPrototypeOf", GetPrototypeOf, 1}, {"getOwnPropertyDescriptor", GetOwnPropertyDescriptor, 2},
        {"getOwnPropertyNames", GetOwnPropertyNames, 1}, {"create", Create, 2}, {"defineProperty", DefineProperty, 3},
        {"defineProperties", DefineProperties, 2}, {"keys", Keys, 1}, {"seal", Seal, 1}, {"freeze", Freeze, 1},
        {"preventExtensions", PreventExtensions, 1}, {"isSealed", IsSealed, 1}, {"isFrozen", IsFrozen, 1},
        {"isExtensible", IsExtensible, 1},
    };
    // These go on the constructor and not on the prototype, so they are reached as Object.keys(o)
    // and are not inherited by ordinary objects.
    for (const auto& s : statics) JS_AddMethod(constructor, s.name, s.routine, s.length);
    AddGlobal("Object", constructor);
}
