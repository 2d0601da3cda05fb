// Variable and stack instructions: push and pop by instance scope, the fast
// pushes, the fast local store, popz, dup and the break word.
#include "Base/Error.h"
#include "Code/Code_Main.h"
#include "Code/Code_Object.h"
#include "Code/Code_Variable.h"
#include "Code/Code_VariableList.h"
#include "Code/VM_Debug.h"
#include "Code/VM_Exec.h"
#include "Code/VM_Handlers.h"
#include "Code/VM_ObjectOperators.h"
#include "Code/VM_Stack.h"
#include "Option/Option_Header.h"

#include <cstdio>
#include <cstring>
#include <vector>

using VMSlot::Get;
using VMSlot::Push;
using VMSlot::Put;

namespace {

// A variable reference: the operand and the items taken from the stack (the
// member scopes' object and key values are owned by it until released).
struct Reference {
    // These defaults stand when the instruction word carries no operand: TakeReference then
    // returns at once, and the reference means id -1 on the running instance, without an index.
    int32_t id = -1;
    int32_t index = ARRAY_INDEX_NONE;
    int32_t scope = SCOPE_SELF;
    uint32_t operand = 0;
    // Object and key start undefined because just the two member scopes fill them in, while
    // ReleaseReference frees both for whatever scope the reference has.
    RValue object{{0}, 0, VALUE_UNDEFINED};
    RValue key{{0}, 0, VALUE_UNDEFINED};
};

// Frees the object and the key but leaves id, index, scope and operand as they were. Callers rely
// on that when they build error texts after the release.
void ReleaseReference(Reference& ref)
{
    ValueFree(ref.object);
    ValueFree(ref.key);
}

// Takes the array index and the scope the operand says lie on the stack.
uint8_t* TakeReference(uint32_t word, const uint8_t* operandAt, uint8_t* top, Reference& ref)
{
    // The stack grows downward, so taking an item adds to top. The index lies on top and the scope
    // beneath it: an operand with neither VM_REF_NO_INDEX nor VM_REF_SCOPE_IN_WORD takes 4 + 4
    // bytes and returns top + 8. Reading them in the other order would exchange the two numbers.
    if (!VM_HasOperand(word)) return top;
    ref.operand = Get<uint32_t>(operandAt);
    ref.id = static_cast<int32_t>(ref.operand & VM_REF_ID_MASK);
    if ((ref.operand & VM_REF_NO_INDEX) == 0) {
        ref.index = Get<int32_t>(top);
        top += 4;
    }
    if (ref.operand & VM_REF_SCOPE_IN_WORD) {
        ref.scope = VM_Immediate(word);
    } else {
        ref.scope = Get<int32_t>(top);
        top += 4;
    }
    if (ref.operand & VM_REF_SCOPE_IS_ID) ref.scope += VARIABLE_ID_SLOT_BASE;
    // The member scopes' object (and key) lie beneath, when the word names them.
    if ((ref.operand & VM_REF_SCOPE_IN_WORD) &&
        (ref.scope == VM_SCOPE_MEMBER || ref.scope == VM_SCOPE_INDEXED_MEMBER)) {
        // The bits move out of the slot without a new reference, so the value now belongs to ref.
        // Once top has passed the slot, the caller has to free it through ReleaseReference.
        ref.object = Get<RValue>(top);
        top += 16;
        if (ref.scope == VM_SCOPE_INDEXED_MEMBER) {
            ref.key = Get<RValue>(top);
            top += 16;
        }
    }
    return top;
}

const char* UnitName(const VMState* state)
{
    return state->code->m_name != nullptr ? state->code->m_name : "";
}

const char* VariableName(const VMState* state, const Reference& ref)
{
    return Variable_NameOfId(UnitName(state), ref.scope, ref.id);
}

// Gives the cell itself, not a copy, so writes through it change the local. The result is null
// without a locals object or when the slot is outside 0 to m_slotCount - 1; it adds no slot.
// Callers treat null differently: a read fails, while a store is dropped silently.
RValue* LocalCell(VMState* state, int32_t id)
{
    KWObjectBase* locals = VM_Locals(state);
    const int32_t slot = id - VARIABLE_ID_SLOT_BASE;
    if (locals == nullptr || slot < 0 || slot >= locals->m_slotCount) return nullptr;
    return locals->GetSlot(slot);
}

// Undefined counts as set here. A variable that was given undefined therefore ends a scope search
// and can be read without the "not set" error.
bool IsSet(const RValue* cell)
{
    return cell != nullptr && ValueKind(*cell) != VALUE_UNSET;
}

// The first object along the locals object and its enclosing scopes whose
// slot of the id exists and is set.
RValue* ScopeChainCell(VMState* state, int32_t id)
{
    const int32_t slot = id - VARIABLE_ID_SLOT_BASE;
    for (KWObjectBase* scope = VM_Locals(state); scope != nullptr; scope = scope->m_scopeNext) {
        // A slot beyond this scope's count may still exist in an enclosing one, so the walk goes
        // on instead of giving up. A negative slot fits no scope and ends in null.
        if (slot < 0 || slot >= scope->m_slotCount) continue;
        RValue* cell = scope->GetSlot(slot);
        if (IsSet(cell)) return cell;
    }
    return nullptr;
}

// The object of a member access: an object value as it is, anything else
// converted; unset and undefined cannot be resolved. Null after a raise.
KWObjectBase* MemberObject(VMState* state, const Reference& ref, RValue& converted)
{
    const RValue& value = ref.object;
    // The pointer is borrowed from the reference, so ref.object must not be released before the
    // caller is done with the object.
    if (ValueKind(value) == VALUE_OBJECT && value.pObj != nullptr) return value.pObj;
    if (ValueKind(value) == VALUE_UNSET || ValueKind(value) == VALUE_UNDEFINED) {
        char text[512];
        std::snprintf(text, sizeof text, "Variable %s.%s(%d, %d) cannot be resolved.", Variable_TargetObjectName(ref.scope),
                      Variable_NameOfId(state->code->m_name, ref.scope, ref.id), ref.id, ref.index);
        // The two kinds raise different errors: a name that was never set is a reference error,
        // while one that holds undefined is a type error.
        if (ValueKind(value) == VALUE_UNSET) VM_RaiseReferenceError(state, text);
        else VM_RaiseTypeError(state, text);
        return nullptr;
    }
    ValueMakeUndefined(converted);
    // The hook reports success with 0. The kind is tested as well, because the last line reads
    // pObj out of the converted value.
    if (g_vmObjectHooks.toObject == nullptr || g_vmObjectHooks.toObject(converted, const_cast<RValue&>(value)) != 0 ||
        ValueKind(converted) != VALUE_OBJECT) {
        VM_RaiseTypeError(state, "unable to convert to object");
        return nullptr;
    }
    return converted.pObj;
}

// The key of an indexed member as a text (into `text`); false after a raise.
bool MemberKey(VMState* state, Reference& ref, RValue& text)
{
    // The text starts undefined so that the failure path can free it even when the hook is absent
    // or wrote nothing. After true the caller owns the text and has to free it.
    ValueMakeUndefined(text);
    if (g_vmObjectHooks.toString == nullptr || g_vmObjectHooks.toString(text, ref.key) != 0 ||
        ValueKind(text) != VALUE_STRING) {
        ValueFree(text);
        VM_RaiseTypeError(state, "could not convert array-style access key to a string");
        return false;
    }
    return true;
}

// The argument cell of scope -13: climb (id AND 0xFF00) / 256 enclosing
// scopes, then slot (id AND 0xFF) of the element holder of the Arguments
// object kept in that scope's slot 0. Null when there is none; `chainEnded`
// tells whether the scopes ran out.
RValue* ArgumentCell(VMState* state, int32_t id, bool& chainEnded)
{
    // For example id 0x0203 gives climb 2 and n 3: the fourth argument of the scope two levels out
    // from the locals object.
    const int32_t climb = (id & 0xFF00) >> 8, n = id & 0xFF;
    KWObjectBase* scope = VM_Locals(state);
    for (int32_t i = 0; i < climb && scope != nullptr; ++i) scope = scope->m_scopeNext;
    // Set before the other checks, so the caller can tell two nulls apart. Running out of scopes
    // is an error for a store, while a missing Arguments object or too high an argument number is
    // passed over.
    chainEnded = scope == nullptr;
    if (scope == nullptr || scope->m_slotCount < 1) return nullptr;
    const RValue* arguments = scope->GetSlot(0);
    // The element holder sits in slot 1 of the Arguments object, which is why at least two slots
    // are needed before it is read.
    if (ValueKind(*arguments) != VALUE_OBJECT || arguments->pObj == nullptr || arguments->pObj->m_slotCount < 2) return nullptr;
    const RValue* holder = arguments->pObj->GetSlot(1);
    if (ValueKind(*holder) != VALUE_OBJECT || holder->pObj == nullptr || n >= holder->pObj->m_slotCount) return nullptr;
    return holder->pObj->GetSlot(n);
}

bool ReadMember(VMState* state, Reference& ref, RValue* out)
{
    RValue converted;
    ValueMakeUndefined(converted);
    KWObjectBase* object = MemberObject(state, ref, converted);
    // Returns true even after a raise, so PushVariable does not add its own "Variable Get" error.
    // The result stays unset and takes the path for unset values there.
    if (object == nullptr || g_vmObjectHooks.getMember == nullptr) return true;
    if (ref.scope == VM_SCOPE_MEMBER) {
        g_vmObjectHooks.getMember(*out, object, Variable_NameOfId(state->code->m_name, ref.scope, ref.id));
        return true;
    }
    RValue objectValue;
    // The indexed hook expects a value and not a bare object pointer, so the object is wrapped
    // first. The key goes in as it came from the stack, without the text conversion that stores
    // and deletes use.
    ValueMakeObjectPointer(objectValue, object);
    if (g_vmObjectHooks.getIndexed != nullptr) g_vmObjectHooks.getIndexed(*out, objectValue, ref.key);
    return true;
}

KWObjectBase* GlobalOrSelf(VMState* state, int32_t id)
{
    return Variable_GlobalFlag(id) == 1 ? g_globalObject : state->self;
}

// Reads the variable into `out` (which starts unset); false when the read failed.
bool ReadVariable(VMState* state, Reference& ref, RValue* out)
{
    switch (ref.scope) {
    case VM_SCOPE_MEMBER:
    case VM_SCOPE_INDEXED_MEMBER: return ReadMember(state, ref, out);
    case VM_SCOPE_ARGUMENT: {
        bool chainEnded = false;
        // A missing argument leaves the result unset but is still a successful read; PushVariable
        // then turns it into undefined.
        if (const RValue* cell = ArgumentCell(state, ref.id, chainEnded)) ValueCopy(*out, *cell);
        return true;
    }
    case SCOPE_SELF: return Variable_GetByIndex(state->self, ref.id, ref.index, out);
    case SCOPE_OTHER: return Variable_GetByIndex(state->other, ref.id, ref.index, out);
    // The flag makes PushVariable choose the "Unable to find any instance" message over the
    // general one.
    case SCOPE_NOONE: ArrayIndexError.noInstanceFlag = 1; return false;
    case SCOPE_GLOBAL: return Variable_GetGlobal(ref.id, ref.index, out);
    case VM_SCOPE_GLOBAL_OR_SELF: return Variable_GetByIndex(GlobalOrSelf(state, ref.id), ref.id, ref.index, out);
    case SCOPE_LOCAL: {
        RValue* cell = LocalCell(state, ref.id);
        return cell != nullptr && ArrayGetElement(*out, *cell, ref.index);
    }
    case VM_SCOPE_LOCAL_OR_SELF: {
        RValue* cell = LocalCell(state, ref.id);
        // Just an unset or missing local falls through to the running instance. A local holding
        // undefined is read as it is.
        if (IsSet(cell)) return ArrayGetElement(*out, *cell, ref.index);
        return Variable_GetByIndex(state->self, ref.id, ref.index, out);
    }
    case VM_SCOPE_STATIC_CHAIN: return Variable_GetInChain(ref.id, ref.index, out);
    case VM_SCOPE_SCOPE_CHAIN: {
        RValue* cell = ScopeChainCell(state, ref.id);
        // No set cell in the chain counts as a successful read of an unset variable, unlike a
        // missing slot in SCOPE_LOCAL, which fails the read.
        return cell == nullptr || ArrayGetElement(*out, *cell, ref.index);
    }
    case VM_SCOPE_UNSET: return true;
    default:
        // Scopes from 0 up and SCOPE_ALL name a target to look up. An index error keeps priority:
        // the missing-instance flag is raised just when the lookup failed for another reason.
        // Other negative scopes fail with no flag and get the general message.
        if (ref.scope == SCOPE_ALL || ref.scope >= 0) {
            const bool found = Variable_GetByTarget(ref.scope, ref.id, ref.index, out);
            if (!found && !ArrayIndexError.indexFlag) ArrayIndexError.noInstanceFlag = 1;
            return found;
        }
        return false;
    }
}

void ReportIndexError(VMState* state, const char* what, const Reference& ref)
{
    // The numbers come from the shared ArrayIndexError record, so the report has to come before
    // another variable access can overwrite it.
    const ArrayIndexErrorRecord& e = ArrayIndexError;
    VMError(state, "%s :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)", what, e.row,
            e.column, e.rowCount, e.rowLength, ref.scope, VariableName(state, ref), ref.id, ref.index);
}

// The object whose variable a read went to: the running or the other
// instance's for the scopes that read them.
const char* ReadObjectName(const VMState* state, int32_t scope)
{
    // VM_SCOPE_LOCAL_OR_SELF is named after the running instance because an unset local makes
    // ReadVariable go on to that instance.
    switch (scope) {
    case SCOPE_SELF:
    case VM_SCOPE_LOCAL_OR_SELF: return Variable_InstanceObjectName(state->self);
    case SCOPE_OTHER: return Variable_InstanceObjectName(state->other);
    default: return Variable_TargetObjectName(scope);
    }
}

void ReportNoInstance(VMState* state, int32_t scope)
{
    VMError(state, "Unable to find any instance for object index '%d' name '%s'", scope,
            Variable_TargetObjectName(scope));
}

uint8_t* PushVariable(uint32_t word, uint8_t* top, const uint8_t* operand, VMState* state)
{
    Reference ref;
    top = TakeReference(word, operand, top, ref);
    // The whole record is cleared before the read, since its flags choose the error message below;
    // one left from an earlier instruction would give the wrong report.
    ArrayIndexError = {};
    RValue value;
    value.v64 = 0;
    value.flags = 0;
    // Starting as unset, and not as undefined, lets the code below tell a variable that was never
    // written from one that holds undefined.
    value.kind = VALUE_UNSET;
    if (!ReadVariable(state, ref, &value)) {
        ReleaseReference(ref);
        if (ArrayIndexError.indexFlag) ReportIndexError(state, "Push", ref);
        else if (ArrayIndexError.noInstanceFlag) ReportNoInstance(state, ref.scope);
        else VMError(state, "Push :: Execution Error - Variable Get %d.%s(%d, %d)", ref.scope, VariableName(state, ref), ref.id, ref.index);
        // A failed read still pushes a full 16-byte value, so the instructions that follow find
        // the stack at the depth they expect.
        ValueFree(value);
        return Push(top, value);
    }
    ReleaseReference(ref);
    if (ValueKind(value) == VALUE_UNSET) {
        // The object runtime reads what was never set as undefined.
        if (!g_ScriptObjectsOn)
            VMError(state, "Variable %s.%s(%d, %d) not set before reading it.", ReadObjectName(state, ref.scope),
                    VariableName(state, ref), ref.id, ref.index);
        ValueMakeUndefined(value);
    }
    VMSlot::DetachOwner(value, &value);
    return Push(top, value);
}

} // namespace

