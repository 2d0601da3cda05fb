// The general, stack, queue, list and priority-queue built-ins, their
// registration with the map and grid groups, and the list and queue engine
// routines.
#include "Function/Function_Data_Structures.h"

#include "Base/Error.h"
#include "Platform/MemoryManager.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <iterator>


// Gives scripts stacks, queues, lists and priority queues that they name by index. A built-in
// working on an existing structure looks it up in its pool; a bad index is normally reported here
// as a non-fatal error, the work is skipped and the result keeps its earlier value. The tables
// near the end pair script names with routines, guarded against too few arguments where they read
// any, and DS_RegisterBuiltins hands them over with the map and grid groups. The engine routines
// at the end work on the same pools, so scripts and engine can share a structure by its index.
void Ds_ReportBadIndex() { Error_ReportRuntime("Data structure with index does not exist.", false); }

// Takes ownership of the text: the caller must not use or free it afterwards. The result is set
// first because it is built from that text. A null text answers an empty string.
void Ds_ResultText(RValue& result, char* text)
{
    ValueSetString(result, text ? text : "");
    MemoryManager::Free(text);
}

// The slot is only read, never freed here, so its cleanup stays with the structure that handed it
// out.
void Ds_ResultCopy(RValue& result, const RValue* slot)
{
    if (slot) ValueAssign(result, *slot);
}

namespace {

void ResultReal(RValue& result, double value) { ValueSetReal(result, value); }

// The optional legacy flag of the read routines: a third argument above 0.
bool LegacyArg(int argc, RValue* args) { return argc > 2 && GetArgReal(args, 2) > 0; }

} // namespace

// ---------------------------------------------------------------------------
// General.

static DS_ROUTINE(ds_set_precision)
{
    Ds_SetPrecision(GetArgReal(args, 0));
}

static DS_ROUTINE(ds_exists)
{
    // Skips Ds_Arg on purpose of the question: a missing structure is an ordinary answer of 0
    // here, so this routine makes no report itself.
    ResultReal(result, Ds_Exists(GetArgInt32(args, 0), GetArgInt32(args, 1)) ? 1.0 : 0.0);
}

// ---------------------------------------------------------------------------
// Stacks.

static DS_ROUTINE(ds_stack_create)
{
    // The pool holds the new stack from here on, and the script gets only its index, as a real.
    ResultReal(result, g_DsStackPool.Store(new CDS_Stack()));
}

static DS_ROUTINE(ds_stack_destroy)
{
    // The lookup comes first, so destroying the same index twice reports a bad index the second
    // time. Lists behave differently, see ds_list_destroy.
    if (Ds_Arg(g_DsStackPool, args, 0)) g_DsStackPool.Destroy(GetArgInt32(args, 0));
}

static DS_ROUTINE(ds_stack_clear)
{
    if (CDS_Stack* stack = Ds_Arg(g_DsStackPool, args, 0)) stack->Clear();
}

static DS_ROUTINE(ds_stack_copy)
{
    CDS_Stack* target = Ds_Arg(g_DsStackPool, args, 0);
    // The source is looked up only once the target is known to exist, so a call with two bad
    // indexes reports one error.
    CDS_Stack* source = target ? Ds_Arg(g_DsStackPool, args, 1) : nullptr;
    if (source) target->Assign(source);
}

static DS_ROUTINE(ds_stack_size)
{
    if (CDS_Stack* stack = Ds_Arg(g_DsStackPool, args, 0)) ResultReal(result, stack->Size());
}

static DS_ROUTINE(ds_stack_empty)
{
    if (CDS_Stack* stack = Ds_Arg(g_DsStackPool, args, 0)) ResultReal(result, stack->Empty() ? 1.0 : 0.0);
}

static DS_ROUTINE(ds_stack_push)
{
    // Without a value the call counts as naming no stack.
    CDS_Stack* stack = argc > 1 ? Ds_Arg(g_DsStackPool, args, 0) : nullptr;
    // A push with only an index reports the error even if that stack exists, and pushes nothing.
    if (argc <= 1) Ds_ReportBadIndex();
    if (stack == nullptr) return;
    // With arguments (s, 1, 2, 3) argc is 4 and i runs from 1 to 3, so 3 is pushed last.
    for (int i = 1; i < argc; ++i) stack->Push(args[i]);
}

