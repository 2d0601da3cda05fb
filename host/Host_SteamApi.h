// The Steam client library as the runner calls it: the C entry points it
// looks up by name, the interface objects the client hands out by version
// string, the callback objects the library calls back during its callback
// pump, and the structures those callbacks carry. Declared here from what
// the runner needs of each call; a library that serves the runner exports
// the entry points and implements the interfaces with this shape.
#pragma once

#include <cstdint>

using HSteamUser = int32_t;
using HSteamPipe = int32_t;
using SteamAPICall_t = uint64_t; // 0: no result will come
using SteamLeaderboard_t = uint64_t;
using SteamLeaderboardEntries_t = uint64_t;
using PublishedFileId_t = uint64_t;
using UGCHandle_t = uint64_t;
using UGCQueryHandle_t = uint64_t;
using UGCUpdateHandle_t = uint64_t;
using ScreenshotHandle = uint32_t;
using AppId_t = uint32_t;

// Result codes the runner tells apart.
enum : int32_t {
    // Success is 1, not 0, so a result field must be compared with this value and not tested for
    // being nonzero.
    STEAM_RESULT_OK = 1,
    STEAM_RESULT_INVALID_PARAM = 8,
};

// Callback ids.
enum : int32_t {
    // The id tells the receiver which structure the untyped data pointer holds; pairing an id with
    // the wrong structure reads unrelated bytes.
    STEAM_CALLBACK_OVERLAY_ACTIVATED = 331,
    STEAM_CALLBACK_STATS_RECEIVED = 1101,
    STEAM_CALLBACK_STATS_STORED = 1102,
    STEAM_CALLBACK_ACHIEVEMENT_STORED = 1103,
    STEAM_CALLBACK_LEADERBOARD_FIND = 1104,
    STEAM_CALLBACK_LEADERBOARD_DOWNLOADED = 1105,
    STEAM_CALLBACK_LEADERBOARD_UPLOADED = 1106,
    // From here to 1317 the ids answer calls of the remote storage interface; 1321 and 1322
    // announce subscription changes, wherever they were made.
    STEAM_CALLBACK_FILE_SHARED = 1307,
    STEAM_CALLBACK_FILE_PUBLISHED = 1309,
    STEAM_CALLBACK_ITEM_SUBSCRIBE_RESULT = 1313,
    STEAM_CALLBACK_ITEM_UNSUBSCRIBE_RESULT = 1315,
    STEAM_CALLBACK_UGC_DOWNLOADED = 1317,
    STEAM_CALLBACK_ITEM_SUBSCRIBED = 1321,
    STEAM_CALLBACK_ITEM_UNSUBSCRIBED = 1322,
    STEAM_CALLBACK_SCREENSHOT_REQUESTED = 2302,
    STEAM_CALLBACK_QUERY_COMPLETED = 3401,
    STEAM_CALLBACK_ITEM_DETAILS = 3402,
    STEAM_CALLBACK_ITEM_CREATED = 3403,
    STEAM_CALLBACK_ITEM_UPDATE_SUBMITTED = 3404,
    STEAM_CALLBACK_ITEM_INSTALLED = 3405,
};

// Item-state bits.
enum : uint32_t {
    // States combine, so test them with a mask: 12 is INSTALLED (4) plus NEEDS_UPDATE (8), an item
    // on disk that is out of date.
    STEAM_ITEM_LEGACY = 2,
    STEAM_ITEM_INSTALLED = 4,
    STEAM_ITEM_NEEDS_UPDATE = 8,
    STEAM_ITEM_DOWNLOADING = 16,
    STEAM_ITEM_DOWNLOAD_PENDING = 32,
};

// Counted in int32 values, not bytes: a buffer for 64 details takes 256 bytes.
constexpr int32_t STEAM_LEADERBOARD_DETAILS_MAX = 64;
// Includes the terminator, leaving 259 bytes of name. It sizes arrays inside the callback
// structures, so changing it moves the fields behind them.
constexpr int32_t STEAM_FILE_NAME_MAX = 260;

#pragma pack(push, 8)

