/*
 * Loads the Steam library, starts it and its sub-modules, runs its callbacks once a step and takes
 * everything down again. Steam_Init goes through LoadSteamLib, which fills g_steam.api, and
 * _steamInit, which fills g_steam.context before starting the sub-modules that use both.
 * Steam_Process then delivers results to the callback and call handler objects, and SteamEvent
 * builds the maps that carry answers to the game. Shutdown has a fixed order: callbacks and
 * waiting handlers are unregistered first, then the library is shut down, and only then closed.
 */
#include "Steam/Steam_Main.h"

#include "Platform/Console.h"
#include "Host_SteamLibrary.h"
#include "IO/IO_Async.h"
#include "IO/IO_FileSystem.h"
#include "Support/Support_SaveArea.h"
#include "Option/Option_Header.h"
#include "Option/Option_RunnerState.h"
#include "Run/Run_Step.h"
#include "Support/Support_DsPool.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <type_traits>

SteamState g_steam;
bool g_bSteamInitialised = false;

namespace {

constexpr int32_t EVENT_STEAM = 69;
// The error code printed for an entry point the library lacks.
constexpr int32_t ENTRY_POINT_NOT_FOUND = 127;

// The interface versions, in the order asked for, with their place in the
// interface record.
struct InterfaceVersion {
    const char* version;
    void (*store)(SteamAPIContext& context, void* found);
    // Asked for with user 0, as the interface belongs to the pipe and not to a user.
    bool pipeOnly;
};

template <auto field>
void Store(SteamAPIContext& context, void* found)
{
    // The field is a template argument, so each table row gets its own function while all share
    // one signature. The cast turns the raw pointer back into that field's type.
    context.*field = static_cast<std::remove_reference_t<decltype(context.*field)>>(found);
}

const InterfaceVersion kInterfaces[] = {
    {"SteamUser018", Store<&SteamAPIContext::user>, false},
    {"SteamFriends015", Store<&SteamAPIContext::friends>, false},
    {"SteamUtils007", Store<&SteamAPIContext::utils>, true},
    {"SteamMatchMaking009", Store<&SteamAPIContext::matchmaking>, false},
    {"SteamMatchMakingServers002", Store<&SteamAPIContext::matchmakingServers>, false},
    {"STEAMUSERSTATS_INTERFACE_VERSION011", Store<&SteamAPIContext::userStats>, false},
    {"STEAMAPPS_INTERFACE_VERSION007", Store<&SteamAPIContext::apps>, false},
    {"SteamNetworking005", Store<&SteamAPIContext::networking>, false},
    {"STEAMREMOTESTORAGE_INTERFACE_VERSION013", Store<&SteamAPIContext::remoteStorage>, false},
    {"STEAMSCREENSHOTS_INTERFACE_VERSION002", Store<&SteamAPIContext::screenshots>, false},
    {"STEAMHTTP_INTERFACE_VERSION002", Store<&SteamAPIContext::http>, false},
    {"STEAMUNIFIEDMESSAGES_INTERFACE_VERSION001", Store<&SteamAPIContext::unifiedMessages>, false},
    {"SteamController003", Store<&SteamAPIContext::controller>, false},
    {"STEAMUGC_INTERFACE_VERSION007", Store<&SteamAPIContext::ugc>, false},
    {"STEAMAPPLIST_INTERFACE_VERSION001", Store<&SteamAPIContext::appList>, false},
    {"STEAMMUSIC_INTERFACE_VERSION001", Store<&SteamAPIContext::music>, false},
    {"STEAMMUSICREMOTE_INTERFACE_VERSION001", Store<&SteamAPIContext::musicRemote>, false},
    {"STEAMHTMLSURFACE_INTERFACE_VERSION_003", Store<&SteamAPIContext::htmlSurface>, false},
    {"STEAMINVENTORY_INTERFACE_V001", Store<&SteamAPIContext::inventory>, false},
    {"STEAMVIDEO_INTERFACE_V001", Store<&SteamAPIContext::video>, false},
};

struct EntryPoint {
    const char* name;
    void (*store)(SteamEntryPoints& api, void* found);
};

template <auto field>
void Entry(SteamEntryPoints& api, void* found)
{
    api.*field = reinterpret_cast<std::remove_reference_t<decltype(api.*field)>>(found);
}

// A name missing from the library fails the start-up, even one that is never called.
const EntryPoint kEntryPoints[] = {
    {"SteamAPI_Init", Entry<&SteamEntryPoints::init>},
    {"SteamAPI_InitSafe", Entry<&SteamEntryPoints::initSafe>},
    {"SteamClient", Entry<&SteamEntryPoints::client>},
    {"SteamAPI_GetHSteamUser", Entry<&SteamEntryPoints::getUser>},
    {"SteamAPI_GetHSteamPipe", Entry<&SteamEntryPoints::getPipe>},
    {"SteamAPI_RunCallbacks", Entry<&SteamEntryPoints::runCallbacks>},
    {"SteamAPI_RegisterCallback", Entry<&SteamEntryPoints::registerCallback>},
    {"SteamAPI_UnregisterCallback", Entry<&SteamEntryPoints::unregisterCallback>},
    {"SteamAPI_RegisterCallResult", Entry<&SteamEntryPoints::registerCallResult>},
    {"SteamAPI_UnregisterCallResult", Entry<&SteamEntryPoints::unregisterCallResult>},
    {"SteamAPI_Shutdown", Entry<&SteamEntryPoints::shutdown>},
};

// The call handlers now alive. Their constructor and destructor keep the set, and DeleteAll frees
// what is left in it.
std::set<SteamCallHandlerBase*> s_handlers;

// The program's folder, without its last slash.
std::string ProgramFolder()
{
    std::string folder = File_GetPath(Runner_ProgramPath());
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    return folder;
}

// A positive app id is written beside the program for the library to find.
void WriteAppIdFile(int32_t appId)
{
    std::string path = ProgramFolder() + "/steam_appid.txt";
    if (path.size() > 1023) path.resize(1023);
    Steam_Log("steamfile:%s\n", path.c_str());
    FILE* file = File_OpenWide(path, "wb");
    if (file == nullptr) {
        Steam_Log("Failed to open %s\n", path.c_str());
        return;
    }
    std::fprintf(file, "%d", appId);
    std::fclose(file);
}

void FreeLibrary()
{
    Host_SteamLibraryClose(g_steam.library);
    g_steam.library = nullptr;
    // Nulls the pointers into the closed library; the handler destructor tests one of them before
    // it calls.
    g_steam.api = SteamEntryPoints{};
}

void FillContext()
{
    // Emptied first, so an interface that is not given reads as null.
    g_steam.context = SteamAPIContext{};
    ISteamClient* client = g_steam.api.client();
    if (client == nullptr) return;
    const HSteamUser user = g_steam.api.getUser();
    const HSteamPipe pipe = g_steam.api.getPipe();
    for (const InterfaceVersion& v : kInterfaces) {
        void* found = client->GetInterface(v.pipeOnly ? 0 : user, pipe, v.version);
        // The first refusal ends the search: without SteamUtils007, user and friends are set,
        // while utils and all later rows stay null.
        if (found == nullptr) break;
        v.store(g_steam.context, found);
    }
}

} // namespace