static DS_ROUTINE(ds_stack_pop)
{
    if (CDS_Stack* stack = Ds_Arg(g_DsStackPool, args, 0)) Ds_ResultCopy(result, stack->Pop());
}

static DS_ROUTINE(ds_stack_top)
{
    if (CDS_Stack* stack = Ds_Arg(g_DsStackPool, args, 0)) Ds_ResultCopy(result, stack->Top());
}

static DS_ROUTINE(ds_stack_write)
{
    if (CDS_Stack* stack = Ds_Arg(g_DsStackPool, args, 0)) Ds_ResultText(result, stack->WriteText());
}

static DS_ROUTINE(ds_stack_read)
{
    // With two arguments the legacy flag is false without args[2] being touched; a third argument
    // of 1 turns it on and 0 leaves it off.
    if (CDS_Stack* stack = Ds_Arg(g_DsStackPool, args, 0)) stack->ReadText(GetArgString(args, 1), LegacyArg(argc, args));
}

// ---------------------------------------------------------------------------
// Queues.

DS_ROUTINE(ds_queue_create)
{
    // Has external linkage, as do clear, size, enqueue and dequeue, because the engine routines
    // below call them directly as well as scripts.
    ResultReal(result, g_DsQueuePool.Store(new CDS_Queue()));
}

static DS_ROUTINE(ds_queue_destroy)
{
    if (Ds_Arg(g_DsQueuePool, args, 0)) g_DsQueuePool.Destroy(GetArgInt32(args, 0));
}

DS_ROUTINE(ds_queue_clear)
{
    if (CDS_Queue* queue = Ds_Arg(g_DsQueuePool, args, 0)) queue->Clear();
}

static DS_ROUTINE(ds_queue_copy)
{
    CDS_Queue* target = Ds_Arg(g_DsQueuePool, args, 0);
    CDS_Queue* source = target ? Ds_Arg(g_DsQueuePool, args, 1) : nullptr;
    if (source) target->Assign(source);
}

DS_ROUTINE(ds_queue_size)
{
    if (CDS_Queue* queue = Ds_Arg(g_DsQueuePool, args, 0)) ResultReal(result, queue->Size());
}

static DS_ROUTINE(ds_queue_empty)
{
    if (CDS_Queue* queue = Ds_Arg(g_DsQueuePool, args, 0)) ResultReal(result, queue->Empty() ? 1.0 : 0.0);
}

DS_ROUTINE(ds_queue_enqueue)
{
    // Differs from ds_stack_push and ds_list_add: without a value it returns before the lookup, so
    // even a bad index goes unreported.
    if (argc <= 1) return;
    CDS_Queue* queue = Ds_Arg(g_DsQueuePool, args, 0);
    if (queue == nullptr) return;
    for (int i = 1; i < argc; ++i) queue->Enqueue(args[i]);
}

DS_ROUTINE(ds_queue_dequeue)
{
    // A null slot from the queue leaves the result undefined, which is how a script sees that
    // there was nothing to take.
    if (CDS_Queue* queue = Ds_Arg(g_DsQueuePool, args, 0)) Ds_ResultCopy(result, queue->Dequeue());
}

static DS_ROUTINE(ds_queue_head)
{
    if (CDS_Queue* queue = Ds_Arg(g_DsQueuePool, args, 0)) Ds_ResultCopy(result, queue->Head());
}

static DS_ROUTINE(ds_queue_tail)
{
    if (CDS_Queue* queue = Ds_Arg(g_DsQueuePool, args, 0)) Ds_ResultCopy(result, queue->Tail());
}

static DS_ROUTINE(ds_queue_write)
{
    if (CDS_Queue* queue = Ds_Arg(g_DsQueuePool, args, 0)) Ds_ResultText(result, queue->WriteText());
}

static DS_ROUTINE(ds_queue_read)
{
    if (CDS_Queue* queue = Ds_Arg(g_DsQueuePool, args, 0)) queue->ReadText(GetArgString(args, 1), LegacyArg(argc, args));
}

// ---------------------------------------------------------------------------
// Lists.

DS_ROUTINE(ds_list_create)
{
    // The slot is reserved first because its index decides which pool entry receives the list.
    // Until the next line has run, the entry doesn't hold the new list.
    const int32_t index = DsList_ReserveSlot();
    g_DsListPool.entries[index] = new CDS_List();
    ResultReal(result, index);
}

