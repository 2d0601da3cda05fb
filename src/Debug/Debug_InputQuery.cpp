/*
 * Opens message, question, input and login dialogs, either blocking the caller or as queued
 * requests answered later. An asynchronous call pushes a request onto DialogQueue, and a push onto
 * an empty queue opens its dialog at once. PollShownDialog then watches the dialog's process, and
 * Deliver writes the answer into the request and marks it done. The completion chosen by
 * CompletionOf turns that answer into a map for the dialog event, unqueues the request and opens
 * the next dialog. An answered request therefore stays queued until its completion runs, which
 * keeps two queued dialogs from being on screen together.
 */
#include "Debug/Debug_InputQuery.h"

#include "Platform/Console.h"
#include "Base/Error.h"
#include "IO/IO_Window.h"
#include "Graphics_API/Graphics_Device.h"
#include "Host_DialogProcess.h"
#include "Host_Dialogs.h"
#include "Host_Folders.h"
#include "IO/IO_Async.h"
#include "Support/Support_DsMap.h"

#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

// The values index kKinds in PollShownDialog and kAnswers in AsyncDialog_ShowNext, so a new or
// reordered kind must be matched in both tables.
enum DialogKind : int32_t { DIALOG_INPUT = 0, DIALOG_QUESTION = 1, DIALOG_MESSAGE = 2, DIALOG_LOGIN = 3 };

int32_t AsyncDialog_InputDone(HTTP_REQ_CONTEXT* request, void*, int32_t* mapIndex);
int32_t AsyncDialog_LoginDone(HTTP_REQ_CONTEXT* request, void*, int32_t* mapIndex);
int32_t AsyncDialog_MessageDone(HTTP_REQ_CONTEXT* request, void*, int32_t* mapIndex);

AsyncCompletion CompletionOf(int32_t kind)
{
    switch (kind) {
    case DIALOG_LOGIN:
        return AsyncDialog_LoginDone;
    case DIALOG_MESSAGE:
        return AsyncDialog_MessageDone;
    default:
        return AsyncDialog_InputDone; // input and question
    }
}

void WipeBytes(uint8_t* bytes, int32_t count)
{
    // The volatile access keeps the compiler from dropping writes to memory that is about to be
    // freed. A count of 0 touches nothing.
    volatile uint8_t* p = bytes;
    for (int32_t i = 0; i < count; ++i) p[i] = 0;
}

// One asynchronous dialog: a pending request with the dialog's texts (for a
// login, text 1 and 2 are the default user name and password) and, while it
// is on screen, the dialog's process.
struct DIALOG_REQ_CONTEXT : HTTP_REQ_CONTEXT {
    DIALOG_REQ_CONTEXT(int32_t kind, const char* text1, const char* text2, const char* text3);
    ~DIALOG_REQ_CONTEXT() override;

    DIALOG_REQ_CONTEXT* nextDialog = nullptr; // toward older requests
    std::optional<std::string> text1, text2, text3;
    int32_t kind;
    // Filled by Host_InputDialogStart when this request becomes the oldest, and polled by
    // PollShownDialog from then on.
    HostChildDialog shown;
};

// The waiting and showing requests, newest first; the oldest is on screen.
DIALOG_REQ_CONTEXT* DialogQueue = nullptr;

std::optional<std::string> Copy(const char* text)
{
    // Building a std::string from a null pointer is undefined, so null becomes an empty optional.
    // Users of the texts read it as "" through value_or.
    return text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}

// Inside the initializers the argument of Copy is the parameter, not the member of the same name.
// The texts are copied, so the caller's strings need not outlive the call.
DIALOG_REQ_CONTEXT::DIALOG_REQ_CONTEXT(int32_t kind, const char* text1, const char* text2, const char* text3)
    : HTTP_REQ_CONTEXT(nullptr, 0, CompletionOf(kind), nullptr, nullptr, false), text1(Copy(text1)),
      text2(Copy(text2)), text3(Copy(text3)), kind(kind)
{
}

