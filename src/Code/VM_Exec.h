// The bytecode machine: one VMState per run, a machine stack that grows
// downwards, a call frame per script call, the dispatch loop, and the errors
// that handlers raise. Runs nest (a built-in may run script code); the
// current state is the innermost run.
#pragma once

#include "Base/Error_Context.h"
#include "Code/Code_Compiled.h"
#include "Code/Code_Main.h"
#include "Code/RValue.h"
#include "Code/VM_Buffer.h"
#include "Code/VM_Stack.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

class CCode;
class CInstance;
class KWObjectBase;
struct VMState;

constexpr int32_t VM_STACK_STEP = 16384;     // first block and each growth
constexpr int32_t VM_STACK_LOW_WATER = 1024; // grow when less is left
constexpr int32_t VM_STACK_LIMIT = 1 << 20;  // a deeper stack (less its stack locals) is an overflow
constexpr int32_t VM_RUN_NESTING_LIMIT = 64; // runs started from within runs
constexpr int32_t VM_STACK_LOCALS_LARGEST = 32; // a plain call keeps up to this many local slots on the stack

// The frame a script call pushes on the machine stack (written and read
// field by field where it lies, so it moves with the stack): what the caller
// gets back at the return, and the running routine's own locals and
// arguments. The routine's arguments lie above its frame, at an 8-byte
// boundary: values are read there in place, so arguments the caller pushed
// above a 4-byte slot move down 4 bytes first. A plain call of code that
// names a few locals keeps their slots on the stack too, between the frame
// and the arguments (`stackLocals` of them, with no locals object). The
// caller's arguments, its local slots and the slots of a locals object made
// on first use are found from the frames themselves, not kept.
struct CallFrame {
    const CCode* callerCode; // null in the bottom frame, which marks it
    KWObjectBase* callerSelf;
    KWObjectBase* callerOther;
    // The routine's locals object: made at entry when its fast records name
    // a local, else (one whose handlers alone may touch locals) when first
    // asked for; one that never touches a local makes none.
    KWObjectBase* locals;
    int32_t returnCursor;      // the caller's record (instruction index) after the call
    int32_t callerFrameOffset; // the caller's frame lies this many bytes above
    int32_t argumentCount;     // the routine's own arguments
    int16_t stackLocals;       // the local slots directly above the frame
    int8_t argumentShift;      // the bytes the arguments moved down (0 or 4)
    uint8_t flags;             // FRAME_*
};
static_assert(sizeof(CallFrame) == 48, "a call frame is 48 bytes");

enum : uint8_t {
    // The locals object came from the routine's caller, which frees it.
    FRAME_LOCALS_SUPPLIED = 1,
    // The fast loop made the call in its plain form (PlainRun, the profiler
    // off): the return is plain too, and takes the caller's local slots back
    // from the caller's frame (nothing but their own routine's code reaches
    // them); the caller ran by the checked table (FRAME_CALLER_CHECKED) or
    // the full one.
    FRAME_PLAIN = 2,
    FRAME_CALLER_CHECKED = 4,
    // The locals object and the Arguments object in its slot 0 were made for
    // this call of a function value alone: the return gives them back, the
    // Arguments object only when the code cannot have held it as a value.
    // A closure made by the call (which keeps its locals) clears it.
    FRAME_CALL_OBJECTS = 8,
};

// The record a with-block keeps on the machine stack (copied in and out).
struct WithRecord {
    int32_t kind; // WITH_SINGLE, WITH_PAIR or WITH_LIST
    int32_t cursor; // list: entries of the pass list not yet used
    int32_t list;   // list: its index in the run's pass lists
    int32_t reserved;
    KWObjectBase* savedSelf;
    KWObjectBase* savedOther;
    KWObjectBase* next; // pair: the second pass's instance
};
enum : int32_t { WITH_SINGLE = 0, WITH_PAIR = 1, WITH_LIST = 2 };
constexpr int VM_WITH_RECORD_SIZE = sizeof(WithRecord);

// One pass list of a with-block over three or more instances.
struct VMWithList {
    std::vector<KWObjectBase*> instances;
};

// A try block of the object runtime, kept by the run while its routine runs:
// the call depth of that routine, where its catch and finally code start (-1
// for none), and the stack depth (bytes above the frame) its statement runs at.
struct VMTryRecord {
    int32_t callDepth;
    int32_t catchOffset;
    int32_t finallyOffset;
    int32_t stackDepth;
};

