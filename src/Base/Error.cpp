// The error reporter: report layout, error state, raise and process end.
#include "Base/Error.h"

#include "Platform/Console.h"
#include "Base/Error_Context.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

ErrorState g_error;
ProcessExitHandler g_processExit = nullptr;

namespace {

const char* const kHashRule =
    "############################################################################################\n";
const char* const kDashRule =
    "--------------------------------------------------------------------------------------------\n";
constexpr size_t kHeaderSize = 32768;

// A code unit named "lwl_Object..." ends in its action number.
bool ActionFromUnitName(const char* name, int* action)
{
    // On false, *action is left alone, so the caller's default stands.
    if (name == nullptr || std::strncmp(name, "lwl_Object", 10) != 0) return false;
    const char* end = name + std::strlen(name);
    // Walks back over the trailing digits only: "lwl_Object12_Step_3" gives 3, not 12.
    const char* digits = end;
    while (digits > name && std::isdigit(static_cast<unsigned char>(digits[-1]))) --digits;
    if (digits == end) return false;
    *action = std::atoi(digits);
    return true;
}

const char* EventNameOf(int32_t type, int32_t number)
{
    const char* name = g_errorHooks.eventName ? g_errorHooks.eventName(type, number) : nullptr;
    return name ? name : "<Unknown Event>";
}

// Covers both a hook that is not installed and a lookup that finds no name, so the result can go
// straight to a "%s".
const char* NameOr(const char* (*lookup)(int32_t), int32_t index)
{
    const char* name = lookup ? lookup(index) : nullptr;
    return name ? name : "<undefined>";
}

} // namespace

void Error_Init()
{
    // Only the outcome of earlier errors is cleared. The settings dialogEnabled and
    // everyErrorFatal, and the caught flag, keep their values.
    g_error.fatalOccurred = false;
    g_error.occurred = false;
    g_error.pending = false;
    g_error.pendingText[0] = '\0';
    g_error.last.clear();
}

void Error_Shutdown() { g_error.last.clear(); }

// Gathers the action number, the call chain and the place of the error, joins them into one text
// and hands it to Error_Report. The chain is collected first but printed last, below the second
// hash rule.
void Error_ReportRuntime(const char* text, bool fatal)
{
    if (text == nullptr) text = "";
    const char* prefix = fatal ? "FATAL " : "";

    // The event's action counts from 0 and is shown from 1. A number taken from the unit name
    // replaces it as it stands, without the added 1.
    int action = g_currentEvent.action + 1;
    InterpreterPosition position = {};
    const bool interpreting = g_errorHooks.interpreterPosition && g_errorHooks.interpreterPosition(&position);
    if (interpreting && position.hasLines) ActionFromUnitName(position.unitName, &action);

    TErrStreamConsole chain;
    chain.Output("%s", kDashRule);
    // Runs from the innermost routine outwards. The head is read through its address at the time
    // of the error, and both the address and the head may be null.
    for (const StackTraceFrame* frame = g_traceHeadAddress ? *g_traceHeadAddress : nullptr; frame;
         frame = frame->previous) {
        const char* name = frame->name ? frame->name : "";
        if (frame->line < 0)
            chain.Output("called from - %s\n", name);
        else
            chain.Output("called from - %s (line %d)\n", name, frame->line);
    }

    // Creation code names itself; anything else names the event performed.
    const CreationPlace& creation = g_currentEvent.creation;
    // The action still comes from the event, since a creation place carries none.
    const CurrentEvent place = creation.type != 0
                                   ? CurrentEvent{creation.type, creation.number, creation.object, g_currentEvent.action}
                                   : g_currentEvent;
    // A longer message is cut at this size by snprintf; the position and the call chain are added
    // afterwards and are not cut with it.
    std::vector<char> header(kHeaderSize, '\0');
    switch (place.type) {
    case EVENT_TYPE_SHADER:
        std::snprintf(header.data(), kHeaderSize, "%s%s\n\n\n%s\n",
                      g_shaderErrorFragment ? "FATAL ERROR in Fragment Shader compilation\n\nShaderName: "
                                            : "FATAL ERROR in Vertex Shader compilation\n\nShaderName: ",
                      g_shaderErrorName ? g_shaderErrorName : "", text);
        break;
    case EVENT_TYPE_TIMELINE:
        std::snprintf(header.data(), kHeaderSize, "%sERROR in\naction number %d\nat time step%d\nof time line %s:\n\n\n%s",
                      prefix, action, place.number, NameOr(g_errorHooks.timelineName, place.object), text);
        break;
    default:
        std::snprintf(header.data(), kHeaderSize, "%sERROR in\naction number %d\nof %s\nfor object %s:\n\n\n%s", prefix,
                      action, EventNameOf(place.type, place.number), NameOr(g_errorHooks.objectName, place.object), text);
        break;
    }

    TErrStreamConsole report;
    report.Output("%s", kHashRule);
    report.Output("%s\n", header.data());
    if (interpreting) {
        const char* unit = position.unitName ? position.unitName : "";
        if (position.hasLines)
            report.Output(" at %s (line %d) - %s\n", unit, position.line, position.lineText ? position.lineText : "");
        else
            report.Output("at %s\n", unit);
    }
    report.Output("%s", kHashRule);
    report.Output("%s", chain.Text());

    if (!g_error.fatalOccurred) Error_Report(report.Text(), fatal);
}

