// The bodies of the debugger's query commands. Every handle, index and
// offset a request carries is looked up in the runner's own tables first;
// a request cut short answers with what it could read.
#include "Platform/Console.h"
#include "Base/Error.h"
#include "Buffer/Buffer_Manager.h"
#include "Code/Code_Function.h"
#include "Code/Code_Main.h"
#include "Code/Code_Object.h"
#include "Code/Code_Variable.h"
#include "Code/VM_Buffer.h"
#include "Code/VM_Check.h"
#include "Code/VM_Debug.h"
#include "Code/VM_Exec.h"
#include "Debug/Debug_Link.h"
#include "Debug/Debug_Profiler.h"
#include "Debug/Debug_Wire.h"
#include "Debug/Debug_Writers.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_Readback.h"
#include "Graphics_API/Graphics_Surface.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Graphics_TextureObject.h"
#include "Object/Object_Instance.h"
#include "Object/Object_InstanceMap.h"
#include "Option/Option_Header.h"
#include "Option/Option_RunnerState.h"
#include "Platform/MemoryManager.h"
#include "Run/Run_Frame.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// At most this many rows of one array go out per request entry, so a longer array is fetched in
// steps: first = 10 asks for rows 10 to 19.
constexpr int32_t kArrayWindow = 10;
// Pages are named by number in the request, so page 3 starts at byte 3072.
constexpr int32_t kBufferPage = 1024;
// Operand word that ReadWatch writes over each string placeholder of a watch. The texts themselves
// stay in s_watchStrings, where Debug_WatchString finds them by index.
constexpr uint32_t kWatchStringOperand = 0xC0070000u;
constexpr const char* kUnableToEvaluate = "Unable to evaluate";

// The strings of the watch being evaluated.
std::vector<std::string> s_watchStrings;
// Self and other of a watch evaluated while the game is not inside code.
CInstance* s_watchInstance = nullptr;

// Both request words are read before the reply is begun, and the reply is written in full even
// when they ran short. Only the settings at the end depend on a complete request, so a truncated
// one leaves recording and frame waiting as they were.
void Status(IBuffer* reply, DebugReader& request)
{
    const uint32_t echo = request.U32();
    const int32_t flags = request.S32();
    Debug_PutU32(reply, g_RunGlobals.paused ? 1u : 0u);
    Debug_PutU32(reply, echo);
    Debug_PutS32(reply, Debug_TakeAverageFrameRate());
    Debug_PutU32(reply, Debug_MemoryInUse());
    Debug_PutU64(reply, 0);
    Debug_WriteOutput(reply);
    g_profiler.WriteDebuggerBlock(reply);
    if (request.Failed()) return;
    // Applied after the profiler block is written, so that block still belongs to the previous
    // setting. Bit 0 turns recording on and bit 1 turns the frame wait off: flags 3 records
    // without waiting, flags 0 does neither and waits.
    g_profiler.SetDebuggerRecording((flags & 1) != 0);
    DebugFrameWait = (flags & 2) == 0;
}

// The requested count is only an upper bound: the loop ends at the first id that can't be read,
// and the section counts the entries really added. An id without an instance still gets an entry,
// its id followed by 0.
void Instances(IBuffer* reply, DebugReader& request)
{
    const uint32_t count = request.U32();
    DebugCountedSection section(reply);
    for (uint32_t i = 0; i < count; ++i) {
        const auto id = static_cast<int32_t>(request.U32());
        if (request.Failed()) break;
        Debug_PutU32(reply, static_cast<uint32_t>(id));
        // A negative id is answered as not found without asking the map.
        CInstance* instance = id >= 0 ? InstanceMap::Find(id) : nullptr;
        Debug_PutU32(reply, instance != nullptr ? 1u : 0u);
        if (instance != nullptr) Debug_WriteInstanceBuiltins(reply, instance);
        section.Add();
    }
    section.Close();
}

