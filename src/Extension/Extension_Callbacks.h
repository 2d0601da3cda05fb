// The four routines of the runner that a native library receives through its
// "RegisterCallbacks" function. A library may call them from any of its own
// threads: work asked from another thread is queued and done on the main
// thread in the order asked, before the step's asynchronous results are
// handed out. A map made from another thread is named by a provisional
// index, which the other routines accept and which the queued result
// carries as the map's real index.
#pragma once

#include <cstdint>

// Indices of maps made from another thread start here.
constexpr int32_t EXTENSION_PROVISIONAL_MAP_BASE = 0x40000000;

extern "C" {
// Queues the map as a finished asynchronous result for "other" event `subtype`.
void ExtensionCallback_QueueAsyncResult(int32_t map, int32_t subtype);
// A new map holding `count` (key text, real, text) triples, the text winning
// when not null; its index.
int32_t ExtensionCallback_CreateDsMap(int32_t count, ...);
// Adds a real or a text under a key; false when the map does not exist.
bool ExtensionCallback_AddReal(int32_t map, const char* key, double value);
bool ExtensionCallback_AddString(int32_t map, const char* key, const char* value);
}

// Does the queued work (main thread, once a step).
void ExtensionCallbacks_Process();
// Forgets the queued work and the provisional indices.
void ExtensionCallbacks_Reset();
