/*
 * Turns script calls that save or load buffers into asynchronous requests. A call adds an entry to
 * one of the lists in g_bufferAsync; outside a group StartRequest takes the list at once, inside
 * one the entries wait for BufferAsync_GroupEnd. The request's per-frame routine DoWork then
 * writes or reads its files in one go and marks it done, and Complete builds the result map. A
 * save carries its own copy of the bytes, while a load holds just a buffer index until the work
 * runs.
 */
#include "Buffer/Buffer_Async.h"

#include "Platform/Console.h"
#include "Base/Error.h"
#include "Buffer/Buffer_Class.h"
#include "Buffer/Buffer_Manager.h"
#include "Code/Code_Function.h"
#include "Host_Folders.h"
#include "IO/IO_Async.h"
#include "Support/Support_PathWhitelist.h"
#include "Support/Support_SaveArea.h"
#include "Platform/MemoryManager.h"
#include "Support/Support_DsPool.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int32_t EVENT_SAVE_LOAD = 72;

// One file of a save or load.
struct AsyncBufferEntry {
    int32_t buffer = -1;         // load: the target buffer's index
    std::string name;
    std::vector<uint8_t> bytes;  // save: the region copied at the call
    int32_t size = -1;           // load: -1 for the whole file
    int32_t offset = 0;
};

class ASYNC_SAVE_LOAD_REQ_CONTEXT : public HTTP_REQ_CONTEXT {
public:
    ASYNC_SAVE_LOAD_REQ_CONTEXT(std::vector<AsyncBufferEntry> entries, std::string group, bool save, bool fromGroup);

    std::vector<AsyncBufferEntry> m_entries; // newest first
    std::string m_group;
    bool m_save;
    // Starts as success; one failed file turns it to 0, and the remaining files are still handled.
    int32_t m_status = 1;
    int32_t m_error = 0;
    bool m_fromGroup;
};

struct GroupOptions {
    std::string subtitle, slotTitle;
    bool showDialog = true;
    int32_t savePadIndex = -1;
    int32_t saveSlotSize = -1;
};

// Between calls at most one of the two lists holds entries, and only while a group is open,
// because StartRequest empties both.
struct BufferAsyncState {
    bool groupOpen = false;
    std::string group;
    std::vector<AsyncBufferEntry> saves; // newest first
    std::vector<AsyncBufferEntry> loads;
    GroupOptions options;
    std::vector<int32_t> pendingSaves; // ids of save requests not yet written
};
BufferAsyncState g_bufferAsync;

void SaveFiles(ASYNC_SAVE_LOAD_REQ_CONTEXT* request)
{
    const std::string folder = SaveArea_ResolveName(request->m_group.c_str());
    for (const AsyncBufferEntry& entry : request->m_entries) {
        // A folder that resolves to nothing leaves the path empty, which counts as a failed file
        // instead of a write under the bare name.
        const std::string path = folder.empty() ? std::string() : folder + "/" + entry.name;
        if (path.empty() ||
            !SaveArea_WriteFile(path.c_str(), entry.bytes.data(), static_cast<int64_t>(entry.bytes.size())))
            request->m_status = 0;
    }
}

// The whole file: group/name, else the name alone, each from the save area
// first and then the game folder; null when neither is anywhere.
uint8_t* ReadEither(const std::string& group, const std::string& name, int64_t* length)
{
    for (const std::string& path : {group + "/" + name, name}) {
        // The first place that has the file decides: if reading it there fails, no later place is
        // tried.
        if (SaveArea_FileExists(path.c_str())) return SaveArea_ReadFile(path.c_str(), length);
        if (Bundle_FileExists(path.c_str())) return Bundle_ReadFile(path.c_str(), length);
    }
    return nullptr;
}

void LoadFiles(ASYNC_SAVE_LOAD_REQ_CONTEXT* request)
{
    for (const AsyncBufferEntry& entry : request->m_entries) {
        int64_t length = 0;
        uint8_t* bytes = ReadEither(request->m_group, entry.name, &length);
        IBuffer* buffer = Buffer_ByIndex(entry.buffer);
        // An empty file counts as loaded and leaves the buffer untouched, since a length of 0
        // skips the copy.
        if (bytes == nullptr || buffer == nullptr ||
            (length > 0 && Buffer_CopyFromMemory(buffer, bytes, static_cast<int32_t>(length), 0, entry.size,
                                                 entry.offset, true, false, false) < 0))
            request->m_status = 0;
        MemoryManager::Free(bytes);
    }
}