// Reads the item without moving top; the caller adds VM_SlotSize(type) itself. For values and
// strings ownership passes to the result, so the slot must not be freed as well.
RValue VM_ValueFromSlot(int type, const uint8_t* at, bool onTop)
{
    RValue v;
    switch (type) {
    case VM_DOUBLE: ValueMakeReal(v, Get<double>(at)); break;
    case VM_INT32: ValueMakeReal(v, Get<int32_t>(at)); break;
    case VM_INT64:
        // DoPop passes true when the value lies above its reference, and a 64-bit integer then
        // becomes a double. Beyond 2^53 this rounds: 9007199254740993 is stored as
        // 9007199254740992.
        if (onTop) ValueMakeReal(v, static_cast<double>(Get<int64_t>(at)));
        else ValueMakeInt64(v, Get<int64_t>(at));
        break;
    case VM_BOOL: ValueMakeBool(v, Get<int32_t>(at) != 0); break;
    case VM_VARIABLE: v = Get<RValue>(at); break;
    case VM_STRING:
        v.v64 = 0;
        v.flags = 0;
        v.kind = VALUE_STRING;
        v.pString = VM_StringTake(Get<uint32_t>(at));
        break;
    default: ValueMakeUndefined(v); break;
    }
    return v;
}

namespace {

// Stores into a member of an object value (nothing for other values).
void StoreMember(VMState* state, Reference& ref, RValue* value)
{
    // A store does not convert the target to an object as MemberObject does for reads. A target
    // that is not an object drops the store.
    if (ValueKind(ref.object) != VALUE_OBJECT || ref.object.pObj == nullptr || g_vmObjectHooks.putMember == nullptr) return;
    if (ref.scope == VM_SCOPE_MEMBER) {
        g_vmObjectHooks.putMember(ref.object.pObj, Variable_NameOfId(state->code->m_name, ref.scope, ref.id), *value);
        return;
    }
    RValue text;
    // MemberKey has already freed the text and raised the error when it returns false, so there is
    // nothing left to clean up here.
    if (!MemberKey(state, ref, text)) return;
    g_vmObjectHooks.putMember(ref.object.pObj, ValueStringText(text), *value);
    ValueFree(text);
}

// Stores the value; false when the store failed.
bool StoreVariable(VMState* state, Reference& ref, RValue* value)
{
    switch (ref.scope) {
    case VM_SCOPE_MEMBER:
    case VM_SCOPE_INDEXED_MEMBER: StoreMember(state, ref, value); return true;
    case VM_SCOPE_ARGUMENT: {
        bool chainEnded = false;
        RValue* cell = ArgumentCell(state, ref.id, chainEnded);
        if (chainEnded) {
            VMError(state, "Unable to find any instance for argument scope '%d / %d'", ref.id & 0xFF, (ref.id & 0xFF00) >> 8);
        } else if (cell != nullptr) {
            RValue copy;
            // The copy is taken before the old content is released. If both share one string or
            // array, the copy's reference keeps it alive through the release. Store frees its own
            // value later, so the cell needs this separate reference.
            ValueCopy(copy, *value);
            VMSlot::DetachOwner(copy, &copy);
            ValueRelease(*cell);
            *cell = copy;
        }
        return true;
    }
    case SCOPE_SELF: return Variable_SetByIndex(state->self, ref.id, ref.index, value);
    case SCOPE_OTHER: return Variable_SetByIndex(state->other, ref.id, ref.index, value);
    // This store has no result to pass on, so Store learns of a failure here from the index flag
    // alone.
    case SCOPE_GLOBAL: Variable_SetGlobal(ref.id, ref.index, value); return true;
    case VM_SCOPE_GLOBAL_OR_SELF:
    case VM_SCOPE_LOCAL_OR_SELF:
        if (Variable_GlobalFlag(ref.id) == 1) {
            Variable_SetGlobal(ref.id, ref.index, value);
            return true;
        }
        return Variable_SetByIndex(state->self, ref.id, ref.index, value);
    case SCOPE_LOCAL:
        if (RValue* cell = LocalCell(state, ref.id)) ArraySetElement(*cell, *value, ref.index);
        return true;
    case VM_SCOPE_STATIC_CHAIN: Variable_SetInChain(ref.id, ref.index, value); return true;
    case VM_SCOPE_SCOPE_CHAIN: {
        RValue* cell = ScopeChainCell(state, ref.id);
        // ScopeChainCell skips unset cells, so a name has to be set before it can be stored to.
        // The declare form in DoPop provides this by making the cell undefined first.
        if (cell == nullptr) return false;
        ArraySetElement(*cell, *value, ref.index);
        return true;
    }
    default:
        if (ref.scope >= 0) return Variable_SetByTarget(ref.scope, ref.id, ref.index, value);
        // The error is reported here and the result is still true, which keeps Store from adding
        // its "read only variable?" message.
        VMError(state, "Pop :: Execution Error - Variable references invalid object (%d).%s", ref.scope,
                VariableName(state, ref));
        return true;
    }
}

void Store(VMState* state, Reference& ref, RValue& value)
{
    // Clears bit 1 of the flags and keeps the rest, so flags 3 becomes 1. This changes the popped
    // value before it is stored.
    if (ref.operand & VM_REF_CLEAR_FLAG) value.flags &= ~2u;
    if (g_ScriptObjectsOn && ValueKind(value) == VALUE_UNSET) {
        char text[512];
        std::snprintf(text, sizeof text, "Attempting to set variable %s to an invalid value", VariableName(state, ref));
        ReleaseReference(ref);
        VM_RaiseReferenceError(state, text);
        return;
    }
    // Just this flag needs clearing, as it is the one tested after the store. It outranks the
    // plain failure message because it carries the index and its limits.
    ArrayIndexError.indexFlag = 0;
    const bool stored = StoreVariable(state, ref, &value);
    ReleaseReference(ref);
    if (ArrayIndexError.indexFlag) ReportIndexError(state, "Pop", ref);
    else if (!stored)
        VMError(state, "Pop :: Execution Error - Variable set failed %s - read only variable?", VariableName(state, ref));
    ValueFree(value);
}

// Delete: the result of the delete as a bool value (locals only while the
// script-object runtime is off).
uint8_t* DeleteVariable(VMState* state, Reference& ref, uint8_t* top)
{
    bool deleted = false;
    const bool member = ref.scope == VM_SCOPE_MEMBER || ref.scope == VM_SCOPE_INDEXED_MEMBER;
    if (member && ValueKind(ref.object) == VALUE_OBJECT && ref.object.pObj != nullptr && g_vmObjectHooks.deleteMember) {
        RValue text, result;
        // The result starts undefined because it is pushed even when MemberKey fails and the
        // delete hook does not run.
        ValueMakeUndefined(result);
        const bool named = ref.scope == VM_SCOPE_MEMBER;
        if (named || MemberKey(state, ref, text)) {
            // The name may point into text, so text is freed after the hook has returned. A plain
            // member name comes from the id and leaves text unused.
            const char* name = named ? Variable_NameOfId(state->code->m_name, ref.scope, ref.id) : ValueStringText(text);
            g_vmObjectHooks.deleteMember(result, ref.object.pObj, name);
            if (!named) ValueFree(text);
        }
        ReleaseReference(ref);
        return Push(top, result);
    }
    if (member && ValueKind(ref.object) == VALUE_UNSET) VM_RaiseReferenceError(state, "Cannot find variable to delete");
    ReleaseReference(ref);
    if (ref.scope == SCOPE_LOCAL) {
        const RValue* cell = LocalCell(state, ref.id);
        deleted = cell != nullptr && ValueKind(*cell) == VALUE_UNDEFINED;
    } else if (ref.scope == VM_SCOPE_STATIC_CHAIN) {
        deleted = Variable_DeleteInChain(ref.id, ref.index);
    }
    RValue result;
    ValueMakeBool(result, deleted);
    return Push(top, result);
}

// The swap form of pop: the top item moves beneath the e bytes under it,
// then d bytes are dropped.
uint8_t* PopSwap(uint32_t word, uint8_t* top)
{
    const int s = VM_SlotSize(VM_SecondType(word));
    // Both counts are signed bytes in units of 4 bytes, and e must not be negative because it
    // becomes a copy size. With a 16-byte item and low bits 0x0101, e and d are both 4: the value
    // moves beneath a 4-byte item, which is then dropped, leaving the value alone.
    const int e = static_cast<int8_t>(word & 0xFF) * 4;
    const int d = static_cast<int8_t>((word >> 8) & 0xFF) * 4;
    uint8_t item[16];
    std::memcpy(item, top, static_cast<size_t>(s));
    // Source and target overlap when e is greater than s, hence memmove. The item was saved first
    // because this move overwrites it.
    std::memmove(top, top + s, static_cast<size_t>(e));
    std::memcpy(top + e, item, static_cast<size_t>(s));
    return top + d;
}

// Copies one stack item of the type (strings get a record of their own).
void CopyItem(uint8_t* to, const uint8_t* from, int type)
{
    switch (type) {
    case VM_VARIABLE: {
        // The source is read as raw bits and not freed: the original slot keeps its reference and
        // ValueCopy adds one for the new slot.
        const RValue source = Get<RValue>(from);
        RValue copy;
        ValueCopy(copy, source);
        VMSlot::DetachOwner(copy, &copy);
        Put(to, copy);
        break;
    }
    case VM_STRING: {
        // Peeking leaves the handle in the source slot valid. The new record is made from the
        // text, so the two slots can be released independently.
        const StringRecord* record = VM_StringPeek(Get<uint32_t>(from));
        Put(to, VM_StringHandle(record != nullptr ? StringRecordFromText(record->text) : nullptr));
        break;
    }
    default: std::memcpy(to, from, static_cast<size_t>(VM_SlotSize(type))); break;
    }
}

} // namespace

