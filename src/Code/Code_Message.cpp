#include "Code/Code_Message.h"

#include "Platform/Console.h"
#include "Host_Dialogs.h"
#include "Host_Folders.h"
#include "Option/Option_RunnerOptions.h"

CodeMessageBox g_codeMessageBox = nullptr;

void Code_ShowMessage(const char* text)
{
    if (g_codeMessageBox != nullptr) {
        g_codeMessageBox(text);
        return;
    }
    Code_ShowMessageBox(text);
}

void Code_ShowMessageBox(const char* text)
{
    if (text == nullptr) text = "";
    // Said once where the user looks: the log, plus a box on a display. A
    // headless run's log is not on standard output, so there it goes to
    // standard error instead of a box.
    g_runnerConsole->Output("%s\n", text);
    if (g_RunnerOptions.headless) Host_MessageBox("Loomwright", text, false);
    else if (Host_DisplayAvailable()) Host_MessageBox("Loomwright", text, true);
}
