// A small compiled "game" for tests: C++ routines shaped as compiled code,
// with variable-name and built-in-name records, handed to the runtime through
// the same link-record path the real game uses.
//
// Routines (by code index):
//   0 lwl_Script_scr_add            script: returns argument 0 + argument 1
//   1 lwl_Script_scr_fail           script: line 7 calls the built-in test_fail
//   2 lwl_Object_obj_test_Create_0  event: hp = 100, score = test_add(2, 3)
//   3 lwl_Object_obj_test_Step_0    event: line 3 calls scr_fail directly
//   4 lwl_Object_obj_test_Other_10  event: raises an error (caught or fatal)
//   5 lwl_Object_obj_test_Other_11  event: leaves from inside a loop
//   6 lwl_Object_obj_test_Other_12  event: writes test_counter, reads score of object 0
#pragma once

#include "Base/Error.h"
#include "Code/Code_Compiled.h"
#include "Code/Code_Function.h"
#include "Code/Code_Object.h"
#include "Code/Code_Variable.h"

namespace TestGame {

// Instances are script objects here: the runtime's instances derive from the
// object base as their only base, so the two handles name one address.
inline KWObjectBase* Obj(CInstance* i) { return reinterpret_cast<KWObjectBase*>(i); }
inline CInstance* Inst(KWObjectBase* o) { return reinterpret_cast<CInstance*>(o); }

inline NameRecord varHp{"hp", 0};
inline NameRecord varScore{"score", 0};
inline NameRecord varCounter{"test_counter", 0}; // a built-in variable
inline NameRecord* variableNames[] = {&varHp, &varScore, &varCounter, nullptr};

inline NameRecord fnAdd{"test_add", 0};
inline NameRecord fnFail{"test_fail", 0};
inline NameRecord fnMissing{"no_such_builtin", 0};
inline NameRecord* builtinNames[] = {&fnAdd, &fnFail, &fnMissing, nullptr};

inline int32_t Slot(const NameRecord& r) { return r.id - VARIABLE_ID_SLOT_BASE; }

// Lines reached by routines that leave early, for the tests to check.
inline int loopIterations = 0;

// ---------------------------------------------------------------------------
// Built-ins and the built-in variable the routines use.

inline double counter = 0;

inline void Builtin_TestAdd(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ValueMakeReal(result, GetArgReal(args, 0) + GetArgReal(args, 1));
}

inline void Builtin_TestFail(RValue&, CInstance*, CInstance*, int, RValue*)
{
    Error_ReportRuntime("test_fail went wrong", false);
}

inline bool GetCounter(KWObjectBase*, int32_t, RValue* out)
{
    ValueSetReal(*out, counter);
    return true;
}

inline bool SetCounter(KWObjectBase*, int32_t, RValue* value)
{
    counter = ValueToReal(*value);
    return true;
}

inline void RegisterBuiltins()
{
    Builtin_Register("test_add", Builtin_TestAdd, 2, false);
    Builtin_Register("test_fail", Builtin_TestFail, 0, false);
    BuiltinVariable_Register("test_counter", GetCounter, SetCounter);
}

// ---------------------------------------------------------------------------
// Routines.

inline RValue* scr_add(CInstance*, CInstance*, RValue* result, int, RValue** args)
{
    TraceFrame frame("lwl_Script_scr_add");
    frame.Line(1);
    ValueSetReal(*result, ValueToReal(*args[0]) + ValueToReal(*args[1]));
    return result;
}

inline RValue* scr_fail(CInstance* self, CInstance* other, RValue* result, int, RValue**)
{
    TraceFrame frame("lwl_Script_scr_fail");
    frame.Line(7);
    RValue scratch;
    ValueMakeUndefined(scratch);
    CallBuiltin(self, other, &scratch, 0, fnFail.id, nullptr);
    ValueFree(scratch);
    return result;
}

inline void obj_test_Create_0(CInstance* self, CInstance* other)
{
    TraceFrame frame("lwl_Object_obj_test_Create_0");
    frame.Line(1);
    ValueSetReal(*Obj(self)->SlotAt(Slot(varHp)), 100.0);
    frame.Line(2);
    RValue two, three;
    ValueMakeReal(two, 2.0);
    ValueMakeReal(three, 3.0);
    RValue* args[] = {&two, &three};
    CallBuiltin(self, other, Obj(self)->SlotAt(Slot(varScore)), 2, fnAdd.id, args);
}

inline void obj_test_Step_0(CInstance* self, CInstance* other)
{
    TraceFrame frame("lwl_Object_obj_test_Step_0");
    frame.Line(3);
    RValue result;
    ValueMakeUndefined(result);
    scr_fail(self, other, &result, 0, nullptr);
    ValueFree(result);
}

inline void obj_test_Other_10(CInstance*, CInstance*)
{
    TraceFrame frame("lwl_Object_obj_test_Other_10");
    frame.Line(1);
    Error_Raise("test error %d", 10);
}

inline void obj_test_Other_11(CInstance*, CInstance*)
{
    TraceFrame frame("lwl_Object_obj_test_Other_11");
    for (loopIterations = 0; loopIterations < 10; ++loopIterations) {
        frame.Line(2);
        if (loopIterations == 2) return;
    }
}

inline void obj_test_Other_12(CInstance* self, CInstance*)
{
    TraceFrame frame("lwl_Object_obj_test_Other_12");
    RValue v;
    ValueMakeReal(v, 42.0);
    Variable_SetByIndex(Obj(self), varCounter.id, ARRAY_INDEX_NONE, &v);
    Variable_GetFromTarget(0, Slot(varScore), ARRAY_INDEX_NONE, &v);
    Variable_SetByIndex(Obj(self), varHp.id, ARRAY_INDEX_NONE, &v);
    ValueFree(v);
}

inline const RoutineEntry routines[] = {
    {"lwl_Script_scr_add", nullptr, scr_add},
    {"lwl_Script_scr_fail", nullptr, scr_fail},
    {"lwl_Object_obj_test_Create_0", obj_test_Create_0, nullptr},
    {"lwl_Object_obj_test_Step_0", obj_test_Step_0, nullptr},
    {"lwl_Object_obj_test_Other_10", obj_test_Other_10, nullptr},
    {"lwl_Object_obj_test_Other_11", obj_test_Other_11, nullptr},
    {"lwl_Object_obj_test_Other_12", obj_test_Other_12, nullptr},
};
constexpr int ROUTINE_COUNT = sizeof(routines) / sizeof(routines[0]);
constexpr int INSTANCE_SLOTS = 2;

inline CompiledCodeLinkRecord* Fill(CompiledCodeLinkRecord* record)
{
    record->gameData = nullptr;
    record->gameDataLength = 0;
    record->globalCount = 0;
    record->instanceCount = INSTANCE_SLOTS;
    record->routineCount = ROUTINE_COUNT;
    record->variableNames = variableNames;
    record->builtinNames = builtinNames;
    record->routines = routines;
    record->traceHead = &g_traceHead;
    return record;
}

// Registers the built-ins, loads the link record and resolves its names: what
// the runner does around reading the data file.
inline void Load()
{
    RegisterBuiltins();
    LinkRecord_Load(Fill);
    LinkRecord_ResolveNames();
}

} // namespace TestGame
