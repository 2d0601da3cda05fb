// The system clipboard's text (UTF-8). Without a display the clipboard holds
// nothing and takes nothing.
#pragma once

#include <string>

bool Host_ClipboardHasText();
// The empty text when the clipboard holds none.
std::string Host_ClipboardGetText();
void Host_ClipboardSetText(const char* utf8);