static DS_ROUTINE(ds_list_destroy)
{
    // With 5 slots handed out, destroying index 3 a second time is silent, while 7 or -1 is
    // reported. Stacks, queues and priority queues report all three.
    Ds_DestroyArg(g_DsListPool, args, 0);
}

static DS_ROUTINE(ds_list_clear)
{
    if (CDS_List* list = Ds_Arg(g_DsListPool, args, 0)) list->Clear();
}

static DS_ROUTINE(ds_list_copy)
{
    CDS_List* target = Ds_Arg(g_DsListPool, args, 0);
    CDS_List* source = target ? Ds_Arg(g_DsListPool, args, 1) : nullptr;
    if (source) target->Assign(source);
}

static DS_ROUTINE(ds_list_size)
{
    if (CDS_List* list = Ds_Arg(g_DsListPool, args, 0)) ResultReal(result, list->Size());
}

static DS_ROUTINE(ds_list_empty)
{
    if (CDS_List* list = Ds_Arg(g_DsListPool, args, 0)) ResultReal(result, list->Empty() ? 1.0 : 0.0);
}

static DS_ROUTINE(ds_list_add)
{
    // The index is looked up only when there is a value to add, so a call without one yields a
    // single report, from the next line.
    CDS_List* list = argc > 1 ? Ds_Arg(g_DsListPool, args, 0) : nullptr;
    if (argc <= 1) Ds_ReportBadIndex();
    if (list == nullptr) return;
    for (int i = 1; i < argc; ++i) list->Add(args[i]);
}

static DS_ROUTINE(ds_list_insert)
{
    // args[2] can be read without a test here because the table entry demands three arguments. The
    // same holds for replace and the set routines.
    if (CDS_List* list = Ds_Arg(g_DsListPool, args, 0)) list->Insert(GetArgInt32(args, 1), args[2]);
}

static DS_ROUTINE(ds_list_replace)
{
    if (CDS_List* list = Ds_Arg(g_DsListPool, args, 0)) list->Replace(GetArgInt32(args, 1), args[2]);
}

static DS_ROUTINE(ds_list_delete)
{
    if (CDS_List* list = Ds_Arg(g_DsListPool, args, 0)) list->Delete(GetArgInt32(args, 1));
}

static DS_ROUTINE(ds_list_find_index)
{
    if (CDS_List* list = Ds_Arg(g_DsListPool, args, 0)) ResultReal(result, list->Find(args[1]));
}

static DS_ROUTINE(ds_list_find_value)
{
    if (CDS_List* list = Ds_Arg(g_DsListPool, args, 0)) Ds_ResultCopy(result, list->GetItem(GetArgInt32(args, 1)));
}

// Marks element `position` and answers it without its marks.
static void MarkElement(RValue& result, RValue* args, uint32_t mark)
{
    // Shared by both marking built-ins. The mark tells that the number in the element is the index
    // of a nested list or map, and not just a number.
    CDS_List* list = Ds_Arg(g_DsListPool, args, 0);
    RValue* element = list ? list->Mark(GetArgInt32(args, 1), mark) : nullptr;
    // Covers a bad list index and a position for which the list returned no element; the result
    // then stays as it was.
    if (element == nullptr) return;
    ValueAssign(result, *element);
    // Clears the marks on the copy only. The order matters: the element in the list must keep its
    // mark, while the script gets back the plain value.
    result.kind &= ~(VALUE_MARK_MAP | VALUE_MARK_LIST);
}

static DS_ROUTINE(ds_list_mark_as_list)
{
    MarkElement(result, args, VALUE_MARK_LIST);
}

static DS_ROUTINE(ds_list_mark_as_map)
{
    MarkElement(result, args, VALUE_MARK_MAP);
}

static DS_ROUTINE(ds_list_sort)
{
    if (CDS_List* list = Ds_Arg(g_DsListPool, args, 0)) list->Sort(GetArgBool(args, 1));
}

static DS_ROUTINE(ds_list_shuffle)
{
    if (CDS_List* list = Ds_Arg(g_DsListPool, args, 0)) list->Shuffle();
}

static DS_ROUTINE(ds_list_write)
{
    if (CDS_List* list = Ds_Arg(g_DsListPool, args, 0)) Ds_ResultText(result, list->WriteText());
}