void Steam_Log(const char* format, ...)
{
    char text[2048];
    va_list args;
    va_start(args, format);
    // Cut at 2047 characters plus the ending zero. The text then goes out through %s, so a percent
    // sign in a file or board name is not taken as a format.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_runnerConsole->Output("%s", text);
}

void Steam_WarningHook(int32_t, const char* text)
{
    g_runnerConsole->Output("%s", text ? text : "");
}

bool LoadSteamLib()
{
    std::string reason;
    int code = 0;
    g_steam.library = Host_SteamLibraryOpen(ProgramFolder(), &reason, &code);
    if (g_steam.library == nullptr) {
        Steam_Log("ERROR: Failed to load steam_api.dll error %d\n", code);
        Steam_Log("%s\n", reason.c_str());
        g_steam.failure = "Error loading steam_api.dll";
        return false;
    }
    bool missing = false;
    for (const EntryPoint& e : kEntryPoints) {
        void* found = Host_SteamLibrarySymbol(g_steam.library, e.name);
        // The loop goes on after a miss, so the log names every missing function.
        e.store(g_steam.api, found);
        if (found == nullptr) {
            Steam_Log("ERROR: Failed to find function %s error %d\n", e.name, ENTRY_POINT_NOT_FOUND);
            missing = true;
        }
    }
    if (missing) g_steam.failure = "Failed to find steam api functions";
    return !missing;
}