// Each handle is echoed and then resolved through Debug_LiveObject rather than used as a pointer.
// When that gives null, the entry ends after the 0 flag and no properties follow.
void Objects(IBuffer* reply, DebugReader& request)
{
    const uint32_t count = request.U32();
    DebugCountedSection section(reply);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t handle = request.U64();
        if (request.Failed()) break;
        Debug_PutU64(reply, handle);
        KWObjectBase* object = Debug_LiveObject(handle);
        Debug_PutU32(reply, object != nullptr ? 1u : 0u);
        if (object != nullptr) Debug_WriteObjectProperties(reply, object, true);
        section.Add();
    }
    section.Close();
}

// Patches a word of the watch's code; false when it lies outside it.
bool PatchWord(std::vector<uint8_t>& code, int64_t at, uint32_t word, uint32_t keepMask)
{
    // The offset is 64-bit so that adding 4 to any 32-bit request value cannot wrap. With 8 bytes
    // of code, offset 4 is accepted and offset 5 is refused.
    if (at < 0 || at + 4 > static_cast<int64_t>(code.size())) return false;
    uint32_t old;
    std::memcpy(&old, code.data() + at, 4);
    // Bits set in keepMask survive from the old word, the rest come from the new one. With
    // keepMask 0xFF000000, old 0x12345678 and word 0x00ABCDEF give 0x12ABCDEF; a mask of 0
    // replaces the whole word. The copies go through memcpy because the offset need not be
    // aligned.
    word = (old & keepMask) | (word & ~keepMask);
    std::memcpy(code.data() + at, &word, 4);
    return true;
}

// The scope a variable reference of the watch's code (its instruction at
// `at`) names its variable in: global for the global pushes and references,
// local for the local ones, and for every other reference self, which stands
// for any instance the code reaches.
int32_t WatchReferenceScope(const std::vector<uint8_t>& code, int64_t at)
{
    // Needs the instruction word and its operand, eight bytes. When they don't fit, self is only a
    // filler answer: ReadWatch's patch of the operand at the same offset then fails as well.
    if (at < 0 || at + 8 > static_cast<int64_t>(code.size())) return SCOPE_SELF;
    uint32_t word, operand;
    std::memcpy(&word, code.data() + at, 4);
    std::memcpy(&operand, code.data() + at + 4, 4);
    switch (VM_HandlerOf(word)) {
    case VM_OP_PUSH_GLOBAL: return SCOPE_GLOBAL;
    case VM_OP_PUSH_LOCAL: return SCOPE_LOCAL;
    case VM_OP_PUSH:
    case VM_OP_POP: {
        // The instruction word's immediate is a scope constant only when the operand says the
        // scope is in the word and is not an id. Of those constants, just global, local and JS
        // local pass through.
        if ((operand & VM_REF_SCOPE_IN_WORD) == 0 || (operand & VM_REF_SCOPE_IS_ID) != 0) return SCOPE_SELF;
        const int32_t scope = VM_Immediate(word);
        return scope == SCOPE_GLOBAL || scope == SCOPE_LOCAL || scope == SCOPE_JS_LOCAL ? scope : SCOPE_SELF;
    }
    default: return SCOPE_SELF;
    }
}

