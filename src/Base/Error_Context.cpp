/*
 * Holds the error reporter's shared inputs, starting with no object and no hooks.
 */
#include "Base/Error_Context.h"

StackTraceFrame** g_traceHeadAddress = nullptr;
CurrentEvent g_currentEvent = {0, 0, -1, 0};
const char* g_shaderErrorName = nullptr;
bool g_shaderErrorFragment = false;
ErrorHooks g_errorHooks = {};
