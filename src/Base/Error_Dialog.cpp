// The error dialog: its text layout, the error form, and the stand-in that
// answers when no window host has installed the real dialog.
#include "Base/Error.h"

#include "Base/Error_Context.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

ErrorForm g_errorForm = {nullptr, 0};
ErrorDialogHost g_errorDialogHost = nullptr;

namespace {

std::vector<char> s_formText;

// Without a window the dialog cannot be shown: the text goes to standard
// error and the answer is Ignore when that is allowed, else Abort.
int StandInDialog(const ErrorForm& form)
{
    std::fprintf(stderr, "Code Error\n%s\n", form.text ? form.text : "");
    std::fflush(stderr);
    return form.showIgnore ? 0 : 1;
}

} // namespace

void ErrorDialog_LayoutText(char* out, int capacity, const char* text)
{
    if (capacity <= 0) return;
    int n = 0;
    auto put = [&](const char* piece) {
        for (; *piece && n < capacity - 1; ++piece) out[n++] = *piece;
    };
    put("\r\n");
    put(std::string(43, '_').c_str());
    put("\r\n");
    for (const char* p = text ? text : ""; *p && n < capacity - 1; ++p) {
        if (*p == '\r' || *p == '\n') {
            put("\r\n");
            if (p[1] == '\r' || p[1] == '\n') ++p;
        } else if (*p == '\t') {
            put("       ");
        } else {
            out[n++] = *p;
        }
    }
    out[n] = '\0';
}

bool ErrorDialog_Show(const char* text, bool allowIgnore)
{
    if (g_errorHooks.prepareForDialog) g_errorHooks.prepareForDialog();
    const size_t length = text ? std::strlen(text) : 0;
    s_formText.assign(2 * length + 256, '\0');
    ErrorDialog_LayoutText(s_formText.data(), static_cast<int>(s_formText.size()), text);
    g_errorForm.text = s_formText.data();
    g_errorForm.showIgnore = allowIgnore ? 1 : 0;
    if (g_errorHooks.debuggerShowError && g_errorHooks.debuggerShowError(g_errorForm.text)) return false;
    return ErrorDialog_Run() == 1;
}

int ErrorDialog_Run()
{
    const int answer = g_errorDialogHost ? g_errorDialogHost(g_errorForm) : -1;
    return answer >= 0 ? answer : StandInDialog(g_errorForm);
}