// The library fills these structures and the runner reads them in place, so field order, widths
// and padding are a binary contract. With 8-byte packing result sits at 8 and user at 16, after
// four bytes of padding.
struct UserStatsReceived_t {
    uint64_t gameId;
    int32_t result;
    uint64_t user;
};
struct UserStatsStored_t {
    uint64_t gameId;
    int32_t result;
};
// The name begins at byte 9, right after the bool, and ends at 137, so progress is aligned up to
// 140.
struct UserAchievementStored_t {
    uint64_t gameId;
    bool groupAchievement;
    char name[128];
    // In Steam's callback both are 0 when the achievement is fully unlocked, and otherwise give
    // the progress shown.
    uint32_t progress, maxProgress;
};
// A call can complete without a board: check found before using the handle in a download or
// upload.
struct LeaderboardFindResult_t {
    SteamLeaderboard_t leaderboard;
    uint8_t found;
};
// The entries handle is passed to GetDownloadedLeaderboardEntry with indices from 0 to entryCount
// - 1.
struct LeaderboardScoresDownloaded_t {
    SteamLeaderboard_t leaderboard;
    SteamLeaderboardEntries_t entries;
    int32_t entryCount;
};
struct LeaderboardScoreUploaded_t {
    // A plain flag, not a result code: 1 means success here and 0 failure. Seven padding bytes
    // follow, putting the leaderboard at 8.
    uint8_t success;
    SteamLeaderboard_t leaderboard;
    int32_t score;
    uint8_t scoreChanged;
    int32_t globalRankNew, globalRankPrevious;
};
struct LeaderboardEntry_t {
    uint64_t user;
    int32_t globalRank;
    int32_t score;
    // The number of details stored with the entry; the values themselves go into the separate
    // array given to GetDownloadedLeaderboardEntry.
    int32_t details;
    UGCHandle_t ugc;
};
// Carries the handle under which a shared file can be fetched; file is at byte 8 and the name
// starts at 16.
struct RemoteStorageFileShareResult_t {
    int32_t result;
    UGCHandle_t file;
    char fileName[STEAM_FILE_NAME_MAX];
};
struct RemoteStoragePublishFileResult_t {
    int32_t result;
    PublishedFileId_t publishedFile;
    bool legalAgreementRequired;
};
struct RemoteStorageSubscribePublishedFileResult_t {
    int32_t result;
    PublishedFileId_t publishedFile;
};
using RemoteStorageUnsubscribePublishedFileResult_t = RemoteStorageSubscribePublishedFileResult_t;
// The name array runs from byte 24 to 284, so owner is aligned up to 288 and the whole takes 296
// bytes.
struct RemoteStorageDownloadUGCResult_t {
    int32_t result;
    UGCHandle_t file;
    AppId_t app;
    int32_t sizeInBytes;
    char fileName[STEAM_FILE_NAME_MAX];
    uint64_t owner;
};
// The item comes first here, while ItemInstalled_t puts the app first, so the two 16-byte
// structures are not interchangeable.
struct RemoteStoragePublishedFileSubscribed_t {
    PublishedFileId_t publishedFile;
    AppId_t app;
};
using RemoteStoragePublishedFileUnsubscribed_t = RemoteStoragePublishedFileSubscribed_t;
struct ItemInstalled_t {
    AppId_t app;
    PublishedFileId_t publishedFile;
};
struct GameOverlayActivated_t {
    uint8_t active;
};
struct ScreenshotRequested_t {
    uint8_t unused;
};
// Nearly 10 KB (9776 bytes) for one item, filled in by GetQueryUGCResult and also embedded whole
// in the details result. The text arrays are inline, so nothing in it has to be freed.
struct SteamUGCDetails_t {
    PublishedFileId_t publishedFile;
    int32_t result;
    int32_t fileType;
    AppId_t creatorApp, consumerApp;
    // One byte more than 128 characters for the terminator; description follows at byte 153
    // without padding.
    char title[129];
    char description[8000];
    uint64_t owner;
    uint32_t timeCreated, timeUpdated, timeAddedToUserList;
    int32_t visibility;
    // Three bools end at byte 8187, where tags starts; the handles after it are aligned up to
    // 9216.
    bool banned, acceptedForUse, tagsTruncated;
    char tags[1025];
    UGCHandle_t file, previewFile;
    char fileName[STEAM_FILE_NAME_MAX];
    int32_t fileSize, previewFileSize;
    char url[256];
    uint32_t votesUp, votesDown;
    float score;
    uint32_t numChildren;
};
struct SteamUGCQueryCompleted_t {
    UGCQueryHandle_t handle;
    int32_t result;
    // The first counts the items on this page and bounds the index for GetQueryUGCResult; the
    // second counts matches over the whole query, so it can be larger.
    uint32_t numResultsReturned, totalMatchingResults;
    bool cachedData;
};
struct SteamUGCRequestUGCDetailsResult_t {
    // Holds its own result code, separate from the I/O-failure flag given to Run; both need
    // checking.
    SteamUGCDetails_t details;
    bool cachedData;
};
struct CreateItemResult_t {
    int32_t result;
    PublishedFileId_t publishedFile;
    bool legalAgreementRequired;
};
// There is no 64-bit field, so the bool sits at byte 4 and the size is 8.
struct SubmitItemUpdateResult_t {
    int32_t result;
    bool legalAgreementRequired;
};