static DS_ROUTINE(ds_list_read)
{
    CDS_List* list = Ds_Arg(g_DsListPool, args, 0);
    if (list == nullptr) return;
    const char* text = GetArgString(args, 1);
    // A null text is passed over, which leaves the present contents of the list alone.
    if (text) list->ReadText(text, LegacyArg(argc, args));
}

static DS_ROUTINE(ds_list_set)
{
    if (CDS_List* list = Ds_Arg(g_DsListPool, args, 0)) list->Set(GetArgInt32(args, 1), args[2]);
}

static DS_ROUTINE(ds_list_set_post)
{
    // Set receives the address of the result and fills it itself, so what this routine answers is
    // decided inside the list.
    if (CDS_List* list = Ds_Arg(g_DsListPool, args, 0)) list->Set(GetArgInt32(args, 1), args[2], &result);
}

static DS_ROUTINE(ds_list_set_pre)
{
    if (CDS_List* list = Ds_Arg(g_DsListPool, args, 0)) {
        list->Set(GetArgInt32(args, 1), args[2]);
        // The answer is the value that was passed in, not one read back from the list, so it is
        // the same even if the list didn't accept the position.
        ValueAssign(result, args[2]);
    }
}

// ---------------------------------------------------------------------------
// Priority queues.

static DS_ROUTINE(ds_priority_create)
{
    ResultReal(result, g_DsPriorityPool.Store(new CDS_Priority()));
}

static DS_ROUTINE(ds_priority_destroy)
{
    if (Ds_Arg(g_DsPriorityPool, args, 0)) g_DsPriorityPool.Destroy(GetArgInt32(args, 0));
}

static DS_ROUTINE(ds_priority_clear)
{
    if (CDS_Priority* queue = Ds_Arg(g_DsPriorityPool, args, 0)) queue->Clear();
}

static DS_ROUTINE(ds_priority_copy)
{
    CDS_Priority* target = Ds_Arg(g_DsPriorityPool, args, 0);
    CDS_Priority* source = target ? Ds_Arg(g_DsPriorityPool, args, 1) : nullptr;
    if (source) target->Assign(source);
}

static DS_ROUTINE(ds_priority_size)
{
    if (CDS_Priority* queue = Ds_Arg(g_DsPriorityPool, args, 0)) ResultReal(result, queue->Size());
}

static DS_ROUTINE(ds_priority_empty)
{
    if (CDS_Priority* queue = Ds_Arg(g_DsPriorityPool, args, 0)) ResultReal(result, queue->Empty() ? 1.0 : 0.0);
}

static DS_ROUTINE(ds_priority_add)
{
    // The value comes before its priority, in both the script arguments and the method;
    // ds_priority_change_priority keeps that order.
    if (CDS_Priority* queue = Ds_Arg(g_DsPriorityPool, args, 0)) queue->Add(args[1], args[2]);
}

static DS_ROUTINE(ds_priority_change_priority)
{
    if (CDS_Priority* queue = Ds_Arg(g_DsPriorityPool, args, 0)) queue->ChangePriority(args[1], args[2]);
}

static DS_ROUTINE(ds_priority_find_priority)
{
    // The argument is the stored value, and the priority found for it is copied out. A null slot
    // leaves the result undefined.
    if (CDS_Priority* queue = Ds_Arg(g_DsPriorityPool, args, 0)) Ds_ResultCopy(result, queue->FindPriority(args[1]));
}

static DS_ROUTINE(ds_priority_delete_value)
{
    if (CDS_Priority* queue = Ds_Arg(g_DsPriorityPool, args, 0)) queue->DeleteValue(args[1]);
}

static DS_ROUTINE(ds_priority_delete_min)
{
    // The queue writes the answer into the result itself, since it removes the entry in the same
    // step. The find routines get a slot back and copy it, and take nothing out.
    if (CDS_Priority* queue = Ds_Arg(g_DsPriorityPool, args, 0)) queue->DeleteMin(result);
}

static DS_ROUTINE(ds_priority_find_min)
{
    if (CDS_Priority* queue = Ds_Arg(g_DsPriorityPool, args, 0)) Ds_ResultCopy(result, queue->FindMin());
}

