// The dialogs scripts open. The modal ones (a message, a question, an input
// line) block the game until the player answers. The asynchronous ones wait
// in a queue, shown one at a time while the game runs; each is a pending
// request whose answer arrives as the asynchronous dialog event (other-event
// 63) with a map of the answer. Main thread only.
//
// Where no dialog can be shown (no display, "-headless", "-noerrors") each
// dialog answers at once as its default button would: OK with the default
// text, Yes, OK; the runner log says so.
#pragma once

#include <cstdint>
#include <string>

constexpr int32_t ASYNC_EVENT_DIALOG = 63;
// Texts placed into a dialog, and answers taken from one, are cut to this
// many bytes.
constexpr size_t DIALOG_TEXT_LIMIT = 8193;

// The modal message box, titled with the window caption.
void MessageBox_Show(const char* text);
// The modal input dialog: true with *answer replaced on OK; false, *answer
// unchanged, on Cancel.
bool Dialog_InputQuery(const char* caption, const char* prompt, const char* defaultText, std::string* answer);
// The modal question: true for Yes.
bool Dialog_Question(const char* caption, const char* text);

// The asynchronous dialogs: each returns the id of its request.
int32_t AsyncDialog_GetString(const char* caption, const char* prompt, const char* defaultText);
int32_t AsyncDialog_ShowQuestion(const char* caption, const char* text);
int32_t AsyncDialog_ShowMessage(const char* caption, const char* text);
int32_t AsyncDialog_GetLogin(const char* userName, const char* password);

// Marks a pending dialog request done with a status and an answer text (an
// unknown id does nothing). A login's answer is the user name of n bytes, a
// '#', and the password; its status becomes n + 1 (0 when n is 0).
void AsyncDialog_SetResult(int32_t id, int32_t status, const std::string& text);
void AsyncDialog_SetLoginResult(int32_t id, int32_t nameLength, const std::string& text);