// Reads one watch and fills in the names its code refers to, each with the id
// its reference's scope gives the name; false when a patch would land
// outside the code.
bool ReadWatch(DebugReader& request, std::vector<uint8_t>& code)
{
    request.String(); // the expression's text
    std::string bytes;
    if (!request.Bytes(request.U32(), &bytes)) return false;
    code.assign(bytes.begin(), bytes.end());
    bool inside = true;
    // Local names belong to the code the game stopped in.
    const CCode* stopped = g_vm.current != nullptr ? g_vm.current->code : nullptr;
    const char* stoppedUnit = stopped != nullptr ? stopped->m_name : nullptr;
    const uint32_t variables = request.U32();
    for (uint32_t v = 0; v < variables && !request.Failed(); ++v) {
        const std::string name = request.String();
        const uint32_t offsets = request.U32();
        for (uint32_t k = 0; k < offsets && !request.Failed(); ++k) {
            const int64_t at = request.U32();
            // The lookup is repeated for every offset because one name can be a global in one
            // reference and a local in the next. It inspects the instruction at `at`, while the id
            // goes into the operand four bytes later: for at = 12 the word at 16 is patched, and
            // only its VM_REF_ID_MASK bits change, so the scope flags outside the mask remain.
            const int32_t id = Variable_IdOfNameInScope(name.c_str(), WatchReferenceScope(code, at), stoppedUnit);
            inside &= PatchWord(code, at + 4, static_cast<uint32_t>(id) & VM_REF_ID_MASK, ~VM_REF_ID_MASK);
        }
    }
    const uint32_t routines = request.U32();
    for (uint32_t f = 0; f < routines && !request.Failed(); ++f) {
        const std::string name = request.String();
        const uint32_t offsets = request.U32();
        // Stays -1 if Builtin_Find doesn't set it, and that value is then patched into the calls.
        int id = -1;
        Builtin_Find(name.c_str(), &id);
        // Each offset names an instruction; the word after it is replaced whole with the routine's
        // id.
        for (uint32_t k = 0; k < offsets && !request.Failed(); ++k)
            inside &= PatchWord(code, int64_t(request.U32()) + 4, static_cast<uint32_t>(id), 0);
    }
    const uint32_t strings = request.U32();
    // The order of arrival gives each string its index, which is why Watches must empty the list
    // before the next watch is read.
    for (uint32_t s = 0; s < strings && !request.Failed(); ++s) s_watchStrings.push_back(request.String());
    const uint32_t placeholders = request.U32();
    // These offsets point just past the word to replace: offset 8 patches bytes 4 to 7. The 64-bit
    // subtraction turns offset 0 into -4, which PatchWord refuses, instead of a huge unsigned
    // number.
    for (uint32_t p = 0; p < placeholders && !request.Failed(); ++p)
        inside &= PatchWord(code, int64_t(request.U32()) - 4, kWatchStringOperand, 0);
    return inside && !request.Failed();
}

// Runs the watch's code as a code unit named "watch" with errors silenced;
// false when it is refused or raises an error.
bool EvaluateWatch(std::vector<uint8_t>& code, RValue* result)
{
    VMBuffer buffer;
    buffer.code = code.data();
    buffer.size = static_cast<int32_t>(code.size());
    VMCheckLimits limits = g_loadedCodeLimits;
    // Takes the larger of the two counts so that a named slot beyond the limit of the loaded code
    // still passes the check.
    limits.slotCount = std::max(limits.slotCount, Variable_NamedSlotCount());
    // The cheap tests come first, so VM_CheckCode only ever gets a non-empty run of whole words;
    // 10 bytes, for example, are refused here.
    if (code.empty() || code.size() % 4 != 0 || !VM_CheckCode(buffer, 0, limits, nullptr)) return false;
    CCode unit(-1, false);
    unit.m_name = "watch";
    unit.m_bytecode = &buffer;
    VMState* stopped = g_vm.current;
    KWObjectBase* self = stopped != nullptr ? stopped->self : nullptr;
    KWObjectBase* other = stopped != nullptr ? stopped->other : nullptr;
    KWObjectBase* locals = stopped != nullptr ? VM_Locals(stopped) : nullptr;
    // With the object runtime on, the watch code may keep what the locals
    // hold (the call's arguments object), so the frame leaves them to the
    // collector; without it nothing can, and the frame frees them as usual.
    if (locals != nullptr && g_ScriptObjectsOn) VM_KeepFrameLocals(stopped);
    if (self == nullptr) {
        // Made on first need and kept for later watches, so values that one watch stores on it are
        // still there for the next.
        if (s_watchInstance == nullptr) s_watchInstance = new CInstance(0, 0, 0, -1, false);
        self = other = s_watchInstance;
    }
    const bool wasEvaluating = g_vm.evaluating, wasCaught = g_error.caught, dialog = g_error.dialogEnabled;
    g_vm.evaluating = true;
    g_vm.evaluationError = false;
    g_vmDebug.evaluationSteps = 0;
    g_error.caught = true;
    // Cleared before the run so that an error left from earlier isn't counted against this watch.
    g_error.pending = false;
    g_error.dialogEnabled = false;
    VM::Exec(&unit, self, other, result, locals, 0, nullptr);
    // Must be read before the flags are restored, because pending is reset just below.
    const bool failed = g_vm.evaluationError || g_error.pending;
    g_vm.evaluating = wasEvaluating;
    g_error.caught = wasCaught;
    g_error.pending = false;
    g_error.dialogEnabled = dialog;
    // The buffer is a local of this function and its code belongs to the caller's vector, so the
    // unit lets go of it before its destructor runs.
    unit.m_bytecode = nullptr;
    return !failed;
}

