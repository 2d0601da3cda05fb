// The seven Error kinds with their prototypes and constructors, and
// Error.prototype.toString.
#pragma once

#include "Javascript/JS_Function.h"
#include "Javascript/JS_Object.h"

// One Error kind: its prototype (whose prototype is `parent`), recorded as the
// kind's prototype, and its constructor, which is returned.
KWObjectBase* JS_MakeErrorKind(JSErrorKind kind, JSNativeRoutine construct, KWObjectBase* parent);

void JS_SetupErrors();
