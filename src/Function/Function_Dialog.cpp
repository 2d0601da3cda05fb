// The dialog built-ins of the "Interaction.." group: the modal ones return
// the answer, the asynchronous ones the id of the request whose answer comes
// as the dialog event (other-event 63).
#include "Function/Function_Interaction.h"

#include "Code/Code_UTF8.h"
#include "Debug/Debug_InputQuery.h"
#include "Debug/Debug_Link.h"
#include "IO/IO_Window.h"
#include "IO/IO_Main.h"

#include <cstdlib>
#include <string>

namespace {

// The argument's text as a dialog shows it: '#' a line break, "\#" a '#'.
std::string ShownText(RValue& value)
{
    ValueTextBuffer text;
    ValueToText(value, text);
    std::string shown = text.text != nullptr ? text.text : "";
    ValueTextBuffer_Free(text);
    Text_HashToNewline(shown.data());
    return shown.c_str(); // the conversion may have shortened it
}

// A modal dialog keeps a connected debugger served while it blocks.
template <class Dialog>
auto Modal(Dialog dialog)
{
    const bool debugging = Debug_IsConnected();
    if (debugging) Debug_StartPollThread();
    auto answer = dialog();
    if (debugging) Debug_StopPollThread();
    Input_Clear();
    return answer;
}

// get_string and get_integer: the answer, or none when cancelled.
bool AskModal(RValue* args, std::string* answer)
{
    const std::string prompt = ShownText(args[0]), shownDefault = ShownText(args[1]);
    return Modal([&] { return Dialog_InputQuery(Window_GetCaption(), prompt.c_str(), shownDefault.c_str(), answer); });
}

} // namespace

BUILTIN_ROUTINE(F_ShowMessage)
{
    const std::string text = ShownText(args[0]);
    Modal([&] {
        MessageBox_Show(text.c_str());
        return true;
    });
}

BUILTIN_ROUTINE(F_ShowQuestion)
{
    const std::string text = ShownText(args[0]);
    ValueSetReal(result, Modal([&] { return Dialog_Question(Window_GetCaption(), text.c_str()); }) ? 1 : 0);
}

BUILTIN_ROUTINE(F_GetString)
{
    std::string answer;
    ValueSetString(result, AskModal(args, &answer) ? answer.c_str() : "");
}

BUILTIN_ROUTINE(F_GetInteger)
{
    std::string answer;
    ValueSetReal(result, AskModal(args, &answer) ? std::atof(answer.c_str()) : 0.0);
}

BUILTIN_ROUTINE(F_ShowMessageAsync)
{
    ValueSetReal(result, AsyncDialog_ShowMessage(Window_GetCaption(), ShownText(args[0]).c_str()));
    Input_Clear();
}

BUILTIN_ROUTINE(F_ShowQuestionAsync)
{
    ValueSetReal(result, AsyncDialog_ShowQuestion(Window_GetCaption(), ShownText(args[0]).c_str()));
    Input_Clear();
}

// get_string_async and get_integer_async: the event's map carries the
// answer both as "result" and as the number "value".
BUILTIN_ROUTINE(F_GetStringAsync)
{
    const std::string prompt = ShownText(args[0]), shownDefault = ShownText(args[1]);
    ValueSetReal(result, AsyncDialog_GetString(Window_GetCaption(), prompt.c_str(), shownDefault.c_str()));
}

BUILTIN_ROUTINE(F_GetLoginAsync)
{
    const char* userName = GetArgString(args, 0);
    const char* password = GetArgString(args, 1);
    ValueSetReal(result, AsyncDialog_GetLogin(userName, password));
}