// Takes the request out of the queue, when it is there.
void Unqueue(DIALOG_REQ_CONTEXT* request)
{
    // Walks the links rather than the requests, so removing the head and removing a later request
    // are the same assignment. A request that is not queued leaves the list unchanged.
    for (DIALOG_REQ_CONTEXT** link = &DialogQueue; *link != nullptr; link = &(*link)->nextDialog) {
        if (*link == request) {
            *link = request->nextDialog;
            request->nextDialog = nullptr;
            return;
        }
    }
}

DIALOG_REQ_CONTEXT::~DIALOG_REQ_CONTEXT()
{
    // A request may be destroyed while still queued, and DialogQueue would then point at freed
    // memory. After a normal completion it is already out and this does nothing.
    Unqueue(this);
    if (kind == DIALOG_LOGIN) {
        // A login's result buffer holds the entered password and text2 the default one; both are
        // overwritten before their memory is released.
        WipeBytes(m_data, m_capacity);
        if (text2) WipeBytes(reinterpret_cast<uint8_t*>(text2->data()), int32_t(text2->size()));
    }
}

// The text cut to the dialog limit, never inside a UTF-8 sequence.
std::string Cut(std::string text)
{
    if (text.size() <= DIALOG_TEXT_LIMIT) return text;
    // text[end] is the first byte dropped. While it is a continuation byte (10xxxxxx) the cut
    // moves back to the start of that character: a three-byte character at bytes 8192 to 8194 has
    // its second byte at 8193, so end becomes 8192 and the whole character goes.
    size_t end = DIALOG_TEXT_LIMIT;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

// The shown text keeps its line breaks as the dialog program wants them.
std::string Shown(const std::optional<std::string>& text)
{
    std::string shown = Cut(text.value_or(""));
    for (char& c : shown)
        if (c == '\r') c = '\n';
    return shown;
}

bool DialogsCanShow()
{
    return !g_headless && g_error.dialogEnabled && Host_DisplayAvailable();
}

void NoteStandIn(const char* kind, const std::string& caption, const std::string& text, const char* answer)
{
    g_runnerConsole->Output("%s \"%s\" shown without a display: \"%s\"; answered %s\n", kind, caption.c_str(),
                            text.c_str(), answer);
}

// Delivers the answer of an asynchronous dialog to its own request.
void Deliver(DIALOG_REQ_CONTEXT* request, const HostInputAnswer& answer)
{
    switch (request->kind) {
    case DIALOG_INPUT:
        // Cancel gives status 0 with an empty text, which tells it apart from OK on an empty
        // entry, status 1.
        AsyncDialog_SetResult(request->m_id, answer.ok ? 1 : 0, answer.ok ? Cut(answer.entry) : std::string());
        break;
    case DIALOG_QUESTION:
        AsyncDialog_SetResult(request->m_id, answer.ok ? 1 : 0, answer.ok ? "1" : "");
        g_runnerConsole->Output(answer.ok ? "Finished dialog - IDOK\n" : "Finished dialog - IDCANCEL\n");
        break;
    case DIALOG_MESSAGE:
        // A message has no refusal: closing it in whatever way counts as OK, so answer.ok is not
        // looked at.
        AsyncDialog_SetResult(request->m_id, 1, "OK");
        break;
    case DIALOG_LOGIN: {
        std::string joined = answer.ok ? Cut(answer.entry + "#" + answer.password) : std::string();
        // The cut may fall inside the user name, so its length is held to what is left. "ann" and
        // "pw" give "ann#pw" with name 3; a plain ASCII name of 9000 bytes is cut to 8193, name is
        // 8193, and no password remains.
        const size_t name = answer.ok ? std::min(answer.entry.size(), joined.size()) : 0;
        AsyncDialog_SetLoginResult(request->m_id, int32_t(name), joined);
        WipeBytes(reinterpret_cast<uint8_t*>(joined.data()), int32_t(joined.size()));
        break;
    }
    }
}

// Once a step while the request's dialog is on screen: takes its answer when
// the player has given one.
void PollShownDialog(HTTP_REQ_CONTEXT* base)
{
    auto* request = static_cast<DIALOG_REQ_CONTEXT*>(base);
    std::string output;
    const int exitCode = request->shown.Poll(&output);
    // A negative code means there is no answer yet, so the poll stays installed for the next step.
    if (exitCode < 0) return;
    // Uninstalled before the answer is delivered, so the finished dialog is not polled or answered
    // a second time.
    request->m_perFrame = nullptr;
    static constexpr HostInputKind kKinds[] = {HostInputKind::Input, HostInputKind::Question, HostInputKind::Message,
                                               HostInputKind::Login};
    HostInputAnswer answer = Host_InputDialogAnswer(kKinds[request->kind], exitCode, output);
    Deliver(request, answer);
    WipeBytes(reinterpret_cast<uint8_t*>(answer.password.data()), int32_t(answer.password.size()));
}

HostInputDialog SpecOf(const DIALOG_REQ_CONTEXT& request)
{
    // The braces fill title, text, entry and password in that order. Entry and password are cut
    // but keep their carriage returns, since they are values to be edited and handed back, not
    // text for display.
    HostInputDialog dialog;
    switch (request.kind) {
    case DIALOG_INPUT:
        dialog = {HostInputKind::Input, Shown(request.text1), Shown(request.text2), Cut(request.text3.value_or("")), ""};
        break;
    case DIALOG_QUESTION:
        dialog = {HostInputKind::Question, Shown(request.text1), Shown(request.text2), "", ""};
        break;
    case DIALOG_MESSAGE:
        dialog = {HostInputKind::Message, Shown(request.text1), Shown(request.text2), "", ""};
        break;
    default:
        dialog = {HostInputKind::Login, "Login", "", Cut(request.text1.value_or("")), Cut(request.text2.value_or(""))};
        break;
    }
    return dialog;
}

// Opens the oldest queued request's dialog. Where none can be shown, the
// dialog answers at once as its default button would.
void AsyncDialog_ShowNext()
{
    // New requests go in at the head, so the oldest is the tail, reached by following nextDialog
    // to its end.
    DIALOG_REQ_CONTEXT* oldest = DialogQueue;
    while (oldest != nullptr && oldest->nextDialog != nullptr) oldest = oldest->nextDialog;
    if (oldest == nullptr) return;
    HostInputDialog dialog = SpecOf(*oldest);
    if (oldest->kind == DIALOG_QUESTION) Runner_PumpMessages();
    // A dialog that fails to start takes the same path as a run that cannot show one, so the
    // request still gets an answer.
    if (DialogsCanShow() && Host_InputDialogStart(oldest->shown, dialog)) {
        oldest->m_perFrame = PollShownDialog;
        return;
    }
    static const char* const kAnswers[] = {"OK with its default text", "Yes", "OK", "OK with its defaults"};
    NoteStandIn("Dialog", dialog.title, dialog.text, kAnswers[oldest->kind]);
    // This marks the request done but leaves it queued. Its completion removes it and calls this
    // function again for the next one, so a row of unshown dialogs is answered one completion at a
    // time.
    Deliver(oldest, HostInputAnswer{true, dialog.entry, dialog.password});
    WipeBytes(reinterpret_cast<uint8_t*>(dialog.password.data()), int32_t(dialog.password.size()));
}

void AsyncDialog_Remove(DIALOG_REQ_CONTEXT* request)
{
    // Must come before the next dialog is opened, or the answered request would still be the
    // oldest and be shown again.
    Unqueue(request);
    AsyncDialog_ShowNext();
}

int32_t Queue(DIALOG_REQ_CONTEXT* request)
{
    // Read before the push. When requests are already waiting, the oldest has been opened or
    // answered, and its completion will bring up the others in turn.
    const bool wasEmpty = DialogQueue == nullptr;
    request->nextDialog = DialogQueue;
    DialogQueue = request;
    const int32_t id = request->m_id;
    if (wasEmpty) AsyncDialog_ShowNext();
    return id;
}

// The answer text: the received bytes up to the first zero.
std::string ResultText(const HTTP_REQ_CONTEXT* request, int32_t length)
{
    // A missing buffer or a length of 0, as for a login with an empty user name, gives an empty
    // text.
    if (request->m_data == nullptr || length <= 0) return {};
    const char* text = reinterpret_cast<const char*>(request->m_data);
    size_t n = 0;
    while (n < size_t(length) && text[n] != 0) ++n;
    return std::string(text, n);
}

int32_t AsyncDialog_InputDone(HTTP_REQ_CONTEXT* request, void*, int32_t* mapIndex)
{
    // The received length counts the terminating zero, where ResultText stops. The map carries the
    // answer as text and as atof reads it: "12px" gives the value 12, "abc" gives 0.
    const std::string result = ResultText(request, request->m_received);
    *mapIndex = CreateDsMap(4, "id", double(request->m_id), nullptr, "result", 0.0, result.c_str(), "value",
                            std::atof(result.c_str()), nullptr, "status", double(request->m_httpStatus), nullptr);
    AsyncDialog_Remove(static_cast<DIALOG_REQ_CONTEXT*>(request));
    return ASYNC_EVENT_DIALOG;
}

int32_t AsyncDialog_LoginDone(HTTP_REQ_CONTEXT* request, void*, int32_t* mapIndex)
{
    // For "ann#pw" the length is 3 and AsyncDialog_SetLoginResult has turned byte 3 into a zero,
    // so the password starts at byte 4. After Cancel the buffer is one zero byte, its capacity 1
    // is not above 0 + 1, and the password stays empty.
    const int32_t nameLength = request->m_received;
    const std::string name = ResultText(request, nameLength);
    std::string password;
    // The password follows the byte that ends the user name (a '#' when
    // the user name is empty).
    if (request->m_data != nullptr && request->m_capacity > nameLength + 1)
        password = std::string(reinterpret_cast<const char*>(request->m_data) + nameLength + 1);
    *mapIndex = CreateDsMap(4, "id", double(request->m_id), nullptr, "username", 0.0, name.c_str(), "password", 0.0,
                            password.c_str(), "status", double(request->m_httpStatus), nullptr);
    // Has to follow CreateDsMap, which reads the password through c_str.
    WipeBytes(reinterpret_cast<uint8_t*>(password.data()), int32_t(password.size()));
    AsyncDialog_Remove(static_cast<DIALOG_REQ_CONTEXT*>(request));
    return ASYNC_EVENT_DIALOG;
}

int32_t AsyncDialog_MessageDone(HTTP_REQ_CONTEXT* request, void*, int32_t* mapIndex)
{
    *mapIndex = CreateDsMap(2, "id", double(request->m_id), nullptr, "status", double(request->m_httpStatus), nullptr);
    AsyncDialog_Remove(static_cast<DIALOG_REQ_CONTEXT*>(request));
    return ASYNC_EVENT_DIALOG;
}

// The request's result buffer becomes the text with its terminating zero.
void SetResultText(HTTP_REQ_CONTEXT* request, const std::string& text)
{
    // The old buffer may hold an earlier answer, so it is overwritten before it is freed.
    WipeBytes(request->m_data, request->m_capacity);
    delete[] request->m_data;
    request->m_capacity = int32_t(text.size() + 1);
    request->m_data = new uint8_t[text.size() + 1];
    std::memcpy(request->m_data, text.c_str(), text.size() + 1);
}

} // namespace