VM_HANDLER(DoPush)
{
    // Each case moves top by the size of its type: 8 bytes for doubles and 64-bit integers, 4 for
    // the smaller numbers and string handles, 16 for variables.
    switch (VM_FirstType(word)) {
    case VM_DOUBLE:
    case VM_INT64:
        top -= 8;
        std::memcpy(top, operand, 8);
        return top;
    case VM_FLOAT:
    case VM_INT32:
    case VM_BOOL:
        top -= 4;
        std::memcpy(top, operand, 4);
        return top;
    case VM_STRING: return Push(top, VM_StringHandle(Code_StringRecord(Get<int32_t>(operand))));
    case VM_DEBUG_STRING: {
        const auto watchString = g_vmDebugHooks.watchString;
        // Without a debug hook or a text, the handle of a null record is pushed, so the stack
        // depth does not depend on a debugger being present.
        const char* text = watchString != nullptr ? watchString(Get<int32_t>(operand)) : nullptr;
        return Push(top, VM_StringHandle(text != nullptr ? StringRecordFromText(text) : nullptr));
    }
    case VM_IMMEDIATE: return Push(top, static_cast<int32_t>(VM_Immediate(word)));
    case VM_VARIABLE: return PushVariable(word, top, operand, state);
    default: return top;
    }
}