// What a run sets as it goes; each run starts with all of it cleared.
struct VMRunRegisters {
    VMState* inner = nullptr;
    VMState* outer = nullptr;
    uint8_t* stack = nullptr; // block start
    uint8_t* stackLow = nullptr; // stack + VM_STACK_LOW_WATER: the fast loop grows the stack below it
    int32_t stackSize = 0;
    KWObjectBase* self = nullptr;
    KWObjectBase* other = nullptr;
    const CCode* code = nullptr; // the running unit (name, text, line table)
    const VMBuffer* buffer = nullptr; // its bytecode, handler array, offset map and records
    uint8_t* framePointer = nullptr; // the running routine's frame
    int32_t pc = 0;
    int32_t currentInstruction = 0;
    int32_t cursor = 0;
    int32_t callDepth = 0;
    // The run stops after a fatal error or a stack overflow: its frames are
    // popped and it delivers no result.
    bool stopped = false;
    // Set by a return at depth 0: the value on top is the run's result.
    bool returnedValue = false;
    // Set when the run starts while the object runtime (whose closures read
    // enclosing scopes by slot) or a debugger (whose watches may name any
    // local) may look past the locals a routine's code names: its calls'
    // locals objects then get a slot for every local of the game.
    bool wideLocals = false;
    // The locals object handlers see for a routine whose slots lie on the
    // stack: it shows the running routine's slots (VM_Locals points it at
    // them) and owns none.
    KWObjectBase* stackLocalsView = nullptr;
};

// One run. The machine keeps a state for each depth of nesting and gives a
// run the one of its depth: its registers cleared, its lists empty, and the
// room of its lists as the last run at that depth left it.
struct VMState : VMRunRegisters {
    // Locals objects of ended calls, cleared and kept by call depth for the
    // next call at that depth; given to the spares at the run's end.
    std::vector<KWObjectBase*> spareLocals;
    std::vector<VMWithList> withLists; // found by index, never by reference
    std::vector<VMTryRecord> tries; // innermost last

    // Ready for a new run (the last one at this depth gave up its spare
    // locals; a stopped one may have left lists).
    void Restart()
    {
        static_cast<VMRunRegisters&>(*this) = VMRunRegisters{};
        withLists.clear();
        tries.clear();
    }
    uint8_t* StackEnd() const { return stack + stackSize; }
    int32_t CodeSize() const { return buffer != nullptr ? buffer->size : 0; }
};

// The request that unwinds the runs to an exception's handler: the run and
// the routine (by call depth) whose try record caught it, where it resumes,
// the stack depth of its try statement, and the thrown value it finds there.
struct VMUnwindRequest {
    bool active = false;
    VMState* target = nullptr;
    int32_t callDepth = 0;
    int32_t resumeAt = 0;
    int32_t stackDepth = 0;
    RValue value{};
};

// Interpreter registers.
struct VMRegisters {
    VMState* current = nullptr;
    bool trace = false;   // "-trace": each run and script call is named on the runner log
    bool listing = false; // each run prints its listing
    bool evaluating = false; // the debugger evaluates a watch expression
    bool evaluationError = false;
    uint32_t branchCount = 0;
    int32_t localsCount = 0; // the game's count of local variables
    // Raised whenever the script table changes: calls cache the code unit
    // of their script with the generation they found it in.
    int32_t scriptGeneration = 0;
    // Raised whenever the global object is made or freed, or first given
    // named properties: a sparse slot's cell keeps its place for the
    // object's life, so instructions keep it while the generation stands.
    // It starts above 0, which a record's unused cache holds.
    int32_t globalsGeneration = 1;
    // Where the arguments of the running built-in call began (its stack top
    // before the call); the try hook reads its statement's depth from it.
    const uint8_t* builtinTop = nullptr;
    VMUnwindRequest unwind;
    // Code decoded while this is set runs every instruction through its
    // handler (the fast paths are compared against that).
    bool handlersOnly = false;
};
extern VMRegisters g_vm;

