// Runtime error reporting: the report layout, the error state scripts read,
// the error dialog, the raise used by built-ins and value operators, and the
// activity trace of the main thread.
#pragma once

#include <cstdint>
#include <string>

// ---------------------------------------------------------------------------
// Error state.

struct ErrorState {
    bool fatalOccurred = false;     // later reports are ignored
    bool occurred = false;          // the built-in variable error_occurred
    std::string last;               // the built-in variable error_last
    bool dialogEnabled = true;      // off with "-noerrors"
    bool everyErrorFatal = false;   // game option: every reported error is fatal
    bool caught = false;            // the debugger is evaluating an expression
    // Set by Error_Raise while errors are caught, with the text it would have raised.
    bool pending = false;
    char pendingText[1024] = {};
};
extern ErrorState g_error;

// What the error dialog shows.
struct ErrorForm {
    const char* text;
    uint8_t showIgnore;
};
extern ErrorForm g_errorForm;

// Resets the state above (start of a run; tests).
void Error_Init();
// Releases the last error text.
void Error_Shutdown();

// ---------------------------------------------------------------------------
// Reporting.

// Composes the report (event, interpreter position, call chain) and reports it.
void Error_ReportRuntime(const char* text, bool fatal);
// Shows, prints and remembers a report; a fatal one requests the end of the game.
void Error_Report(const char* text, bool fatal);
// When an error is pending, clears the flag and reports its text (not fatal).
void Error_ReportPending();
// Raises a fatal runtime error (printf-style, cut to 1023 characters). Ends
// the process with exit code 1 unless errors are caught or a game change is
// pending; then it returns and the caller goes on with a neutral value.
void Error_Raise(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Lays the text out, fills the error form and runs the dialog; true = abort.
bool ErrorDialog_Show(const char* text, bool allowIgnore);
// Runs the dialog on the error form: 1 abort, 0 ignore.
int ErrorDialog_Run();
// The dialog's text layout: CR/LF pairs as "\r\n", tabs as 7 spaces, under a
// rule of 43 underscores; output is cut to `capacity`.
void ErrorDialog_LayoutText(char* out, int capacity, const char* text);

// The window host installs the real dialog: it waits and pumps messages
// twice (100 ms each), then runs the modal "Code Error" box with Abort,
// Ignore (when form.showIgnore), Copy and Clear, and returns 1 for Abort, 0
// for Ignore, or -1 when it cannot show the box. Without it (or on -1) a
// stand-in prints the text to standard error and answers Ignore when that is
// allowed, else Abort; it never waits.
using ErrorDialogHost = int (*)(const ErrorForm& form);
extern ErrorDialogHost g_errorDialogHost;

// ---------------------------------------------------------------------------
// Process end: exit codes 1 (built-in or operator error) and -1 (interpreter
// error, out of memory) go through here so tests can replace it.
using ProcessExitHandler = void (*)(int code);
extern ProcessExitHandler g_processExit;
void Error_ExitProcess(int code);

// ---------------------------------------------------------------------------
// Activity trace (main thread only): what the runner is doing, for the
// allocation log. Slots 1 to 31 hold names; deeper pushes only count.
constexpr int ACTIVITY_TRACE_SLOTS = 32;
int ActivityTrace_Push(const char* name);
void ActivityTrace_Pop();
int ActivityTrace_Depth();
// The innermost stored step name, or null.
const char* ActivityTrace_Current();