// push.l / push.g: a copy of a local or global slot.
static uint8_t* PushSlot(uint8_t* top, const uint8_t* operand, VMState* state, bool local)
{
    const int32_t id = static_cast<int32_t>(Get<uint32_t>(operand) & VM_REF_ID_MASK);
    RValue* cell = local ? LocalCell(state, id) : (g_globalObject ? g_globalObject->GetSlot(id - VARIABLE_ID_SLOT_BASE) : nullptr);
    if (!IsSet(cell)) {
        VMError(state, "%s variable %s(%d, %d) not set before reading it.", local ? "local" : "global",
                Variable_NameOfId(UnitName(state), local ? SCOPE_LOCAL : SCOPE_GLOBAL, id), id, ARRAY_INDEX_NONE);
        // Undefined is pushed after the error so that the slot exists for the next instruction.
        RValue undefined;
        ValueMakeUndefined(undefined);
        return Push(top, undefined);
    }
    // A whole read: an array without owner gets the variable as owner.
    if (ValueKind(*cell) == VALUE_ARRAY && cell->pArray != nullptr && cell->pArray->owner == nullptr)
        cell->pArray->owner = cell;
    // The owner was set on the shared array before this copy, and PushCopy clears an owner only
    // when it is the temporary copy, so the variable stays the owner.
    return VMSlot::PushCopy(top, *cell);
}