#pragma pack(pop)

// An object the library calls back: a callback receives every callback of
// its id; a call result its one result with the I/O-failure flag.
class SteamCallbackBase {
public:
    // The library calls through the virtual table, so the order of these three functions is part
    // of the contract: swapping the two Run overloads would send a plain callback to the
    // call-result version.
    virtual void Run(void* data) = 0;
    // When ioFailure is true the data must not be relied on; call identifies the request being
    // answered.
    virtual void Run(void* data, bool ioFailure, SteamAPICall_t call) = 0;
    // Must give the size of the structure that the callback's id stands for, since the library
    // works with untyped memory.
    virtual int32_t GetCallbackSizeBytes() = 0;

    // Both fields sit directly behind the virtual table pointer, where the library can reach them,
    // so they keep their order and widths.
    uint8_t m_flags = 0;
    int32_t m_callbackId = 0;

protected:
    // Protected and non-virtual: deleting through this base does not compile, and no destructor
    // slots are added to the table the library uses.
    ~SteamCallbackBase() = default;
};

using SteamWarningHook = void (*)(int32_t severity, const char* text);

// The interfaces below are also called by table position. Adding, removing or reordering a virtual
// function shifts the later ones and makes calls land on the wrong function, so both sides must be
// built with the same shape.
class ISteamClient {
public:
    // The interface of that version for the user and pipe (the utils
    // interface takes the pipe alone, user 0); null when not given.
    virtual void* GetInterface(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual void SetWarningMessageHook(SteamWarningHook hook) = 0;
};

class ISteamUser {
public:
    virtual bool BLoggedOn() = 0;
    // The low 32 bits of a Steam id are the account number, the form CreateQueryUserUGCRequest
    // takes.
    virtual uint64_t GetSteamID() = 0;
};

class ISteamFriends {
public:
    virtual const char* GetPersonaName() = 0;
    // For a user the client does not know yet, RequestUserInformation has to fetch the name first.
    virtual const char* GetFriendPersonaName(uint64_t user) = 0;
    // True while the name is being fetched.
    virtual bool RequestUserInformation(uint64_t user, bool nameOnly) = 0;
    virtual void ActivateGameOverlay(const char* dialog) = 0;
    virtual void ActivateGameOverlayToUser(const char* dialog, uint64_t user) = 0;
    virtual void ActivateGameOverlayToWebPage(const char* url) = 0;
    virtual void ActivateGameOverlayToStore(AppId_t app, int32_t flag) = 0;
};

class ISteamUtils {
public:
    virtual AppId_t GetAppID() = 0;
    virtual bool IsOverlayEnabled() = 0;
};

class ISteamApps {
public:
    virtual const char* GetCurrentGameLanguage() = 0;
    virtual const char* GetAvailableGameLanguages() = 0;
};

class ISteamUserStats {
public:
    // Starts a fetch; the answer arrives as UserStatsReceived_t during the callback pump.
    virtual bool RequestCurrentStats() = 0;
    // The int and float overloads occupy separate slots, and the pointer type picks one. A stat
    // has to be read with the type it was defined with.
    virtual bool GetStat(const char* name, int32_t* value) = 0;
    virtual bool GetStat(const char* name, float* value) = 0;
    virtual bool SetStat(const char* name, int32_t value) = 0;
    virtual bool SetStat(const char* name, float value) = 0;
    virtual bool UpdateAvgRateStat(const char* name, float countThisSession, double sessionLength) = 0;
    virtual bool GetAchievement(const char* name, bool* achieved) = 0;
    virtual bool SetAchievement(const char* name) = 0;
    virtual bool ClearAchievement(const char* name) = 0;
    // Set and clear calls change the client's local copy; this sends the changes to the server,
    // answered by UserStatsStored_t.
    virtual bool StoreStats() = 0;
    virtual bool ResetAllStats(bool achievementsToo) = 0;
    virtual SteamAPICall_t FindOrCreateLeaderboard(const char* name, int32_t sortMethod, int32_t displayType) = 0;
    virtual SteamAPICall_t FindLeaderboard(const char* name) = 0;
    virtual const char* GetLeaderboardName(SteamLeaderboard_t leaderboard) = 0;
    // The kind decides how the range is read: global ranks count from 1, while around the user
    // they are offsets, so -4 to 5 asks for ten entries.
    virtual SteamAPICall_t DownloadLeaderboardEntries(SteamLeaderboard_t leaderboard, int32_t kind, int32_t start,
                                                      int32_t end) = 0;
    // At most detailsMax values are written to details, so it must not exceed the array's length.
    virtual bool GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t entries, int32_t index,
                                               LeaderboardEntry_t* entry, int32_t* details, int32_t detailsMax) = 0;
    virtual SteamAPICall_t UploadLeaderboardScore(SteamLeaderboard_t leaderboard, int32_t method, int32_t score,
                                                  const int32_t* details, int32_t detailCount) = 0;
};

