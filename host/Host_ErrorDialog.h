// The modal "Code Error" box over SDL: Abort, Ignore (when allowed), Copy and
// Clear.
#pragma once

// Shows the box and waits. Copy puts the text on the clipboard and Clear
// forgets it (a later Copy copies nothing); both keep the box open. Returns 1
// for Abort, 0 for Ignore, and -1 when no box can be shown (no display).
int Host_ShowErrorDialog(const char* text, bool allowIgnore);