// A watch that cannot be read or evaluated still gets its entry, with a fixed text as its value. A
// failed evaluation doesn't affect the watches after it, but a failed read ends the loop once its
// entry is written.
void Watches(IBuffer* reply, DebugReader& request)
{
    const uint32_t count = request.U32();
    DebugCountedSection section(reply);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t id = request.U32();
        if (request.Failed()) break;
        std::vector<uint8_t> code;
        RValue result;
        // The result gets a defined kind up front, since ReadWatch may fail before anything has
        // been stored in it.
        result.v64 = 0;
        result.flags = 0;
        result.kind = VALUE_UNSET;
        const bool read = ReadWatch(request, code);
        if (!read || !EvaluateWatch(code, &result)) ValueSetString(result, kUnableToEvaluate);
        // Kept until the evaluation is over, because running code may still ask Debug_WatchString
        // for them.
        s_watchStrings.clear();
        Debug_PutU32(reply, id);
        Debug_WriteValue(result, reply);
        ValueFree(result);
        section.Add();
        if (!read) break; // the rest of the request cannot be trusted
    }
    section.Close();
}

// The paused flag leads the reply since it decides the layout: a running game gets only what
// Debug_WriteGameDataRunning adds, a paused one gets the memory fields and then the full data.
void GameData(IBuffer* reply, DebugReader& request)
{
    const auto flags = static_cast<uint32_t>(request.S32());
    Debug_PutU32(reply, g_RunGlobals.paused ? 1u : 0u);
    if (!g_RunGlobals.paused) return Debug_WriteGameDataRunning(reply, flags);
    Debug_PutU32(reply, Debug_MemoryInUse());
    Debug_PutU64(reply, 0);
    Debug_WriteGameData(reply, flags);
}

void ArrayRows(IBuffer* reply, DebugReader& request)
{
    const uint32_t count = request.U32();
    DebugCountedSection section(reply);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t handle = request.U64();
        int32_t first = request.S32();
        if (request.Failed()) break;
        const ArrayRecord* array = Debug_IssuedArray(handle);
        // An unknown handle counts as an array of no rows, so `sent` becomes 0 on both paths below
        // and the row loop never touches the null pointer.
        const int32_t rows = array != nullptr ? std::max(array->rowCount, 0) : 0;
        int32_t sent;
        // A negative first row asks for the whole array if it fits the window: 10 rows are all
        // sent, while 11 give no rows and only the total, from which the caller can ask for
        // windows.
        if (first < 0) {
            first = 0;
            sent = rows <= kArrayWindow ? rows : 0;
        } else {
            // With 25 rows, first = 20 sends 5 and first = 30 sends none, as -5 is clamped to 0.
            sent = std::clamp(rows - first, 0, kArrayWindow);
        }
        Debug_PutU64(reply, handle);
        Debug_PutU32(reply, static_cast<uint32_t>(rows));
        Debug_PutU32(reply, static_cast<uint32_t>(first));
        Debug_PutU32(reply, static_cast<uint32_t>(sent));
        for (int32_t r = first; r < first + sent; ++r) {
            const ArrayRow& row = array->rows[r];
            Debug_PutU32(reply, static_cast<uint32_t>(row.length));
            for (int32_t e = 0; e < row.length; ++e) Debug_WriteValue(row.elements[e], reply);
        }
        section.Add();
    }
    section.Close();
}