// The work routine: every file at once, then the request is done.
void DoWork(HTTP_REQ_CONTEXT* base)
{
    auto* request = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(base);
    // BufferAsync_FinishPendingSaves may have run this request already; a second pass would write
    // its files again.
    if (request->m_state == ASYNC_STATE_DONE) return;
    if (request->m_save) {
        SaveFiles(request);
        std::erase(g_bufferAsync.pendingSaves, request->m_id);
    } else {
        LoadFiles(request);
    }
    request->m_state = ASYNC_STATE_DONE;
}

int32_t Complete(HTTP_REQ_CONTEXT* base, void*, int32_t* map)
{
    auto* request = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(base);
    *map = CreateDsMap({{"id", double(request->m_id), nullptr},
                        {"status", double(request->m_status), nullptr},
                        {"error", double(request->m_error), nullptr}});
    return EVENT_SAVE_LOAD;
}

ASYNC_SAVE_LOAD_REQ_CONTEXT::ASYNC_SAVE_LOAD_REQ_CONTEXT(std::vector<AsyncBufferEntry> entries, std::string group,
                                                         bool save, bool fromGroup)
    : HTTP_REQ_CONTEXT(nullptr, 0, Complete, nullptr, nullptr, false), m_entries(std::move(entries)),
      m_group(std::move(group)), m_save(save), m_fromGroup(fromGroup)
{
    m_perFrame = DoWork;
}

bool FoundInBundle(const std::string& group, const std::string& name)
{
    // Only the game folder is asked, so a file that also exists in the save area still counts as a
    // bundle file.
    return Bundle_FileExists((group + "/" + name).c_str()) || Bundle_FileExists(name.c_str());
}

// Hands the collected files of one kind to a new request; its id or -1.
int32_t StartRequest(bool save, const std::string& group, bool fromGroup)
{
    std::vector<AsyncBufferEntry> entries = std::move(save ? g_bufferAsync.saves : g_bufferAsync.loads);
    // A moved-from vector has no promised content, so both lists are cleared outright. This comes
    // before the mixing check, so a refused load leaves no entries behind for the next request.
    g_bufferAsync.saves.clear();
    g_bufferAsync.loads.clear();
    if (!save) {
        int32_t inBundle = 0;
        for (const AsyncBufferEntry& entry : entries) {
            g_runnerConsole->Output("LOAD: checking file %s\n", entry.name.c_str());
            if (FoundInBundle(group, entry.name)) ++inBundle;
        }
        g_runnerConsole->Output("LOAD: numFiles %d, numBundleFiles %d\n", int(entries.size()), inBundle);
        // Either all of the files or none may be in the game folder: of 3 files, counts of 0 and 3
        // pass, while 1 and 2 are refused.
        if (inBundle > 0 && inBundle < int32_t(entries.size())) {
            Error_Raise("Do not mix buffer loads from bundle and savedata in one group.");
            return -1;
        }
    }
    auto* request = new ASYNC_SAVE_LOAD_REQ_CONTEXT(std::move(entries), group, save, fromGroup);
    // Only saves are remembered for the finishing pass; a load that has not run has no data to
    // lose.
    if (save) g_bufferAsync.pendingSaves.push_back(request->m_id);
    return request->m_id;
}

bool ValidGroupName(const char* name)
{
    return std::strpbrk(name, " \t\r\n\\/") == nullptr;
}

// A path a script may add to the write whitelist: only one inside the
// runner's own folders, so no script can open the rest of the disk for writing.
bool AcceptableTemporaryLocation(const char* path)
{
    const std::string& temporary = Host_TempFolderPath();
    // With no temporary folder set, every path is refused. A relative path is made absolute before
    // the comparison.
    return !temporary.empty() && Host_StaysInside(Host_MakeAbsolute(path), temporary);
}

} // namespace

int32_t BufferAsync_Save(int32_t buffer, const char* name, int32_t offset, int32_t size)
{
    if (!g_bufferAsync.loads.empty()) {
        Error_Raise("mixing async save and loads in the same group");
        return -1;
    }
    IBuffer* source = Buffer_ByIndex(buffer);
    if (source == nullptr || name == nullptr) {
        Error_ReportRuntime("Illegal Buffer Index", false);
        return -1;
    }
    // The region inside the buffer (never past its end).
    AsyncBufferEntry entry;
    entry.name = name;
    // In a buffer of 100 bytes, offset 90 and size 50 give start 90 and length 10. A negative size
    // takes everything from the start on, and an offset beyond the end gives an empty region.
    const int64_t start = std::clamp<int64_t>(offset, 0, source->m_Size);
    const int64_t length = size < 0 ? source->m_Size - start : std::min<int64_t>(size, source->m_Size - start);
    entry.bytes.assign(source->m_pData + start, source->m_pData + start + length);
    entry.size = static_cast<int32_t>(length);
    entry.offset = offset;
    g_bufferAsync.saves.insert(g_bufferAsync.saves.begin(), std::move(entry));
    // Inside a group -1 is the normal answer, not a failure; the id comes from
    // BufferAsync_GroupEnd.
    if (g_bufferAsync.groupOpen) return -1;
    return StartRequest(true, "default", false);
}

