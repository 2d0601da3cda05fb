// The runner's modal message box as the runtime core uses it (refused
// registrations, invalid constant names). Tests may install their own box.
#pragma once


using CodeMessageBox = void (*)(const char* text);
extern CodeMessageBox g_codeMessageBox; // null: the runner's message box

void Code_ShowMessage(const char* text);
// The runner's message box itself: the text goes to the runner console and,
// on a display, into a box (standard error instead in a headless run).
void Code_ShowMessageBox(const char* text);
