// Opening web pages from scripts: url_open and the engine routine behind it.
#pragma once

#include "Code/Code_Function.h"

// Opens a web address in the user's browser: backslashes become slashes and
// doubled slashes collapse (the two after a scheme's colon stay), then the
// host opens it when it is an http or https address. 0 when the browser was
// started, 1 when not; each failure writes its line on the runner log and
// reports "Could not launch openUrl". A run without a desktop session (tests,
// CI, "-headless") starts nothing and only logs the address.
double OpenURL(const char* url);

// url_open (url): 0 after a started browser, 1 when it was not started, and
// 0 for an address the routine refuses before opening ("file:/", or a name
// without a scheme that names no file). A bare name of a file in the save
// area, else in the game folder, opens that file's "file://" address.
void F_UrlOpen(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