// The common end of all reports: dialog, console line, error variables, then the shutdown
// requests. After a fatal report it does nothing until Error_Init clears the flag.
void Error_Report(const char* text, bool fatal)
{
    if (g_error.fatalOccurred) return;
    if (text == nullptr) text = "";
    // Must come before the dialog, which offers Ignore only for an error that is not fatal.
    if (g_error.everyErrorFatal) fatal = true;
    if (!g_headless) {
        // Runs even with the dialog turned off, and ErrorDialog_Show calls the hook again, so it
        // must bear repeated calls.
        if (g_errorHooks.prepareForDialog) g_errorHooks.prepareForDialog();
        if (g_error.dialogEnabled) {
            const bool abort = ErrorDialog_Show(text, !fatal);
            // Choosing Abort makes an ordinary error fatal, so it takes the same path to the end
            // of the game as a fatal one.
            if (!fatal && abort) fatal = true;
        }
    }
    // Comes after the dialog so that input collected while it was open is cleared too.
    if (g_errorHooks.clearInput) g_errorHooks.clearInput();
    // The text may be the last error itself: copy it before letting go, and
    // print the copy.
    std::string last(text);
    g_error.last = std::move(last);
    text = g_error.last.c_str();
    // A caught error skips only the console line; the error variables below are still set.
    if (!g_error.caught) g_scriptConsole->Output("ERROR!!! :: %s\n", text);
    g_error.occurred = true;
    if (fatal) {
        // Set before the hooks run, so an error reported from inside them is ignored.
        g_error.fatalOccurred = true;
        if (g_errorHooks.requestAbort) g_errorHooks.requestAbort();
        if (g_errorHooks.postQuit) g_errorHooks.postQuit();
    }
}

void Error_ReportPending()
{
    if (!g_error.pending) return;
    // Cleared before reporting, so a nested call cannot report the same text again.
    g_error.pending = false;
    Error_ReportRuntime(g_error.pendingText, false);
}

void Error_Raise(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format ? format : "", args);
    va_end(args);
    // Only the latest caught error is kept: a second raise overwrites the first until
    // Error_ReportPending runs.
    if (g_error.caught) {
        g_error.pending = true;
        // Copies the whole buffer, so pendingText must be at least as large as text.
        std::memcpy(g_error.pendingText, text, sizeof text);
        return;
    }
    // Returns at once when a fatal error was already reported, but the steps below still run and
    // can end the process.
    Error_ReportRuntime(text, true);
    if (g_errorHooks.gameChangePending && g_errorHooks.gameChangePending()) {
        if (g_errorHooks.requestEndGame) g_errorHooks.requestEndGame();
        return;
    }
    Error_ExitProcess(1);
}

void Error_ExitProcess(int code)
{
    // Done before the handler is called, since a replacement need not flush anything itself.
    std::fflush(stdout);
    if (g_processExit) {
        // A handler may return, and then Error_Raise returns to its caller as well.
        g_processExit(code);
        return;
    }
    std::exit(code);
}
