// The object-runtime forms of the operators (a non-zero variant field, or a
// comparison kind of 7 and above): script-object semantics built on the
// object runtime's conversions, comparisons and raises, which it installs in
// g_vmObjectHooks from its Init. Without them these forms are execution
// errors.
#pragma once

#include "Code/Code_Function.h"
#include "Code/RValue.h"

#include <cstdint>

class CCode;
class KWObjectBase;
struct VMState;

// Conversions and comparisons answer 0 done, 1 refused (the caller raises
// the TypeError), 2 an exception is unwinding (nothing more is done).
struct VMObjectHooks {
    int (*toPrimitive)(RValue& out, RValue& value, int hint);
    int (*toString)(RValue& out, RValue& value);
    int (*toNumber)(RValue& out, RValue& value);
    int (*toInt32)(RValue& out, RValue& value);
    int (*toUint32)(RValue& out, RValue& value);
    bool (*toBoolean)(RValue& value);
    // out: real 1.0 (x < y), 0.0, or undefined.
    int (*relationalCompare)(RValue& out, RValue& x, RValue& y, bool leftFirst);
    // out: 1.0 when equal, else 0.0.
    int (*equalityCompare)(double& out, RValue& a, RValue& b);
    bool (*strictEqualityCompare)(RValue& a, RValue& b);
    // The name is found on the object or its prototypes.
    bool (*hasProperty)(KWObjectBase* object, const char* name);
    void (*raiseTypeError)(const char* message);
    void (*raiseReferenceError)(const char* message);
    int (*toObject)(RValue& out, RValue& value);
    // Members (scopes -9 and -10): a read (an accessor's getter called), an
    // assignment and a delete (out: a bool value) by name, and a read by key.
    int (*getMember)(RValue& out, KWObjectBase* object, const char* name);
    int (*getIndexed)(RValue& out, RValue& object, RValue& key);
    int (*putMember)(KWObjectBase* object, const char* name, RValue& value);
    void (*deleteMember)(RValue& out, KWObjectBase* object, const char* name);
    // Calls of function values (callv): a script function's code and scope,
    // or its native routine, and the Arguments object of a call.
    const CCode* (*functionCode)(KWObjectBase* function, KWObjectBase** scope);
    // The routine reads `declared` arguments whatever the count it is given.
    TRoutine (*functionRoutine)(KWObjectBase* function, int32_t* declared);
    void (*createArguments)(RValue& out, KWObjectBase* function, int argc, RValue* args);
    // Gives back the Arguments object of a call that nothing else holds.
    void (*releaseArguments)(KWObjectBase* arguments);
    // Ends the for-in loop whose iterator (a value of the iterator kind) a
    // stopped or unwound run gives up without reaching the loop's end.
    void (*endLoopIterator)(void* iterator);
};
extern VMObjectHooks g_vmObjectHooks;

// The object-runtime forms, by handler number (VM_OP_MUL ... VM_OP_SHR, VM_OP_NEG,
// VM_OP_NOT, VM_OP_CONV, VM_OP_SET); each pops its operands and pushes its result.
uint8_t* VM_ObjectOperator(int handler, uint32_t word, uint8_t* top, VMState* state);

// The object runtime's raises; without it they are execution errors with
// the same text.
void VM_RaiseTypeError(VMState* state, const char* message);
void VM_RaiseReferenceError(VMState* state, const char* message);
