#include "Code/Code_Message.h"

#include "Runner/Runner_Seams.h"

CodeMessageBox g_codeMessageBox = nullptr;

void Code_ShowMessage(const char* text)
{
    if (g_codeMessageBox != nullptr) {
        g_codeMessageBox(text);
        return;
    }
    Runner_ShowMessage(text != nullptr ? text : "");
}