void MessageBox_Show(const char* text)
{
    Graphics_PrepareForDialog();
    const std::string caption = Window_GetCaption();
    const std::string shown = Shown(Copy(text));
    if (DialogsCanShow()) {
        Host_MessageBox(caption, shown, true);
        return;
    }
    NoteStandIn("Message", caption, shown, "OK");
    // A headless run's log is not on standard output: the message goes to
    // standard error, where the error reports go.
    if (g_headless) Host_MessageBox(caption, shown, false);
}

bool Dialog_InputQuery(const char* caption, const char* prompt, const char* defaultText, std::string* answer)
{
    Graphics_PrepareForDialog();
    const HostInputDialog dialog = {HostInputKind::Input, Shown(Copy(caption)), Shown(Copy(prompt)),
                                    Cut(defaultText != nullptr ? defaultText : ""), ""};
    HostChildDialog child;
    // The start is tried only where dialogs can show; if either test fails, the default text,
    // already cut, is the answer.
    if (!DialogsCanShow() || !Host_InputDialogStart(child, dialog)) {
        NoteStandIn("Dialog", dialog.title, dialog.text, "OK with its default text");
        *answer = dialog.entry;
        return true;
    }
    std::string output;
    // Blocks until the dialog's process ends, unlike the per-step Poll of the asynchronous
    // dialogs.
    const int exitCode = child.Wait(&output);
    const HostInputAnswer reply = Host_InputDialogAnswer(HostInputKind::Input, exitCode, output);
    if (reply.ok) *answer = Cut(reply.entry);
    return reply.ok;
}