// Each entry opens with kind, index and start, and the getter for that kind appends the contents.
// An unknown kind adds nothing more but is still counted, so the entries stay in step with the
// request.
void DataStructures(IBuffer* reply, DebugReader& request)
{
    const uint32_t count = request.U32();
    DebugCountedSection section(reply);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t kind = request.U32();
        const auto index = static_cast<int32_t>(request.U32());
        const auto start = static_cast<int32_t>(request.U32());
        if (request.Failed()) break;
        Debug_PutU32(reply, kind);
        Debug_PutU32(reply, static_cast<uint32_t>(index));
        Debug_PutU32(reply, static_cast<uint32_t>(std::max(start, 0)));
        switch (kind) {
        case 0: GetDSList(reply, index, start); break;
        case 1: GetDSMap(reply, index, start); break;
        case 2: GetDSStack(reply, index, start); break;
        case 3: GetDSQueue(reply, index, start); break;
        case 4: GetDSPriority(reply, index, start); break;
        case 5: GetDSGrid(reply, index, start); break;
        default: break;
        }
        section.Add();
    }
    section.Close();
}

void BufferPages(IBuffer* reply, DebugReader& request)
{
    const int32_t count = request.S32();
    DebugCountedSection section(reply);
    // The count is signed, so a negative one simply gives an empty section.
    for (int32_t i = 0; i < count; ++i) {
        const int32_t index = request.S32();
        const uint32_t page = request.U32();
        if (request.Failed()) break;
        Debug_PutU32(reply, static_cast<uint32_t>(index));
        // Counted before the lookup because a missing buffer is an entry too: its index followed
        // by 0xFFFFFFFF where the size would be.
        section.Add();
        const IBuffer* buffer = Buffer_ByIndex(index);
        if (buffer == nullptr) {
            Debug_PutU32(reply, 0xFFFFFFFFu);
            continue;
        }
        const int64_t size = std::max(buffer->m_Size, 0);
        int64_t offset = int64_t(page) * kBufferPage;
        // A page past the end is moved back to the last one, and the offset sent tells the caller
        // so. For size 2500 and page 9, 9216 is too far, 2499 / 1024 * 1024 gives 2048, and 452
        // bytes follow. An empty buffer gives offset 0 and no bytes.
        if (offset >= size) offset = size > 0 ? (size - 1) / kBufferPage * kBufferPage : 0;
        const auto bytes = static_cast<int32_t>(std::clamp<int64_t>(size - offset, 0, kBufferPage));
        for (int32_t field : {buffer->m_Size, buffer->m_Kind, buffer->m_Alignment, buffer->m_Position,
                              static_cast<int32_t>(offset), bytes})
            Debug_PutU32(reply, static_cast<uint32_t>(field));
        Debug_PutBytes(reply, buffer->m_pData + offset, bytes);
    }
    section.Close();
}