bool _steamInit()
{
    Steam_Log("Steam - SteamAPI_InitSafe\n");
    if (!g_steam.api.initSafe()) {
        Steam_Log("SteamAPI_InitSafe() failed\n");
        g_steam.failure = "Steam must be running to play this game (SteamAPI_InitSafe() failed)";
        return false;
    }
    // The interfaces come first: sub-modules request stats and hook screenshots through them.
    FillContext();
    Steam_Log("Steam - SteamClient()->SetWarningMessageHook()\n");
    if (ISteamClient* client = g_steam.api.client()) client->SetWarningMessageHook(Steam_WarningHook);
    Steam_Log("Steam - Steam_UserStats_Init()\n");
    Steam_UserStats_Init();
    Steam_Log("Steam - Steam_RemoteStorage_Init()\n");
    Steam_RemoteStorage_Init();
    Steam_Log("Steam - Steam_Screenshots_Init()\n");
    Steam_Screenshots_Init();
    Steam_Log("Steam - Steam_Friends_Init()\n");
    Steam_Friends_Init();
    Steam_Log("Steam - Steam_UGC_Init()\n");
    Steam_UGC_Init();
    // Set last, since Steam_Process does nothing until then and so finds every sub-module started.
    g_bSteamInitialised = true;
    Steam_Log("g_bSteamInitialised being set to true");
    return true;
}

void Steam_Init()
{
    if (g_bSteamInitialised || g_steam.initFailed) {
        Steam_Log("Steam already initialised\n");
        return;
    }
    const int32_t appId = g_GameHeader.steamAppId;
    if (appId == 0) return;
    // Stays true when the start fails, which tells that case apart from a game without an app id.
    g_steam.wanted = true;
    // A negative id is logged as its positive value and no file is written: -1234 logs 1234.
    // INT32_MIN has no positive counterpart in 32 bits, so INT32_MAX is logged for it.
    if (appId < 0)
        Steam_Log("Steam being initialised with appId %d\n", appId == INT32_MIN ? INT32_MAX : -appId);
    else
        WriteAppIdFile(appId);
    Steam_Log("Steam_Init\n");
    bool started = false;
    if (!LoadSteamLib()) {
        Steam_Log("Failed LoadSteamLib() call: %s\n", g_steam.failure);
    } else {
        started = _steamInit();
        Steam_Log("Steam_Init\n");
    }
    if (started) {
        Steam_Log("LoadSteamLib and _steamInit both ok\n");
        return;
    }
    g_steam.initFailed = true;
    if (g_steam.failure)
        Steam_Log("SteamInit failed: %s\n", g_steam.failure);
    else
        Steam_Log("SteamInit failed with no msg\n");
    // The sub-modules start after the last step that can fail, so they have registered nothing yet
    // and closing the library is enough.
    FreeLibrary();
}

void Steam_Process()
{
    if (!g_bSteamInitialised) return;
    // Runs first, so stats received in this step can already be stored by the call below.
    g_steam.api.runCallbacks();
    Steam_UserStats_StoreStep();
}

