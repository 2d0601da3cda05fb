#include "Function/Function_Url.h"

#include "Platform/Console.h"
#include "Base/Error.h"
#include "Host_Browser.h"
#include "Support/Support_SaveArea.h"

#include <cstring>
#include <string>
#include <strings.h>

namespace {

constexpr const char* LAUNCH_FAILED = "Could not launch openUrl";

// Backslashes become slashes; a doubled slash collapses unless a colon stands
// before it, so "http://" keeps its two and "a//b" becomes "a/b".
std::string NormaliseSlashes(const char* url)
{
    std::string text(url);
    for (char& c : text) {
        if (c == '\\') c = '/';
    }
    size_t at = 0;
    while ((at = text.find("//", at)) != std::string::npos) {
        if (at > 0 && text[at - 1] == ':')
            ++at;
        else
            text.erase(at, 1);
    }
    return text;
}

double Refuse(const char* line)
{
    g_runnerConsole->Output("%s", line);
    Error_ReportRuntime(LAUNCH_FAILED, false);
    return 1;
}

// 0 when the opener was started, else 1 after the failure's report.
double Outcome(BrowserOpen opened, const std::string& address)
{
    switch (opened) {
    case BrowserOpen::Started: return 0;
    case BrowserOpen::Refused: return Refuse("OpenURL: only http and https addresses are opened.\n");
    case BrowserOpen::NoDesktop:
        g_runnerConsole->Output("OpenURL: no desktop session, not opening %s\n", address.c_str());
        return 1;
    case BrowserOpen::Failed: break;
    }
    return Refuse("OpenURL: the browser could not be started.\n");
}

bool Headless(const std::string& address)
{
    if (g_headless) g_runnerConsole->Output("OpenURL: not opening %s in a headless run.\n", address.c_str());
    return g_headless;
}

// A file of the save area or the game folder, opened by its own address.
double OpenFile(const std::string& path)
{
    const std::string address = Host_FileAddress(path);
    if (Headless(address)) return 1;
    return Outcome(Host_OpenFileInBrowser(path), address);
}

} // namespace

double OpenURL(const char* url)
{
    const std::string address = NormaliseSlashes(url);
    if (Headless(address)) return 1;
    return Outcome(Host_OpenInBrowser(address.c_str()), address);
}

void F_UrlOpen(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ValueMakeReal(result, 0);
    if (argc != 1) {
        Error_ReportRuntime("Illegal argument count", false);
        return;
    }
    if (ValueKind(args[0]) != VALUE_STRING) {
        Error_ReportRuntime("Illegal argument type", false);
        return;
    }
    const char* url = ValueStringText(args[0]);
    if (url == nullptr) url = "";
    const char* colon = std::strchr(url, ':');
    if (colon == nullptr || colon == url + 1) {
        // A bare name: a file of the save area, else of the game folder.
        const std::string path = SaveArea_FindExisting(url);
        if (path.empty()) {
            Error_ReportRuntime("Protocol missing from URL. Should start with http, https, mailto etc or reference "
                                "a saved or included file.",
                                false);
            return;
        }
        ValueMakeReal(result, OpenFile(path));
        return;
    }
    if (strncasecmp(url, "file:/", 6) == 0) {
        Error_ReportRuntime("file URI protocol not support.", false);
        return;
    }
    ValueMakeReal(result, OpenURL(url));
}
