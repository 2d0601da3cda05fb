#include "Code/Code_Message.h"

#include "Base/Console.h"
#include "Host_Dialogs.h"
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
    g_runnerConsole->Output("%s\n", text);
    Host_MessageBox("Loomwright", text, !g_RunnerOptions.headless);
}