// The slots of the locals object of a call of the prepared code: as many as
// the locals its code names reach, or one per local of the game in a wide
// run or when the code takes a scope from the stack; never fewer than the
// fast loop's records name.
inline int32_t VM_LocalSlotsFor(const VMState* state, const CCode* code)
{
    const VMBuffer* buffer = code->m_bytecode;
    const int32_t named = buffer->localSlots;
    if (named >= 0 && !state->wideLocals) return named;
    return std::max({g_vm.localsCount, code->m_localsCount, buffer->fastLocalSlots});
}

// What the machine needs of higher modules; their Init fills it.
struct VMHooks {
    CCode* (*scriptCode)(int32_t index); // null: no such script or no code
    void (*pumpMessages)();              // drains the window messages
    // Calls extension function `id` (routine id - 500000) with the arguments
    // into the result; false when no function has that id.
    bool (*callExtension)(int32_t id, int32_t count, RValue* arguments, RValue* result);
};
extern VMHooks g_vmHooks;

// Every branch counts; every 4096th drains the window messages.
inline void VM_CountBranch()
{
    if (__builtin_expect((++g_vm.branchCount & 0xFFF) == 0, 0) && g_vmHooks.pumpMessages != nullptr)
        g_vmHooks.pumpMessages();
}

namespace VM {

// Runs the unit; the result receives the value left on top, when any.
// `callObjects`: the locals were made for this run alone, an Arguments
// object in their slot 0 (FRAME_CALL_OBJECTS).
void Exec(const CCode* code, KWObjectBase* self, KWObjectBase* other, RValue* result, KWObjectBase* locals,
          int32_t argumentCount, RValue* arguments, bool callObjects = false);
void ExecFast(VMState* state, RValue* result);
// The end of a run: a stopped run's routines give up what they held on the
// stack; otherwise the value a return left on top becomes the result.
void FinishRun(VMState* state, uint8_t* top, RValue* result);
uint8_t* GrowStack(uint8_t* top, VMState* state);
// Grows until `bytes` more fit above the low-water mark.
uint8_t* Reserve(uint8_t* top, int64_t bytes, VMState* state);
// One growth step: a block 16384 bytes bigger, the used part moved along
// (positions kept as distances from the top end stay valid).
uint8_t* Enlarge(uint8_t* top, VMState* state);
// Pushes the callee's frame; returns the new stack top.
uint8_t* CallScript(const CCode* script, int32_t argumentCount, uint8_t* top, VMState* state, KWObjectBase* locals);
// Returns the stack top past the frame and the callee's arguments.
uint8_t* PopFrame(VMState* state);
// Releases the values the running routine of a stopped run holds on the
// machine stack down to `top`: those beneath the instruction it stopped at
// (the record before its cursor), whose own operands it gave up, or what it
// left when it ran to its end (a call that returned before the stop).
// Values within the routine's first `keep` bytes stay.
void ReleaseStoppedValues(VMState* state, const uint8_t* top, int64_t keep = 0);
// After an exception: a run that did not catch it stops; the run that did
// gives up its routines above the catching one and the values above its try
// statement, and goes on at the handler with the thrown value pushed. The
// new stack top.
uint8_t* Unwind(VMState* state, uint8_t* top);
// True when `offset` is where an instruction of the running code starts.
bool IsInstructionStart(const VMState* state, int32_t offset);
// Ends the run at once (after a fatal error or an overflow).
void Stop(VMState* state);
// The parts of a run's entry and end that script frames share: the running
// unit's tables, its locals.
void EnterCode(VMState* state, const CCode* code);
// The head of the stack-trace list the error reporter walks: built-in calls
// and the compiled game's routines link entries on it, bytecode routines none.
inline StackTraceFrame*& TraceHead()
{
    if (g_traceHeadAddress == nullptr) g_traceHeadAddress = &g_traceHead;
    return *g_traceHeadAddress;
}
void ReleaseLocals(VMState* state);
void Init();
void Shutdown();

} // namespace VM

// The "Stack overflow..." message with the running unit's name.
void VM_ShowStackOverflow(const VMState* state);

// A new locals object of n unset slots, and its end when its call ends.
// `cleared`: its slots are unset already.
KWObjectBase* LocalsCreate(int32_t count);
void LocalsFree(KWObjectBase* locals, bool cleared = false);