VM_HANDLER(DoPushLocal)
{
    (void)word;
    return PushSlot(top, operand, state, true);
}

VM_HANDLER(DoPushGlobal)
{
    (void)word;
    return PushSlot(top, operand, state, false);
}

VM_HANDLER(DoPushBuiltin)
{
    (void)word;
    const int32_t index = static_cast<int32_t>(Get<uint32_t>(operand) & VM_REF_ID_MASK);
    RValue value;
    // Undefined is the result for an index out of range and for a variable without a getter; both
    // still push a value.
    ValueMakeUndefined(value);
    const BuiltinVariable* variable = BuiltinVariable_Get(index);
    if (variable == nullptr) {
        VMError(state, "DoPushBuiltin :: variable index is out of range %d max is %d", index, BuiltinVariable_Count());
    } else if (variable->getter != nullptr) {
        // The getter runs with a null first argument and without an index, so this form does not
        // involve the running instance.
        variable->getter(nullptr, ARRAY_INDEX_NONE, &value);
    }
    VMSlot::DetachOwner(value, &value);
    return Push(top, value);
}

VM_HANDLER(DoPushImmediate)
{
    (void)operand;
    (void)state;
    return Push(top, static_cast<int32_t>(VM_Immediate(word)));
}

VM_HANDLER(DoPop)
{
    const int where = VM_FirstType(word);
    const int type = VM_SecondType(word);
    // Tested first because the swap form has no variable reference; its word holds byte counts
    // that TakeReference would misread.
    if (where == VM_IMMEDIATE) return PopSwap(word, top);
    Reference ref;
    if (where == VM_INT32) {
        // The value on top, the reference beneath it.
        RValue value = VM_ValueFromSlot(type, top, true);
        // The value's slot is skipped before the reference is taken, since the index and scope lie
        // beneath it. The form further down has the opposite layout and takes the reference first.
        top = TakeReference(word, operand, top + VM_SlotSize(type), ref);
        Store(state, ref, value);
        return top;
    }
    if (where != VM_VARIABLE) {
        VMError(state, "Pop :: Execution Error - Instruction malformed");
        return top;
    }
    top = TakeReference(word, operand, top, ref);
    // Delete and declare have no value on the stack, so both must leave before the value is read
    // and top moves past it.
    if (type == VM_DELETE) return DeleteVariable(state, ref, top);
    if (type == VM_DECLARE) {
        // The excluded id is slot 0, where ArgumentCell expects the Arguments object; declaring it
        // would wipe that object out. For other ids undefined marks the local as set, so
        // ScopeChainCell can find it.
        if (ref.scope == VM_SCOPE_SCOPE_CHAIN && ref.id != VARIABLE_ID_SLOT_BASE) {
            if (RValue* cell = LocalCell(state, ref.id)) ValueSetUndefined(*cell);
        }
        return top;
    }
    RValue value = VM_ValueFromSlot(type, top, false);
    top += VM_SlotSize(type);
    Store(state, ref, value);
    return top;
}