bool Dialog_Question(const char* caption, const char* text)
{
    Graphics_PrepareForDialog();
    const std::string title = Shown(Copy(caption)), shown = Shown(Copy(text));
    // A negative value stands for no answer, either because no dialog can be shown or because the
    // host reports it, and leads to the logged Yes below. 1 is Yes and other non-negative values
    // are No.
    const int answer = DialogsCanShow() ? Host_QuestionBox(title, shown) : -1;
    if (answer >= 0) return answer == 1;
    NoteStandIn("Question", title, shown, "Yes");
    return true;
}

int32_t AsyncDialog_GetString(const char* caption, const char* prompt, const char* defaultText)
{
    Graphics_PrepareForDialog();
    return Queue(new DIALOG_REQ_CONTEXT(DIALOG_INPUT, caption, prompt, defaultText));
}

int32_t AsyncDialog_ShowQuestion(const char* caption, const char* text)
{
    Graphics_PrepareForDialog();
    return Queue(new DIALOG_REQ_CONTEXT(DIALOG_QUESTION, caption, text, nullptr));
}

int32_t AsyncDialog_ShowMessage(const char* caption, const char* text)
{
    Graphics_PrepareForDialog();
    return Queue(new DIALOG_REQ_CONTEXT(DIALOG_MESSAGE, caption, text, nullptr));
}

