// Script exceptions of the object runtime: the thrown value, the exception in
// flight, the search for a handler along the bytecode machine's runs and
// frames, the error objects of the seven kinds and the raising routines.
// These are the runtime's own mechanism, not exceptions of C++.
#pragma once

#include "Code/RValue.h"
#include "Javascript/JS_Object.h"

class CInstance;

struct JSExceptionState {
    RValue thrown{};       // the value of the last throw
    bool inFlight = false; // set by a throw, cleared when a catch block finishes
};
extern JSExceptionState g_jsException;

// True while an exception unwinds towards its handler.
bool JS_Unwinding();

// Stores a copy of the value as the thrown one and looks for its handler.
void JS_Throw(const RValue& value);
// Finds the handler of the stored value; without one the exception is
// reported ("Unable to find a handler for exception %s").
void JS_DispatchException();

// The error object of a kind, its message the text of args[0] ("" without).
void JS_NewErrorObject(JSErrorKind kind, RValue& out, int argc, RValue* args);
// Makes an error of the kind with the message and throws it.
void JS_RaiseError(JSErrorKind kind, const char* message);
inline void JS_RaiseTypeError(const char* message) { JS_RaiseError(JS_TYPE_ERROR, message); }
inline void JS_RaiseSyntaxError(const char* message) { JS_RaiseError(JS_SYNTAX_ERROR, message); }
inline void JS_RaiseRangeError(const char* message) { JS_RaiseError(JS_RANGE_ERROR, message); }
inline void JS_RaiseReferenceError(const char* message) { JS_RaiseError(JS_REFERENCE_ERROR, message); }

// The names of the kinds ("Error", "EvalError" ...).
const char* JS_ErrorKindName(JSErrorKind kind);

// The constructors of the seven kinds (built-in routine signature).
void JS_ErrorConstruct(RValue& out, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_EvalErrorConstruct(RValue& out, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_RangeErrorConstruct(RValue& out, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_ReferenceErrorConstruct(RValue& out, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_SyntaxErrorConstruct(RValue& out, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_TypeErrorConstruct(RValue& out, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_URIErrorConstruct(RValue& out, CInstance* self, CInstance* other, int argc, RValue* args);

// Releases the stored thrown value.
void JS_ExceptionShutdown();