VM_HANDLER(DoPopLocalFast)
{
    Reference ref;
    top = TakeReference(word, operand, top, ref);
    // The slot is read as a full value whatever type the word names, and the store bypasses Store
    // with its flag clearing and error reports. The value is freed even when the local has no
    // slot.
    RValue value = Get<RValue>(top);
    if (RValue* cell = LocalCell(state, ref.id)) ArraySetElement(*cell, value, ref.index);
    ValueFree(value);
    return top + 16;
}

VM_HANDLER(DoPopNull)
{
    (void)operand;
    if (word >= VM_BREAK_WORD) {
        // Of the break words just the array check acts here. It looks at the index on top and
        // leaves it there for the instruction that uses it; valid indexes run from 0 to
        // ARRAY_ROW_STRIDE - 1.
        if ((word & 0xFFFF) != VM_BREAK_ARRAY_CHECK) return top;
        const int32_t index = Get<int32_t>(top);
        if (index < 0) VMError(state, "Array index must be +'ve");
        else if (index >= ARRAY_ROW_STRIDE) VMError(state, "Array index must be < %d", ARRAY_ROW_STRIDE);
        return top;
    }
    switch (VM_FirstType(word)) {
    case VM_DOUBLE:
    case VM_INT64: return top + 8;
    case VM_FLOAT:
    case VM_INT32:
    case VM_BOOL: return top + 4;
    // A string slot holds a handle with a record behind it, so dropping the 4 bytes alone would
    // leak the record.
    case VM_STRING: StringRecordRelease(VM_StringTake(Get<uint32_t>(top))); return top + 4;
    case VM_VARIABLE: {
        RValue value = Get<RValue>(top);
        ValueFree(value);
        return top + 16;
    }
    default: return top;
    }
}

