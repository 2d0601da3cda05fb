/*
 * Writes, reads and shares files of the user's Steam cloud, and publishes a workshop item in
 * stages. A publish checks that its files are in the cloud, starts one share for the file and one
 * for a preview if given, and counts the results down in s_publish. The last result either gives
 * up or binds the publish call to the one RemoteStorageCallbacks object, whose Run ends the
 * publish. Results arrive while Steam_Process runs the library's callbacks, so
 * Steam_RemoteStorage_Init must come before a publish, and the shutdown before the library is
 * closed.
 */
#include "Steam/Steam_Cloud.h"

#include "Support/Support_SaveArea.h"
#include "Platform/MemoryManager.h"
#include "Steam/Steam_Main.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

// The handler of the publish call, made once and bound to each publish.
class RemoteStorageCallbacks final : public SteamCallbackBase {
public:
    ~RemoteStorageCallbacks() { Unbind(); }
    // Drops a call still awaited before taking the new one, since m_call remembers a single
    // handle. A handle of 0 registers nothing, as no result can come for it.
    void Bind(SteamAPICall_t call)
    {
        Unbind();
        if (call == 0) return;
        m_call = call;
        g_steam.api.registerCallResult(this, call);
    }
    void Run(void* data) override { Run(data, false, m_call); }
    void Run(void* data, bool ioFailure, SteamAPICall_t) override;
    int32_t GetCallbackSizeBytes() override { return sizeof(RemoteStoragePublishFileResult_t); }

private:
    // m_call is non-zero just while a result is awaited, so a delivered call is not unregistered.
    void Unbind()
    {
        if (m_call != 0) g_steam.api.unregisterCallResult(this, m_call);
        m_call = 0;
    }
    SteamAPICall_t m_call = 0;
};

struct PublishState {
    bool publishing = false;
    bool shareFailed = false;
    // Results still to come: 2 with a preview, 1 without.
    int32_t sharesPending = 0;
    std::string file, preview, title, description;
    std::unique_ptr<RemoteStorageCallbacks> handler;
};

PublishState s_publish;

ISteamRemoteStorage& Storage()
{
    return *g_steam.context.remoteStorage;
}

void RemoteStorageCallbacks::Run(void* data, bool ioFailure, SteamAPICall_t)
{
    // Cleared first: Steam is done with this call, and a later Unbind must not unregister it.
    m_call = 0;
    const auto& r = *static_cast<RemoteStoragePublishFileResult_t*>(data);
    if (r.result == STEAM_RESULT_OK && !ioFailure)
        Steam_Log("workshop publish success\n");
    else
        Steam_Log("Error publishing to workshop - error code %d\n", r.result);
    s_publish.publishing = false;
}

// Cloud_OnFileShared: the share of steam_file_share.
void ReportShare(RemoteStorageFileShareResult_t& r, bool ioFailure, const char* ioText)
{
    if (ioFailure)
        Steam_Log("%s", ioText);
    else if (r.result != STEAM_RESULT_OK)
        Steam_Log("File share failed with error: %d\n", r.result);
    else
        Steam_Log("File share success\n");
}

SteamAPICall_t Cloud_OnFileShared(RemoteStorageFileShareResult_t& r, bool ioFailure)
{
    ReportShare(r, ioFailure, "File share failed : IO Failure\n");
    return 0;
}

SteamAPICall_t Cloud_OnPublishShare(RemoteStorageFileShareResult_t& r, bool ioFailure)
{
    ReportShare(r, ioFailure, "File share failed: IO Failure\n");
    // A failure is only noted here. The publish is not released until the other result is in too,
    // or the late one would lower the count of a new publish.
    if (ioFailure || r.result != STEAM_RESULT_OK) s_publish.shareFailed = true;
    // With a preview the count goes 2, 1, 0: the first result returns here and the second goes on.
    if (--s_publish.sharesPending > 0) return 0;
    if (s_publish.shareFailed) {
        s_publish.publishing = false;
        return 0;
    }
    s_publish.handler->Bind(Storage().PublishWorkshopFile(
        s_publish.file.c_str(), s_publish.preview.c_str(), Steam_AppId(), s_publish.title.c_str(),
        s_publish.description.c_str(), 0, nullptr, 0, 0));
    return 0;
}