static DS_ROUTINE(ds_priority_delete_max)
{
    if (CDS_Priority* queue = Ds_Arg(g_DsPriorityPool, args, 0)) queue->DeleteMax(result);
}

static DS_ROUTINE(ds_priority_find_max)
{
    if (CDS_Priority* queue = Ds_Arg(g_DsPriorityPool, args, 0)) Ds_ResultCopy(result, queue->FindMax());
}

static DS_ROUTINE(ds_priority_write)
{
    if (CDS_Priority* queue = Ds_Arg(g_DsPriorityPool, args, 0)) Ds_ResultText(result, queue->WriteText());
}

static DS_ROUTINE(ds_priority_read)
{
    CDS_Priority* queue = Ds_Arg(g_DsPriorityPool, args, 0);
    // The optional third argument is read as a boolean here, not by the above-0 test in LegacyArg.
    // It is looked at only when it was passed.
    if (queue) queue->ReadText(GetArgString(args, 1), argc > 2 && GetArgBool(args, 2));
}

// ---------------------------------------------------------------------------
// Registration.

namespace {

// The guard number is the count of arguments a routine reads without checking; the last number is
// the count registered for scripts. Push, enqueue and add take any number (-1) but are guarded for
// one, as they handle a missing value themselves. The create routines read no arguments and need
// no guard. Raise the guard when a routine starts to read a further argument.
const DsBuiltin kCoreBuiltins[] = {
    {"ds_set_precision", Ds_Guard<ds_set_precision, 1>, 1},
    {"ds_exists", Ds_Guard<ds_exists, 2>, 2},
    {"ds_stack_create", ds_stack_create, 0},
    {"ds_stack_destroy", Ds_Guard<ds_stack_destroy, 1>, 1},
    {"ds_stack_clear", Ds_Guard<ds_stack_clear, 1>, 1},
    {"ds_stack_copy", Ds_Guard<ds_stack_copy, 2>, 2},
    {"ds_stack_size", Ds_Guard<ds_stack_size, 1>, 1},
    {"ds_stack_empty", Ds_Guard<ds_stack_empty, 1>, 1},
    {"ds_stack_push", Ds_Guard<ds_stack_push, 1>, -1},
    {"ds_stack_pop", Ds_Guard<ds_stack_pop, 1>, 1},
    {"ds_stack_top", Ds_Guard<ds_stack_top, 1>, 1},
    {"ds_stack_write", Ds_Guard<ds_stack_write, 1>, 1},
    {"ds_stack_read", Ds_Guard<ds_stack_read, 2>, 2},
    {"ds_queue_create", ds_queue_create, 0},
    {"ds_queue_destroy", Ds_Guard<ds_queue_destroy, 1>, 1},
    {"ds_queue_clear", Ds_Guard<ds_queue_clear, 1>, 1},
    {"ds_queue_copy", Ds_Guard<ds_queue_copy, 2>, 2},
    {"ds_queue_size", Ds_Guard<ds_queue_size, 1>, 1},
    {"ds_queue_empty", Ds_Guard<ds_queue_empty, 1>, 1},
    {"ds_queue_enqueue", Ds_Guard<ds_queue_enqueue, 1>, -1},
    {"ds_queue_dequeue", Ds_Guard<ds_queue_dequeue, 1>, 1},
    {"ds_queue_head", Ds_Guard<ds_queue_head, 1>, 1},
    {"ds_queue_tail", Ds_Guard<ds_queue_tail, 1>, 1},
    {"ds_queue_write", Ds_Guard<ds_queue_write, 1>, 1},
    {"ds_queue_read", Ds_Guard<ds_queue_read, 2>, 2},
    {"ds_list_create", ds_list_create, 0},
    {"ds_list_destroy", Ds_Guard<ds_list_destroy, 1>, 1},
    {"ds_list_clear", Ds_Guard<ds_list_clear, 1>, 1},
    {"ds_list_copy", Ds_Guard<ds_list_copy, 2>, 2},
    {"ds_list_size", Ds_Guard<ds_list_size, 1>, 1},
    {"ds_list_empty", Ds_Guard<ds_list_empty, 1>, 1},
    {"ds_list_add", Ds_Guard<ds_list_add, 1>, -1},
    {"ds_list_insert", Ds_Guard<ds_list_insert, 3>, 3},
    {"ds_list_replace", Ds_Guard<ds_list_replace, 3>, 3},
    {"ds_list_delete", Ds_Guard<ds_list_delete, 2>, 2},
    {"ds_list_find_index", Ds_Guard<ds_list_find_index, 2>, 2},
    {"ds_list_find_value", Ds_Guard<ds_list_find_value, 2>, 2},
    {"ds_list_mark_as_list", Ds_Guard<ds_list_mark_as_list, 2>, 2},
    {"ds_list_mark_as_map", Ds_Guard<ds_list_mark_as_map, 2>, 2},
    {"ds_list_sort", Ds_Guard<ds_list_sort, 2>, 2},
    {"ds_list_shuffle", Ds_Guard<ds_list_shuffle, 1>, 1},
    {"ds_list_write", Ds_Guard<ds_list_write, 1>, 1},
    {"ds_list_read", Ds_Guard<ds_list_read, 2>, 2},
    {"ds_list_set", Ds_Guard<ds_list_set, 3>, 3},
    {"ds_list_set_post", Ds_Guard<ds_list_set_post, 3>, 3},
    {"ds_list_set_pre", Ds_Guard<ds_list_set_pre, 3>, 3},
};

// Add and change_priority read args[2] and so need three arguments. The optional flag of
// ds_priority_read isn't counted in its two, because the routine tests argc for it.
const DsBuiltin kPriorityBuiltins[] = {
    {"ds_priority_create", ds_priority_create, 0},
    {"ds_priority_destroy", Ds_Guard<ds_priority_destroy, 1>, 1},
    {"ds_priority_clear", Ds_Guard<ds_priority_clear, 1>, 1},
    {"ds_priority_copy", Ds_Guard<ds_priority_copy, 2>, 2},
    {"ds_priority_size", Ds_Guard<ds_priority_size, 1>, 1},
    {"ds_priority_empty", Ds_Guard<ds_priority_empty, 1>, 1},
    {"ds_priority_add", Ds_Guard<ds_priority_add, 3>, 3},
    {"ds_priority_change_priority", Ds_Guard<ds_priority_change_priority, 3>, 3},
    {"ds_priority_find_priority", Ds_Guard<ds_priority_find_priority, 2>, 2},
    {"ds_priority_delete_value", Ds_Guard<ds_priority_delete_value, 2>, 2},
    {"ds_priority_delete_min", Ds_Guard<ds_priority_delete_min, 1>, 1},
    {"ds_priority_find_min", Ds_Guard<ds_priority_find_min, 1>, 1},
    {"ds_priority_delete_max", Ds_Guard<ds_priority_delete_max, 1>, 1},
    {"ds_priority_find_max", Ds_Guard<ds_priority_find_max, 1>, 1},
    {"ds_priority_write", Ds_Guard<ds_priority_write, 1>, 1},
    {"ds_priority_read", Ds_Guard<ds_priority_read, 2>, 2},
};

// Registers a group in table order, passing the same true flag for each entry.
void RegisterGroup(const DsBuiltin* group, int count)
{
    for (int i = 0; i < count; ++i) Builtin_Register(group[i].name, group[i].routine, group[i].argCount, true);
}

} // namespace

