// The texts that name events in error reports. Each routine that builds its
// text keeps it in a buffer of its own, valid until its next call.
#pragma once

#include <cstdint>

const char* EventName(int32_t type, int32_t sub);
const char* EventKeyName(int32_t code);
const char* EventMouseName(int32_t sub);
const char* EventOtherName(int32_t sub);
const char* EventAsyncName(int32_t sub);