void Steam_Shutdown()
{
    if (!g_bSteamInitialised) return;
    Steam_Log("Steam_Shutdown\n");
    // The sub-modules unregister through g_steam.api, so they go while the library is still up;
    // DeleteAll does the same for calls still awaited.
    Steam_UserStats_Shutdown();
    Steam_RemoteStorage_Shutdown();
    Steam_Screenshots_Shutdown();
    Steam_Friends_Shutdown();
    Steam_UGC_Shutdown();
    SteamCallHandlerBase::DeleteAll();
    g_steam.api.shutdown();
    g_bSteamInitialised = false;
    g_steam.context = SteamAPIContext{};
    FreeLibrary();
}

void Steam_InstallHooks()
{
    g_stepServiceHooks.steamProcess = Steam_Process;
}

bool Steam_LoggedOn()
{
    return g_steam.context.user && g_steam.context.user->BLoggedOn();
}

AppId_t Steam_AppId()
{
    return g_steam.context.utils ? g_steam.context.utils->GetAppID() : 0;
}

bool Steam_IsThisGame(uint64_t gameId)
{
    // For app id 1234 the game id 1234 matches, but 4294968530, which is 2 to the 32nd plus 1234,
    // has a high word of 1 and does not.
    return (gameId >> 32) == 0 && static_cast<uint32_t>(gameId) == Steam_AppId();
}

int32_t Steam_TakeRequestId()
{
    return AsyncRequests_TakeId();
}

// The map is made at once and kept by its index. There is no destructor, so a filled map must be
// raised or handed on through Map.
SteamEvent::SteamEvent(const char* eventType) : m_map(CreateDsMap({{"event_type", 0, eventType}})) {}

SteamEvent& SteamEvent::Real(const char* key, double value)
{
    // Looked up anew on each call; a map that no longer exists makes the call do nothing.
    if (CDS_Map* map = DsMap_Get(m_map)) map->AddPair(key, value, nullptr);
    return *this;
}

SteamEvent& SteamEvent::Int64(const char* key, int64_t value)
{
    CDS_Map* map = DsMap_Get(m_map);
    if (map == nullptr) return *this;
    RValue k, v;
    // Built by hand because AddPair takes a double or text, and a double would round large
    // integers.
    ValueMakeString(k, key);
    ValueMakeInt64(v, value);
    map->Add(k, v);
    ValueFree(k);
    return *this;
}

SteamEvent& SteamEvent::Text(const char* key, const char* text)
{
    if (CDS_Map* map = DsMap_Get(m_map)) map->AddPair(key, 0, text ? text : "");
    return *this;
}

SteamEvent& SteamEvent::List(const char* key, int32_t list)
{
    CDS_Map* map = DsMap_Get(m_map);
    if (map == nullptr) return *this;
    RValue k, v;
    ValueMakeString(k, key);
    ValueMakeReal(v, list);
    v.kind |= VALUE_MARK_LIST;
    map->Add(k, v);
    ValueFree(k);
    return *this;
}

void SteamEvent::Raise()
{
    AsyncResult_Queue(m_map, EVENT_STEAM);
}

SteamCallHandlerBase::SteamCallHandlerBase()
{
    s_handlers.insert(this);
}

SteamCallHandlerBase::~SteamCallHandlerBase()
{
    // A call of 0 was delivered already or never bound. The entry point is tested too, as
    // FreeLibrary may have cleared it.
    if (m_call != 0 && g_steam.api.unregisterCallResult) g_steam.api.unregisterCallResult(this, m_call);
    s_handlers.erase(this);
}

void SteamCallHandlerBase::Bind(SteamAPICall_t call)
{
    m_call = call;
    g_steam.api.registerCallResult(this, call);
}

// The deletion must be the last thing done to the object, so Run calls this as its final
// statement.
void SteamCallHandlerBase::Finish(SteamAPICall_t next)
{
    if (next != 0)
        Bind(next);
    else
        delete this;
}

// Each delete takes the handler out of the set, so the loop starts from begin() again instead of
// stepping on from an erased element.
void SteamCallHandlerBase::DeleteAll()
{
    while (!s_handlers.empty()) delete *s_handlers.begin();
}