int32_t BufferAsync_Load(int32_t buffer, const char* name, int32_t offset, int32_t size)
{
    if (!g_bufferAsync.saves.empty()) {
        Error_Raise("mixing async save and loads in the same group");
        return -1;
    }
    if (Buffer_ByIndex(buffer) == nullptr || name == nullptr) {
        Error_ReportRuntime("Illegal Buffer Index", false);
        return -1;
    }
    AsyncBufferEntry entry;
    entry.buffer = buffer;
    entry.name = name;
    // Size and offset are kept as given, because the file's length is known only once LoadFiles
    // has read it.
    entry.size = size;
    entry.offset = offset;
    g_bufferAsync.loads.insert(g_bufferAsync.loads.begin(), std::move(entry));
    if (g_bufferAsync.groupOpen) return -1;
    return StartRequest(false, "default", false);
}

void BufferAsync_GroupBegin(const char* name)
{
    // A refused begin leaves the open group and its collected files as they were.
    if (g_bufferAsync.groupOpen) {
        Error_Raise("only one buffer group at a time");
        return;
    }
    if (name == nullptr || !ValidGroupName(name)) {
        Error_Raise("Group name should not contain whitespace or slash characters.");
        return;
    }
    g_bufferAsync.groupOpen = true;
    g_bufferAsync.group = name;
}

int32_t BufferAsync_GroupEnd()
{
    if (!g_bufferAsync.groupOpen) {
        Error_Raise("no matching buffer_group_begin");
        return -1;
    }
    // The group is closed and its name taken out before anything can fail, so an empty or refused
    // group does not block the next BufferAsync_GroupBegin.
    const std::string group = std::move(g_bufferAsync.group);
    g_bufferAsync.groupOpen = false;
    g_bufferAsync.group.clear();
    if (!g_bufferAsync.loads.empty()) return StartRequest(false, group, true);
    if (!g_bufferAsync.saves.empty()) return StartRequest(true, group, true);
    Error_Raise("no content in group to save");
    return -1;
}

int32_t BufferAsync_GroupOption(const char* option, RValue* value)
{
    if (option == nullptr) return 0;
    GroupOptions& o = g_bufferAsync.options;
    if (std::strcmp(option, "subtitle") == 0 || std::strcmp(option, "slottitle") == 0) {
        // The second letter tells the two options apart below: 'u' in "subtitle", 'l' in
        // "slottitle". A null text is stored as an empty one.
        const char* text = GetArgString(value, 0);
        (option[1] == 'u' ? o.subtitle : o.slotTitle) = text != nullptr ? text : "";
        return 1;
    }
    if (std::strcmp(option, "showdialog") == 0) {
        o.showDialog = GetArgBool(value, 0);
        return 1;
    }
    if (std::strcmp(option, "temprloc") == 0) {
        // The answer is 0 whether or not the path is accepted; a refusal shows only on the
        // console.
        const char* path = GetArgString(value, 0);
        if (path != nullptr && AcceptableTemporaryLocation(path))
            Whitelist_Add(PathWhitelist_Write, Host_MakeAbsolute(path), true);
        else
            g_runnerConsole->Output("buffer_async_group_option: temprloc must lie in the temporary folder\n");
        return 0;
    }
    if (std::strcmp(option, "savepadindex") == 0) {
        o.savePadIndex = GetArgInt32(value, 0);
        return 0;
    }
    if (std::strcmp(option, "saveslotsize") == 0) {
        o.saveSlotSize = GetArgInt32(value, 0);
        return 0;
    }
    g_runnerConsole->Output("unknown option %s passed to F_BUFFER_Async_Group_Option\n", option);
    return 0;
}

void BufferAsync_FinishPendingSaves()
{
    // A copy is walked because DoWork erases each id from the shared list, which would invalidate
    // the loop's iterators. Ids whose request is no longer found are skipped.
    const std::vector<int32_t> pending = g_bufferAsync.pendingSaves;
    for (int32_t id : pending)
        if (HTTP_REQ_CONTEXT* request = AsyncRequests_Find(id)) DoWork(request);
    g_bufferAsync.pendingSaves.clear();
}

void BufferAsync_Reset()
{
    // The pending save ids and the options go too, so BufferAsync_FinishPendingSaves has to run
    // before this if it is to write those saves.
    g_bufferAsync = BufferAsyncState{};
}