int32_t AsyncDialog_GetLogin(const char* userName, const char* password)
{
    Graphics_PrepareForDialog();
    // The login has no caption or prompt of its own: the first two texts carry the defaults, and
    // SpecOf supplies the title.
    return Queue(new DIALOG_REQ_CONTEXT(DIALOG_LOGIN, userName, password, nullptr));
}

void AsyncDialog_SetResult(int32_t id, int32_t status, const std::string& text)
{
    // Looked up by id, so an answer for a request that is gone is dropped.
    HTTP_REQ_CONTEXT* request = AsyncRequests_Find(id);
    if (request == nullptr) return;
    request->m_state = ASYNC_STATE_DONE;
    request->m_httpStatus = status;
    SetResultText(request, text);
    // The whole buffer counts as received, terminating zero included: "OK" gives 3.
    request->m_received = request->m_capacity;
}

void AsyncDialog_SetLoginResult(int32_t id, int32_t nameLength, const std::string& text)
{
    HTTP_REQ_CONTEXT* request = AsyncRequests_Find(id);
    if (request == nullptr) return;
    request->m_state = ASYNC_STATE_DONE;
    SetResultText(request, text);
    // Only the user name counts as received; AsyncDialog_LoginDone uses this length to find where
    // the password begins.
    request->m_received = nameLength;
    request->m_httpStatus = nameLength;
    // Ends the user name by overwriting the '#', and the bound keeps the write inside the buffer.
    // For "ann#pw" byte 3 becomes zero and the status 4. With an empty name the '#' stays at byte
    // 0 and the status stays 0.
    if (nameLength > 0 && nameLength < request->m_capacity) {
        request->m_data[nameLength] = 0;
        request->m_httpStatus = nameLength + 1;
    }
}