void SetValue(IBuffer* reply, DebugReader& request)
{
    const uint32_t kind = request.U32();
    const auto index = static_cast<int32_t>(request.U32());
    const auto x = static_cast<int32_t>(request.U32());
    const auto y = static_cast<int32_t>(request.U32());
    const uint32_t valueKind = request.U32();
    RValue value;
    // The value is built even if the request has run short, so that the ValueFree below has
    // something valid to release on every path; the setters are skipped in that case.
    if (valueKind == VALUE_STRING) ValueMakeString(value, request.String().c_str());
    else ValueMakeReal(value, request.F64());
    bool changed = false;
    if (!request.Failed()) {
        // Only the grid takes both x and y; the other kinds read y from the request and ignore it.
        // An unknown kind leaves `changed` false.
        switch (kind) {
        case 0: changed = SetDSList(index, x, value); break;
        case 1: changed = SetDSMap(index, x, value); break;
        case 2: changed = SetDSStack(index, x, value); break;
        case 3: changed = SetDSQueue(index, x, value); break;
        case 4: changed = SetDSPriority(index, x, value); break;
        case 5: changed = SetDSGrid(index, x, y, value); break;
        default: break;
        }
    }
    ValueFree(value);
    Debug_PutU32(reply, changed ? 1u : 0u);
}

// The pixels of a texture page (kind non-zero) or of a surface (kind 0).
void Pixels(IBuffer* reply, DebugReader& request)
{
    const int32_t count = request.S32();
    DebugCountedSection section(reply);
    for (int32_t i = 0; i < count; ++i) {
        const auto id = static_cast<int32_t>(request.U32());
        const uint32_t kind = request.U32();
        if (request.Failed()) break;
        section.Add();
        // Surface stays -1 for a texture page. That value picks the read function below and is
        // also sent, so the caller can tell the two apart.
        const int32_t surface = kind == 0 ? id : -1;
        // A surface is read through its texture; one that doesn't exist gives -1, which ends in
        // the same "no pixels" answer as a missing texture.
        const int32_t texture = kind != 0 ? id : Surface_Exists(id) ? Surface_GetTexture(id) : -1;
        TextureObject* object = texture >= 0 && Texture_Exists(texture) ? Texture_Get(texture) : nullptr;
        uint32_t* pixels = nullptr;
        int32_t width = 0, height = 0;
        if (object != nullptr) {
            // Drawing still held in the batch has to be submitted first, or the pixels read would
            // lack it.
            GraphicsFlush();
            width = object->Width();
            height = object->Height();
            pixels = surface >= 0 ? TextureObject_ReadPixels(object, 0, 0, width, height)
                                  : TextureObject_GetPixels(object, 0, 0, width, height);
        }
        if (pixels == nullptr) {
            // Stands where the texture id would be, and nothing follows it in this entry.
            Debug_PutS32(reply, -1);
            continue;
        }
        // Four bytes a pixel: 256 by 128 gives 131072.
        const int64_t bytes = int64_t(width) * height * 4;
        for (int32_t field : {texture, surface, width, height, static_cast<int32_t>(bytes)}) Debug_PutS32(reply, field);
        Debug_PutBytes(reply, pixels, static_cast<int32_t>(bytes));
        // The pixel block belongs to this function once returned, and is released after its bytes
        // are in the reply.
        MemoryManager::Free(pixels);
    }
    section.Close();
}

} // namespace

// The pointer is borrowed from s_watchStrings and holds only until Watches clears the list after
// the current watch. An index outside the list gives null.
const char* Debug_WatchString(int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < s_watchStrings.size() ? s_watchStrings[index].c_str() : nullptr;
}

// True means the command number is known, not that the request was complete; the handlers deal
// with short requests themselves. An unknown number writes nothing to the reply.
bool Debug_ReadCommand(int32_t command, IBuffer* reply, DebugReader& request)
{
    switch (command) {
    case 1: Status(reply, request); return true;
    case 7: Instances(reply, request); return true;
    case 8: Objects(reply, request); return true;
    case 10: Watches(reply, request); return true;
    case 11: GameData(reply, request); return true;
    case 12: ArrayRows(reply, request); return true;
    case 13: DataStructures(reply, request); return true;
    case 16: BufferPages(reply, request); return true;
    case 17: SetValue(reply, request); return true;
    case 18: Pixels(reply, request); return true;
    default:
        g_runnerConsole->Output("Debug_ReadCommand: unknown command %d\n", command);
        return false;
    }
}