class ISteamRemoteStorage {
public:
    virtual bool FileWrite(const char* name, const void* data, int32_t size) = 0;
    virtual int32_t FileRead(const char* name, void* data, int32_t size) = 0;
    // Forgetting drops the file from the cloud but keeps the local copy; FileDelete removes both.
    virtual bool FileForget(const char* name) = 0;
    virtual bool FileDelete(const char* name) = 0;
    virtual SteamAPICall_t FileShare(const char* name) = 0;
    virtual bool SetSyncPlatforms(const char* name, uint32_t platforms) = 0;
    virtual bool FileExists(const char* name) = 0;
    virtual bool FilePersisted(const char* name) = 0;
    virtual int32_t GetFileSize(const char* name) = 0;
    virtual bool GetQuota(int32_t* total, int32_t* available) = 0;
    virtual bool IsCloudEnabledForAccount() = 0;
    virtual bool IsCloudEnabledForApp() = 0;
    // The true return of a file call is immediate, but here the file is complete only once
    // RemoteStorageDownloadUGCResult_t reports success.
    virtual SteamAPICall_t UGCDownloadToLocation(UGCHandle_t file, const char* location, uint32_t priority) = 0;
    virtual SteamAPICall_t PublishWorkshopFile(const char* file, const char* preview, AppId_t consumerApp,
                                               const char* title, const char* description, int32_t visibility,
                                               const char* const* tags, int32_t tagCount, int32_t fileType) = 0;
};

class ISteamScreenshots {
public:
    virtual ScreenshotHandle AddScreenshotToLibrary(const char* path, const char* thumbnail, int32_t width,
                                                    int32_t height) = 0;
    // While hooked, the client sends ScreenshotRequested_t instead of taking the picture, and the
    // game must supply the image itself.
    virtual void HookScreenshots(bool hook) = 0;
};