void DS_RegisterBuiltins()
{
    RegisterGroup(kCoreBuiltins, static_cast<int>(std::size(kCoreBuiltins)));
    // The map and grid tables are declared without a size, so std::size can't measure them here
    // and their counts come from separate constants.
    RegisterGroup(g_DsMapBuiltins, g_DsMapBuiltinCount);
    RegisterGroup(kPriorityBuiltins, static_cast<int>(std::size(kPriorityBuiltins)));
    RegisterGroup(g_DsGridBuiltins, g_DsGridBuiltinCount);
    // The accessors follow the checking switch, which outlives a restart.
    DsGrid_SelectAccessors(g_DsGridChecked);
}

// ---------------------------------------------------------------------------
// List and queue engine routines.


void DsList_Clear(int32_t list)
{
    if (CDS_List* l = g_DsListPool.Get(list))
        l->Clear();
    else
        Ds_ReportBadIndex();
}

// The value stays a 64-bit integer. Going through a real would round values beyond 2 to the power
// 53, such as large ids.
void DsList_AddInt64(int32_t list, int64_t value)
{
    CDS_List* l = g_DsListPool.Get(list);
    if (l == nullptr) {
        Ds_ReportBadIndex();
        return;
    }
    RValue v;
    ValueMakeInt64(v, value);
    l->Add(v);
}