VM_HANDLER(DoDup)
{
    (void)operand;
    const int type = VM_FirstType(word);
    // A non-zero second byte without bit 0x8000 selects swap mode, so a plain duplicate can hold n
    // up to 255 at most.
    if ((word & 0xFF00) != 0 && (word & 0x8000) == 0) {
        // Swap mode: the top a values move beneath the next b values.
        if (type != VM_VARIABLE) {
            Error_Raise("Argument type %d currently unhandled by DoDup swap mode", type);
            VM::Stop(state);
            return top;
        }
        // Each count is a 4-bit number of 16-byte values. Low bits 0x0112 give a = 16 and b = 32:
        // the top value moves beneath the two under it.
        const size_t a = ((word >> 4) & 0xF) * 16, b = (word & 0xF) * 16;
        std::vector<uint8_t> moved(top, top + a);
        std::memmove(top, top + a, b);
        std::memcpy(top + b, moved.data(), a);
        return top;
    }
    const int size = VM_SlotSize(type);
    // In the plain form n = 0 copies the top item and n = 1 the top two. With bit 0x8000 a single
    // item is copied from depth n: low bits 0x8002 copy the third item from the top.
    const int32_t n = static_cast<int32_t>(word & 0x7FFF);
    const bool single = (word & 0x8000) != 0;
    const int32_t count = single ? 1 : n + 1;
    // Reserve may return a different top, so the source address is worked out after it. When it
    // has stopped the machine, nothing is copied.
    top = VM::Reserve(top, int64_t(count) * size, state);
    if (state->stopped) return top;
    const uint8_t* from = single ? top + static_cast<ptrdiff_t>(n) * size : top;
    top -= static_cast<ptrdiff_t>(count) * size;
    // The copied block ends where the old top began, so the ranges do not overlap, and copying
    // upward in step keeps the items in their order.
    for (int32_t i = 0; i < count; ++i) CopyItem(top + i * size, from + i * size, type);
    return top;
}