// Queries and updates are both built on a handle: create it, set its options, then send or submit
// it. Options set after that point do not affect the request already made.
class ISteamUGC {
public:
    // Pages count from 1.
    virtual UGCQueryHandle_t CreateQueryUserUGCRequest(uint32_t account, int32_t listType, int32_t matchingType,
                                                       int32_t sortOrder, AppId_t creatorApp, AppId_t consumerApp,
                                                       uint32_t page) = 0;
    virtual UGCQueryHandle_t CreateQueryAllUGCRequest(int32_t queryType, int32_t matchingType, AppId_t creatorApp,
                                                      AppId_t consumerApp, uint32_t page) = 0;
    virtual SteamAPICall_t SendQueryUGCRequest(UGCQueryHandle_t query) = 0;
    // Valid between the query's completion and its release, so copy what is needed before
    // ReleaseQueryUGCRequest.
    virtual bool GetQueryUGCResult(UGCQueryHandle_t query, uint32_t index, SteamUGCDetails_t* details) = 0;
    // A query handle is released by the caller, whether the query succeeded or failed, or the
    // client keeps its results.
    virtual bool ReleaseQueryUGCRequest(UGCQueryHandle_t query) = 0;
    virtual bool AddRequiredTag(UGCQueryHandle_t query, const char* tag) = 0;
    virtual bool AddExcludedTag(UGCQueryHandle_t query, const char* tag) = 0;
    virtual bool SetReturnLongDescription(UGCQueryHandle_t query, bool on) = 0;
    virtual bool SetReturnTotalOnly(UGCQueryHandle_t query, bool on) = 0;
    virtual bool SetAllowCachedResponse(UGCQueryHandle_t query, uint32_t maxAgeSeconds) = 0;
    virtual bool SetCloudFileNameFilter(UGCQueryHandle_t query, const char* fileName) = 0;
    virtual bool SetMatchAnyTag(UGCQueryHandle_t query, bool on) = 0;
    virtual bool SetSearchText(UGCQueryHandle_t query, const char* text) = 0;
    virtual bool SetRankedByTrendDays(UGCQueryHandle_t query, uint32_t days) = 0;
    virtual SteamAPICall_t RequestUGCDetails(PublishedFileId_t item, uint32_t maxAgeSeconds) = 0;
    virtual SteamAPICall_t CreateItem(AppId_t consumerApp, int32_t fileType) = 0;
    // Needs an existing item, so for a new one wait for CreateItemResult_t and pass its
    // publishedFile.
    virtual UGCUpdateHandle_t StartItemUpdate(AppId_t consumerApp, PublishedFileId_t item) = 0;
    virtual bool SetItemTitle(UGCUpdateHandle_t update, const char* title) = 0;
    virtual bool SetItemDescription(UGCUpdateHandle_t update, const char* description) = 0;
    virtual bool SetItemVisibility(UGCUpdateHandle_t update, int32_t visibility) = 0;
    virtual bool SetItemTags(UGCUpdateHandle_t update, const char* const* tags, int32_t count) = 0;
    virtual bool SetItemContent(UGCUpdateHandle_t update, const char* folder) = 0;
    virtual bool SetItemPreview(UGCUpdateHandle_t update, const char* file) = 0;
    virtual SteamAPICall_t SubmitItemUpdate(UGCUpdateHandle_t update, const char* changeNote) = 0;
    // Can be polled between SubmitItemUpdate and its result, with the same update handle.
    virtual int32_t GetItemUpdateProgress(UGCUpdateHandle_t update, uint64_t* processed, uint64_t* total) = 0;
    virtual SteamAPICall_t SubscribeItem(PublishedFileId_t item) = 0;
    virtual SteamAPICall_t UnsubscribeItem(PublishedFileId_t item) = 0;
    virtual uint32_t GetNumSubscribedItems() = 0;
    // Writes at most max ids and returns how many; size the array from GetNumSubscribedItems.
    virtual uint32_t GetSubscribedItems(PublishedFileId_t* items, uint32_t max) = 0;
    virtual uint32_t GetItemState(PublishedFileId_t item) = 0;
    // folderSize is the capacity of the folder buffer in bytes; a false return means there is no
    // installed content to read.
    virtual bool GetItemInstallInfo(PublishedFileId_t item, uint64_t* sizeOnDisk, char* folder, uint32_t folderSize,
                                    uint32_t* timeStamp) = 0;
    virtual bool GetItemDownloadInfo(PublishedFileId_t item, uint64_t* downloaded, uint64_t* total) = 0;
};

// The entry points, as exported by the library.
extern "C" {
using SteamAPI_Init_t = bool (*)();
using SteamAPI_InitSafe_t = bool (*)();
using SteamClient_t = ISteamClient* (*)();
using SteamAPI_GetHSteamUser_t = HSteamUser (*)();
using SteamAPI_GetHSteamPipe_t = HSteamPipe (*)();
using SteamAPI_RunCallbacks_t = void (*)();
using SteamAPI_RegisterCallback_t = void (*)(SteamCallbackBase* callback, int32_t id);
using SteamAPI_UnregisterCallback_t = void (*)(SteamCallbackBase* callback);
using SteamAPI_RegisterCallResult_t = void (*)(SteamCallbackBase* callback, SteamAPICall_t call);
using SteamAPI_UnregisterCallResult_t = void (*)(SteamCallbackBase* callback, SteamAPICall_t call);
using SteamAPI_Shutdown_t = void (*)();
}
