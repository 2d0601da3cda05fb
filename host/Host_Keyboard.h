// Keys made up by the runner itself: a press or release queued on the
// runner's own event queue, which the next message pump hands to the window
// procedure as if the key had been typed. Nothing leaves the process: other
// programs never see these keys.
#pragma once

// Queues the key's press or release; a press then types the key's character
// as a real key does (WM_CHAR after the key-down). False when no key of a PC
// keyboard gives that virtual-key code or no window events are running.
bool Host_QueueKey(int vk, bool down);
// Turns the runner's own Num Lock state on or off (what the window's key
// translation and Host_GetKeyState read) and queues a press and release of
// the Num Lock key.
void Host_SetNumLock(bool on);