void Share(const char* name, SteamAPICall_t (*routine)(RemoteStorageFileShareResult_t&, bool))
{
    SteamCallHandler<RemoteStorageFileShareResult_t>::Start(Storage().FileShare(name), routine);
}

} // namespace

void Steam_RemoteStorage_Init()
{
    s_publish.handler = std::make_unique<RemoteStorageCallbacks>();
    s_publish.publishing = false;
}

void Steam_RemoteStorage_Shutdown()
{
    // Replacing the state destroys the handler, which unregisters a publish still awaited.
    s_publish = PublishState{};
}

std::string Steam_FindLocalFile(const char* name)
{
    if (SaveArea_FileExists(name)) return SaveArea_ResolveName(name);
    if (Bundle_FileExists(name)) return Bundle_ResolveName(name);
    return {};
}

int32_t Cloud_WriteFile(const char* name, const void* data, int32_t size)
{
    Storage().FileForget(name);
    if (!Storage().FileWrite(name, data, size)) return 0;
    // All bits of the platform mask are set, so the file syncs to every platform.
    Storage().SetSyncPlatforms(name, 0xFFFFFFFFu);
    return 1;
}

int32_t Cloud_WriteLocalFile(const char* cloudName, const char* localName)
{
    const std::string path = Steam_FindLocalFile(localName);
    if (path.empty()) {
        Steam_Log("Failed to find local file %s\n", localName);
        return 0;
    }
    int64_t size = 0;
    uint8_t* bytes = File_ReadWhole(path, &size);
    // The write takes a 32-bit size, and a bigger one would not survive the cast below.
    if (bytes == nullptr || size > INT32_MAX) {
        Steam_Log("ERROR!!! :: Failed to open file: %s\n", path.c_str());
        MemoryManager::Free(bytes);
        return 0;
    }
    const int32_t written = Cloud_WriteFile(cloudName, bytes, static_cast<int32_t>(size));
    MemoryManager::Free(bytes);
    return written;
}

std::string Cloud_ReadFile(const char* name)
{
    if (!Storage().FileExists(name)) {
        Steam_Log("File read failed: file does not exist\n");
        return {};
    }
    const int32_t size = Storage().GetFileSize(name);
    if (size <= 0) return {};
    // One spare zero byte ends the text: a 3-byte file gets a block of 4, and the bytes a, 0, b
    // come back as just a.
    std::vector<char> block(size_t(size) + 1, '\0');
    if (Storage().FileRead(name, block.data(), size) != size) return {};
    return block.data();
}

int32_t Cloud_ShareFile(const char* name)
{
    if (!Steam_LoggedOn()) {
        Steam_Log("File share failed: must be logged on\n");
        return 0;
    }
    if (!Storage().FileExists(name)) {
        Steam_Log("File share failed: \"%s\" does not exist, must write first\n", name);
        return 0;
    }
    Steam_Log("Uploading %s to cloud...\n", name);
    Share(name, Cloud_OnFileShared);
    return 1;
}

int32_t Cloud_PublishWorkshopFile(const char* file, const char* preview, const char* title, const char* description)
{
    if (s_publish.publishing) {
        Steam_Log("Workshop publish already in progress...\n");
        return 0;
    }
    for (const char* name : {file, preview}) {
        // An empty preview means none, so it needs no cloud file.
        if (name == preview && *preview == '\0') continue;
        if (!Storage().FileExists(name)) {
            Steam_Log("Write file \"%s\" to remote storage first\n", name);
            return 0;
        }
    }
    if (!Steam_LoggedOn()) {
        Steam_Log("Workshop publish error - user must be logged on\n");
        return 0;
    }
    Steam_Log("workshop publish - uploading to cloud...\n");
    s_publish.sharesPending = *preview ? 2 : 1;
    s_publish.publishing = true;
    s_publish.shareFailed = false;
    // Copies, because the publish call is made from a later callback, when the caller's strings
    // may be gone.
    s_publish.file = file;
    s_publish.preview = preview;
    s_publish.title = title;
    s_publish.description = description;
    Share(file, Cloud_OnPublishShare);
    if (*preview) Share(preview, Cloud_OnPublishShare);
    return 1;
}
