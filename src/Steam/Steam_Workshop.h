// Workshop items (creating, updating, subscribing, downloading, and making
// installed items' folders readable) and workshop queries with their
// item-details maps. Results are Steam events.
#pragma once

#include "Host_SteamApi.h"

#include <cstdint>
#include <string>

class SteamEvent;

// Makes an item's folder readable by the file built-ins (a legacy item's
// path names its file: the folder holding it). A folder that is not a plain
// absolute path ("..", relative) is refused.
void Workshop_AllowFolder(const std::string& path, uint32_t state);
void Workshop_WhitelistItem(PublishedFileId_t item);
// The item-details keys, in their order.
void Workshop_DetailsToMap(const SteamUGCDetails_t& details, SteamEvent& map);
// The name of an update status code.
const char* Workshop_UpdateStatusName(int32_t code);

// The asynchronous calls; each answers its request id (-1 for a download
// whose destination would leave the save area).
int32_t Workshop_CreateItem(AppId_t consumerApp, int32_t fileType);
int32_t Workshop_SubmitItemUpdate(UGCUpdateHandle_t update, const char* changeNote);
int32_t Workshop_SubscribeItem(PublishedFileId_t item, bool subscribe);
int32_t Workshop_Download(UGCHandle_t file, const char* destination);
int32_t Workshop_SendQuery(UGCQueryHandle_t query);
int32_t Workshop_RequestItemDetails(PublishedFileId_t item, uint32_t maxAgeSeconds);
