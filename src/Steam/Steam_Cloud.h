// The user's Steam cloud files of the game, and publishing a workshop item
// the older way: share a cloud file (and its preview), then publish them.
// Sharing and publishing only report on the runner's log.
#pragma once

#include <cstdint>
#include <string>

int32_t Cloud_WriteFile(const char* name, const void* data, int32_t size);
// A file of the save area or the game folder written to the cloud.
int32_t Cloud_WriteLocalFile(const char* cloudName, const char* localName);
// The file's text up to its first zero byte; "" when it cannot be read whole.
std::string Cloud_ReadFile(const char* name);
// 1 when the share was started.
int32_t Cloud_ShareFile(const char* name);
// 1 when the publish was started; one at a time.
int32_t Cloud_PublishWorkshopFile(const char* file, const char* preview, const char* title, const char* description);
// The local file's path: the save area's copy first, then the game folder's;
// "" when neither exists.
std::string Steam_FindLocalFile(const char* name);