void DsList_AddMap(int32_t list, int32_t map)
{
    // Goes straight to the pool and not through ds_list_add, because the element needs a mark that
    // is set on the value before it is added.
    CDS_List* l = g_DsListPool.Get(list);
    if (l == nullptr) {
        Ds_ReportBadIndex();
        return;
    }
    RValue v;
    ValueMakeReal(v, map);
    // Must come after ValueMakeReal, which gives the value its kind. The mark is added by or, so
    // the value is still a real holding the map index.
    v.kind |= VALUE_MARK_MAP;
    l->Add(v);
}

namespace {

// Calls a queue built-in with the index as a real argument (and one value).
void CallQueue(TRoutine routine, int32_t queue, RValue& result, const RValue* value = nullptr)
{
    // Without a value args[1] stays unset, and argc is 1 so that the routine doesn't read it.
    RValue args[2];
    ValueMakeReal(args[0], queue);
    int argc = 1;
    if (value) {
        args[1] = *value;
        argc = 2;
    }
    // The call bypasses Ds_Guard, so argc must already suit the routine. Null for self and other
    // is fine for the queue routines used here, as they read neither.
    routine(result, nullptr, nullptr, argc, args);
}

// Turns a built-in's answer into an integer and frees it, so the result must not be used
// afterwards. A real 2.6 gives 3; an undefined result, left by a routine that found no structure,
// gives 0.
int32_t RoundedResult(RValue& result)
{
    const int32_t n = ValueKind(result) == VALUE_REAL ? static_cast<int32_t>(std::lround(result.val)) : 0;
    ValueFree(result);
    return n;
}

} // namespace

int32_t DsList_Create()
{
    RValue result;
    ValueMakeUndefined(result);
    // Uses the script built-in, so a list made by the engine gets its slot in the same way as one
    // made by a script.
    ds_list_create(result, nullptr, nullptr, 0, nullptr);
    return RoundedResult(result);
}

int32_t DsQueue_Create()
{
    RValue result;
    ValueMakeUndefined(result);
    ds_queue_create(result, nullptr, nullptr, 0, nullptr);
    return RoundedResult(result);
}

void DsQueue_Enqueue(int32_t queue, int32_t n, ...)
{
    // A negative index or an empty count ends the call before any variable argument is touched.
    if (queue < 0 || n < 1) return;
    va_list pairs;
    va_start(pairs, n);
    for (int32_t i = 0; i < n; ++i) {
        // Each pair is read as a double and then a pointer, and the caller must pass exactly these
        // types: 5.0 and not 5, and a real null pointer and not 0. With n = 2 and (5.0, null, 0.0,
        // p) the queue receives the real 5 and then the pointer p.
        const double real = va_arg(pairs, double);
        void* pointer = va_arg(pairs, void*);
        RValue value, result;
        if (pointer)
            ValueMakePointer(value, pointer);
        else
            ValueMakeReal(value, real);
        ValueMakeUndefined(result);
        // One call for each pair, so a non-negative index that names no queue is reported n times.
        CallQueue(ds_queue_enqueue, queue, result, &value);
        ValueFree(result);
    }
    va_end(pairs);
}

void DsQueue_Dequeue(int32_t queue, RValue& result)
{
    if (queue < 0) return;
    // Frees what the caller's result held before, so it must be a valid value on entry. A negative
    // index has returned by now and leaves it untouched.
    ValueFree(result);
    CallQueue(ds_queue_dequeue, queue, result);
}

int32_t DsQueue_Size(int32_t queue)
{
    if (queue < 0) return 0;
    RValue result;
    // Has to start as undefined: for an index that names no queue the built-in reports and sets
    // nothing, and RoundedResult then answers 0.
    ValueMakeUndefined(result);
    CallQueue(ds_queue_size, queue, result);
    return RoundedResult(result);
}

void DsQueue_Clear(int32_t queue)
{
    // Negative indexes are dropped silently here, while a non-negative one without a queue is
    // reported by the built-in.
    if (queue < 0) return;
    RValue result;
    ValueMakeUndefined(result);
    CallQueue(ds_queue_clear, queue, result);
    ValueFree(result);
}
