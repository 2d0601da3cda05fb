// Steam: the client library loaded when the game header carries an app id,
// its entry points and the interfaces it handed out, the callback and
// call-result objects through which it answers, the events (69) whose maps
// carry those answers, and the start-up, frame and shutdown. Main thread only.
#pragma once

#include "Host_SteamApi.h"

#include <cstdint>
#include <functional>
#include <string>

struct SteamEntryPoints {
    SteamAPI_Init_t init; // looked up, never called
    SteamAPI_InitSafe_t initSafe;
    SteamClient_t client;
    SteamAPI_GetHSteamUser_t getUser;
    SteamAPI_GetHSteamPipe_t getPipe;
    SteamAPI_RunCallbacks_t runCallbacks;
    SteamAPI_RegisterCallback_t registerCallback;
    SteamAPI_UnregisterCallback_t unregisterCallback;
    SteamAPI_RegisterCallResult_t registerCallResult;
    SteamAPI_UnregisterCallResult_t unregisterCallResult;
    SteamAPI_Shutdown_t shutdown;
};

// The interfaces, in the order they are asked for; null where not given.
struct SteamAPIContext {
    ISteamUser* user;
    ISteamFriends* friends;
    ISteamUtils* utils;
    void* matchmaking;
    ISteamUserStats* userStats;
    ISteamApps* apps;
    void* matchmakingServers;
    void* networking;
    ISteamRemoteStorage* remoteStorage;
    ISteamScreenshots* screenshots;
    void* http;
    void* unifiedMessages;
    void* controller;
    ISteamUGC* ugc;
    void* appList;
    void* music;
    void* musicRemote;
    void* htmlSurface;
    void* inventory;
    void* video;
};

struct SteamState {
    bool initFailed = false;
    bool wanted = false;
    const char* failure = nullptr; // the last failure's reason
    void* library = nullptr;
    SteamEntryPoints api{};
    SteamAPIContext context{};
};
extern SteamState g_steam;
// Set as the last step of a successful start-up, cleared at shutdown.
extern bool g_bSteamInitialised;

// Start-up from the game header's app id (0: Steam stays off, silently);
// at most once to any effect per process.
void Steam_Init();
// Its two stages; true on success.
bool LoadSteamLib();
bool _steamInit();
// Once a step: the library's callbacks, then the stats store.
void Steam_Process();
void Steam_Shutdown();
// The library's warnings, printed on the runner's log as text.
void Steam_WarningHook(int32_t severity, const char* text);
// Fills the step's hook (module registration).
void Steam_InstallHooks();

// The runner's log.
void Steam_Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The user is logged on.
bool Steam_LoggedOn();
// The app id the utils interface gives (0 without it).
AppId_t Steam_AppId();
// A 64-bit game id names this game: low word the app id, high word 0.
bool Steam_IsThisGame(uint64_t gameId);

// A new id of the shared asynchronous request counter.
int32_t Steam_TakeRequestId();

// The map of a Steam event, raised (69) at the step's asynchronous phase.
class SteamEvent {
public:
    explicit SteamEvent(const char* eventType);
    // A map that is not an event's (a result list's entry).
    SteamEvent(int32_t map) : m_map(map) {}
    SteamEvent& Real(const char* key, double value);
    SteamEvent& Int64(const char* key, int64_t value);
    SteamEvent& Text(const char* key, const char* text);
    // A ds_list stored marked as a nested list (freed with the map).
    SteamEvent& List(const char* key, int32_t list);
    int32_t Map() const { return m_map; }
    void Raise();

private:
    int32_t m_map;
};

// A standing callback: registered for its id while it lives.
template <class Data>
class SteamCallback final : public SteamCallbackBase {
public:
    SteamCallback(int32_t id, std::function<void(Data&)> routine) : m_routine(std::move(routine))
    {
        g_steam.api.registerCallback(this, id);
    }
    ~SteamCallback() { g_steam.api.unregisterCallback(this); }
    SteamCallback(const SteamCallback&) = delete;
    SteamCallback& operator=(const SteamCallback&) = delete;

    void Run(void* data) override { m_routine(*static_cast<Data*>(data)); }
    void Run(void* data, bool, SteamAPICall_t) override { Run(data); }
    int32_t GetCallbackSizeBytes() override { return sizeof(Data); }

private:
    std::function<void(Data&)> m_routine;
};

// The handler of one asynchronous call. It is given the result once, then
// deletes itself; a routine that answers a new call handle stays for that
// call instead (a retry). A call handle of 0 makes no handler: no result
// will come. Handlers still waiting at shutdown are deleted unregistered,
// so no result reaches a freed handler.
class SteamCallHandlerBase : public SteamCallbackBase {
public:
    virtual ~SteamCallHandlerBase();
    SteamCallHandlerBase(const SteamCallHandlerBase&) = delete;
    SteamCallHandlerBase& operator=(const SteamCallHandlerBase&) = delete;
    // Deletes every handler still waiting (Steam's shutdown).
    static void DeleteAll();

protected:
    SteamCallHandlerBase();
    void Bind(SteamAPICall_t call);
    void Finish(SteamAPICall_t next);
    SteamAPICall_t m_call = 0;
};

template <class Result>
class SteamCallHandler final : public SteamCallHandlerBase {
public:
    using Routine = std::function<SteamAPICall_t(Result& result, bool ioFailure)>;
    static void Start(SteamAPICall_t call, Routine routine)
    {
        if (call == 0) return;
        auto* handler = new SteamCallHandler(std::move(routine));
        handler->Bind(call);
    }
    void Run(void* data) override { Run(data, false, m_call); }
    void Run(void* data, bool ioFailure, SteamAPICall_t) override
    {
        m_call = 0;
        Finish(m_routine(*static_cast<Result*>(data), ioFailure));
    }
    int32_t GetCallbackSizeBytes() override { return sizeof(Result); }

private:
    explicit SteamCallHandler(Routine routine) : m_routine(std::move(routine)) {}
    Routine m_routine;
};

// The sub-modules, started and shut down in their order.
void Steam_UserStats_Init();
void Steam_UserStats_Shutdown();
void Steam_UserStats_StoreStep();
void Steam_RemoteStorage_Init();
void Steam_RemoteStorage_Shutdown();
void Steam_Screenshots_Init();
void Steam_Screenshots_Shutdown();
void Steam_Friends_Init();
void Steam_Friends_Shutdown();
void Steam_UGC_Init();
void Steam_UGC_Shutdown();