// One field of the call frame at `frame`.
#define VM_FRAME_GET(frame, field) VMSlot::Get<decltype(CallFrame::field)>((frame) + offsetof(CallFrame, field))
#define VM_FRAME_PUT(frame, field, value) \
    VMSlot::Put<decltype(CallFrame::field)>((frame) + offsetof(CallFrame, field), (value))

// The slots a frame keeps on the stack, and its routine's arguments above them.
inline RValue* VM_FrameStackLocals(uint8_t* frame)
{
    return reinterpret_cast<RValue*>(frame + sizeof(CallFrame));
}
inline uint8_t* VM_FrameArguments(uint8_t* frame)
{
    return frame + sizeof(CallFrame) + 16 * static_cast<ptrdiff_t>(VM_FRAME_GET(frame, stackLocals));
}
inline const uint8_t* VM_FrameArguments(const uint8_t* frame)
{
    return VM_FrameArguments(const_cast<uint8_t*>(frame));
}

// The state's view of the running routine's stack slots as a locals object.
KWObjectBase* VM_StackLocalsView(VMState* state);

// The running routine's locals object, made when first asked for (a view
// of its slots when they lie on the stack) with the slots its code takes.
inline KWObjectBase* VM_Locals(VMState* state)
{
    uint8_t* frame = state->framePointer;
    KWObjectBase* locals = VM_FRAME_GET(frame, locals);
    if (locals == nullptr) {
        if (VM_FRAME_GET(frame, stackLocals) > 0) return VM_StackLocalsView(state);
        const int32_t count = VM_LocalSlotsFor(state, state->code);
        if (count > 0) {
            locals = LocalsCreate(count);
            VM_FRAME_PUT(frame, locals, locals);
        }
    }
    return locals;
}

// The running routine's locals object outlives its call (a closure holds
// it, or the debugger's watch code reads it): the frame no longer frees it,
// nor the Arguments object in it.
inline void VM_KeepFrameLocals(VMState* state)
{
    uint8_t* frame = state->framePointer;
    const uint8_t flags = VM_FRAME_GET(frame, flags);
    VM_FRAME_PUT(frame, flags, static_cast<uint8_t>((flags | FRAME_LOCALS_SUPPLIED) & ~FRAME_CALL_OBJECTS));
}

// Gives back the locals object of a call whose frame has FRAME_CALL_OBJECTS,
// and its Arguments object unless the running code may have held it.
void VM_GiveBackCallObjects(const VMState* state, KWObjectBase* locals);

// Releases what the `count` values from `first` on the machine stack hold,
// whose slots are given up as they are: texts and arrays drop their reference
// here (an argument's slot that owned an array owns it no more).
inline void VM_ReleaseGivenUp(const uint8_t* first, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* at = first + sizeof(RValue) * static_cast<size_t>(i);
        const uint32_t kind = VMSlot::Get<uint32_t>(at + offsetof(RValue, kind));
        if (!ValueNeedsRelease(kind)) continue;
        RValue value = VMSlot::Get<RValue>(at);
        if ((kind & VALUE_KIND_MASK) == VALUE_STRING) {
            if (value.pString != nullptr) StringRecordDrop(value.pString);
        } else if ((kind & VALUE_KIND_MASK) == VALUE_ARRAY) {
            if (value.pArray != nullptr) ArrayRecordDrop(value.pArray, reinterpret_cast<const RValue*>(at));
        } else {
            ValueReleaseSlow(value);
        }
    }
}

// Raises an execution error: a fatal report, then the end of the process
// (-1) or of the game when a game change is pending; while the debugger
// evaluates, the run only stops quietly.
void VMError(VMState* state, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The game's count of local variables (the largest of any code unit).
void VM_SetLocalsCount(int32_t count);
int32_t VM_LocalsCount();

// Strings on the machine stack are 4-byte handles of string records.
uint32_t VM_StringHandle(StringRecord* record);
StringRecord* VM_StringTake(uint32_t handle);
StringRecord* VM_StringPeek(uint32_t handle);

// A stack slot of a type as a value: double, int32 and (on top) int64 as
// reals, an int64 beneath the reference as int64, bool as bool, a variable
// whole, a string taking its record.
RValue VM_ValueFromSlot(int type, const uint8_t* at, bool int64AsReal);

// The position of the running bytecode for error reports.
bool VM_InterpreterPosition(InterpreterPosition* out);
