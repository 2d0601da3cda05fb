/*
 * Prepares a code buffer for execution by walking its bytecode twice: once to count instructions,
 * once to give each a handler and its index in the offset map. The same walk classifies the local
 * slot each instruction names, which yields the slot bounds, the list of named locals and the
 * Arguments object flag. Decoding comes last and takes the filled buffer. The tables belong to the
 * buffer and are freed with it.
 */
#include "Code/VM_Buffer.h"

#include "Code/Code_Function.h"
#include "Code/Code_Variable.h"
#include "Code/VM_Decode.h"
#include "Code/VM_Handlers.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstring>

// Indexed by the low five bits of the opcode byte, so the order must match the VM_OP_ numbers.
// Entries 30 and 31 share one routine.
const VMHandlerRoutine g_vmHandlers[32] = {
    DoPush,   DoPushLocal, DoPushGlobal, DoPushBuiltin, DoPushImmediate, DoPop,        DoDup,         DoConv,
    DoMul,    DoDiv,       DoRem,        DoMod,         DoAdd,           DoSub,        DoAnd,         DoOr,
    DoXor,    DoNeg,       DoNot,        DoShl,         DoShr,           DoSet,        DoBranch,      DoBranchTrue,
    DoBranchFalse, DoCall, DoPushEnv,    DoPopEnv,      DoRet,           DoExit,       DoPopNull,     DoPopNull,
};

namespace {

const char* const kBufferSource = "Files/Code/VMBuffer";

// The pre-decoded handler of one instruction: the table's, or a fast form.
VMHandlerRoutine HandlerFor(uint32_t word, const uint8_t* operand)
{
    const int handler = VM_HandlerOf(word);
    if (handler == VM_OP_POP && VM_FirstType(word) == VM_VARIABLE && VM_SecondType(word) == VM_VARIABLE &&
        VM_Immediate(word) == -7 && VM_HasOperand(word))
        return DoPopLocalFast;
    // 0x52 is second type 5 (variable) over first type 2 (int32); other conversions keep the
    // general handler.
    if (handler == VM_OP_CONV && VM_Variant(word) == 0 && ((word >> 16) & 0xFF) == 0x52) return DoConvIntToReal;
    if (handler == VM_OP_CALL && VM_FirstType(word) == VM_INT32 && VM_HasOperand(word)) {
        int32_t id;
        std::memcpy(&id, operand, 4);
        // Tested before the script range, so this id gets the general call whatever its value.
        if (id == ROUTINE_ID_SCRIPT_EXECUTE || id >= ROUTINE_ID_EXTENSION_BASE) return DoCall;
        return id < ROUTINE_ID_SCRIPT_BASE ? DoCallBuiltinFast : DoCallScriptFast;
    }
    return g_vmHandlers[handler];
}

// Both lie below -1, so they can't be mistaken for a slot or for "none".
constexpr int32_t kScopeFromStack = -2;
constexpr int32_t kArgumentReference = -3;

// The local slot an instruction names, -1 for none, kScopeFromStack when its
// reference takes the scope from the stack, or kArgumentReference for an
// argument (an element of the Arguments object in local slot 0).
int32_t LocalSlotNamed(uint32_t word, const uint8_t* operand)
{
    if (!VM_HasOperand(word)) return -1;
    const int handler = VM_HandlerOf(word);
    const int first = VM_FirstType(word);
    const bool reference = (handler == VM_OP_PUSH && first == VM_VARIABLE) ||
                           (handler == VM_OP_POP && (first == VM_VARIABLE || first == VM_INT32));
    if (handler != VM_OP_PUSH_LOCAL && !reference) return -1;
    uint32_t operandWord;
    std::memcpy(&operandWord, operand, 4);
    // Ids below the slot base come out negative and are reported as -1.
    const auto slot = static_cast<int32_t>(operandWord & VM_REF_ID_MASK) - VARIABLE_ID_SLOT_BASE;
    if (handler == VM_OP_PUSH_LOCAL) return slot >= 0 ? slot : -1;
    const int32_t scope = VM_Immediate(word);
    // The fast local store takes the local whatever the reference says.
    if (HandlerFor(word, operand) == DoPopLocalFast) return slot >= 0 ? slot : -1;
    if ((operandWord & VM_REF_SCOPE_IN_WORD) == 0) return kScopeFromStack;
    if ((operandWord & VM_REF_SCOPE_IS_ID) != 0) return -1;
    switch (scope) {
    case SCOPE_LOCAL:
    case VM_SCOPE_LOCAL_OR_SELF:
    case VM_SCOPE_STATIC_CHAIN:
    case VM_SCOPE_SCOPE_CHAIN: return slot >= 0 ? slot : -1;
    case VM_SCOPE_ARGUMENT: return kArgumentReference;
    default: return -1;
    }
}

} // namespace

VMBuffer::~VMBuffer()
{
    MemoryManager::Free(handlers);
    MemoryManager::Free(offsetMap);
    MemoryManager::Free(decoded);
}

void VMBuffer::Prepare()
{
    if (handlers != nullptr) return;
    // Code is checked at load: every instruction lies inside the buffer.
    int32_t count = 0;
    // Must step exactly as the filling loop below, or the tables would be too small for it.
    for (int32_t at = 0; at < size; at += static_cast<int32_t>(VM_InstructionLength(WordAt(at)))) ++count;
    handlers = static_cast<VMHandlerRoutine*>(
        MemoryManager::Alloc(sizeof(VMHandlerRoutine) * static_cast<size_t>(count + 1), kBufferSource, __LINE__, true));
    offsetMap = static_cast<int32_t*>(
        MemoryManager::Alloc(sizeof(int32_t) * static_cast<size_t>(size / 4 + 1), kBufferSource, __LINE__, true));
    int32_t index = 0;
    int32_t highestSlot = -1;
    bool scopeFromStack = false;
    for (int32_t at = 0; at < size; ++index) {
        const uint32_t word = WordAt(at);
        offsetMap[at / 4] = index;
        // The operand address may be the end of the code for a last instruction without operand;
        // both helpers test the operand bit before reading it.
        handlers[index] = HandlerFor(word, code + at + 4);
        const int32_t named = LocalSlotNamed(word, code + at + 4);
        scopeFromStack |= named == kScopeFromStack;
        readsArgumentsObject |= named == kScopeFromStack || named == 0;
        // An argument access needs slot 0 present, yet does not by itself set
        // readsArgumentsObject.
        const int32_t slot = named == kArgumentReference ? 0 : named;
        highestSlot = std::max(highestSlot, slot);
        if (slot >= 0) namedLocals.push_back(slot);
        at += static_cast<int32_t>(VM_InstructionLength(word));
    }
    // Naming slots 0 and 3 gives 4; naming none gives 0.
    localSlots = scopeFromStack ? -1 : highestSlot + 1;
    // unique drops only neighbouring duplicates, hence the sort first.
    std::sort(namedLocals.begin(), namedLocals.end());
    namedLocals.erase(std::unique(namedLocals.begin(), namedLocals.end()), namedLocals.end());
    if (scopeFromStack) namedLocals.clear();
    // With instructions of 4, 8 and 4 bytes, entries 0, 1 and 3 hold 0, 1 and 2, and entry 4 holds
    // 3.
    if (size % 4 == 0) offsetMap[size / 4] = count;
    decoded = VM_Decode(*this, count);
    fastLocalSlots = VM_DecodedLocalSlots(decoded, count);
}
