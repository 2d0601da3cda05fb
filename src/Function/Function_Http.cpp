// The web-request built-ins (http_get, http_post_string, http_get_file,
// http_request) and the completions that turn a finished request into the
// map of the asynchronous event 62.
#include "Platform/Console.h"
#include "Buffer/Buffer_Class.h"
#include "Buffer/Buffer_Manager.h"
#include "Function/Function_Arguments.h"
#include "Function/Function_File.h"
#include "IO/IO_Http.h"
#include "Support/Support_SaveArea.h"
#include "Support/Support_DsMap.h"
#include "Support/Support_DsPool.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

#define HTTP_ROUTINE(name)                                                                                        \
    void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self, [[maybe_unused]] CInstance* other, \
              [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

constexpr int32_t EVENT_WEB_REQUEST = 62;

// "status": 0 when the request ended with a whole response that brought at
// least one byte, else -1 (a failed or cut-off exchange is not a success).
double StatusOf(const HTTP_REQ_CONTEXT_WIN32* r)
{
    return r->m_errorText.empty() && r->m_received > 0 ? 0 : -1;
}

// The result map: the entries every completion shares, then its own.
int32_t ResultMap(const HTTP_REQ_CONTEXT_WIN32* r, double status, std::initializer_list<DsMapPair> own)
{
    const int32_t map = CreateDsMap({{"id", double(r->m_id), nullptr},
                                     {"url", 0, r->m_url != nullptr ? r->m_url : ""},
                                     {"http_status", double(r->m_httpStatus), nullptr},
                                     {"response_headers", double(r->m_headerMap), nullptr},
                                     {"status", status, nullptr}});
    CDS_Map* entries = DsMap_Get(map);
    for (const DsMapPair& pair : own) entries->AddPair(pair.key, pair.real, pair.text);
    return map;
}

int32_t Http_CompleteText(HTTP_REQ_CONTEXT* request, void*, int32_t* map)
{
    const auto* r = static_cast<const HTTP_REQ_CONTEXT_WIN32*>(request);
    // As a string value the text ends at its first zero byte.
    const std::string text(reinterpret_cast<const char*>(r->m_data), size_t(r->m_received));
    *map = ResultMap(r, StatusOf(r), {{"result", 0, text.c_str()}});
    return EVENT_WEB_REQUEST;
}

// The user data is the buffer's index; a buffer deleted meanwhile gets
// nothing and the result is -1.
int32_t Http_CompleteBuffer(HTTP_REQ_CONTEXT* request, void* userData, int32_t* map)
{
    const auto* r = static_cast<const HTTP_REQ_CONTEXT_WIN32*>(request);
    IBuffer* buffer = Buffer_ByIndex(static_cast<int32_t>(reinterpret_cast<intptr_t>(userData)));
    double position = -1;
    double status = StatusOf(r);
    if (buffer == nullptr) {
        status = -1;
    } else if (r->m_received > 0) {
        const int32_t end = Buffer_CopyFromMemory(buffer, r->m_data, r->m_received, 0, r->m_received,
                                                  buffer->m_Position, buffer->m_Kind == BUFFER_GROW, false, false);
        if (end >= 0) buffer->m_Position = end;
        else status = -1;
        position = buffer->m_Position;
    } else {
        position = buffer->m_Position;
    }
    *map = ResultMap(r, status,
                     {{"result", position, nullptr},
                      {"contentLength", double(r->m_received), nullptr},
                      {"sizeDownloaded", double(r->m_received), nullptr}});
    return EVENT_WEB_REQUEST;
}

// The user data is the resolved path; a failed request leaves the file as
// it was.
int32_t Http_CompleteFile(HTTP_REQ_CONTEXT* request, void* userData, int32_t* map)
{
    const auto* r = static_cast<const HTTP_REQ_CONTEXT_WIN32*>(request);
    const char* path = static_cast<const char*>(userData);
    const bool written = r->m_errorText.empty() && r->m_responded && File_WriteWhole(path, r->m_data, r->m_received);
    *map = ResultMap(r, written ? 0 : -1, {{"result", 0, path}});
    return EVENT_WEB_REQUEST;
}

void Http_ReleasePath(HTTP_REQ_CONTEXT* request)
{
    std::free(request->m_userData);
    request->m_userData = nullptr;
}

// The URL test of every http built-in.
const char* WebAddressArg(RValue* args, int i)
{
    if (ValueKind(args[i]) != VALUE_STRING) return nullptr;
    const char* url = ValueStringText(args[i]);
    return File_IsWebAddress(url) ? url : nullptr;
}

// The request's header lines from a map of strings, in the map's order; the
// "Content-Length" it names is remembered. Entries that are not strings, and
// those holding a line break (which would add lines of their own), are left
// out.
std::string BuildHeaderText(int32_t mapIndex, int64_t* contentLength)
{
    std::string text;
    *contentLength = -1;
    const CDS_Map* map = DsMap_Get(mapIndex);
    if (map == nullptr) return text;
    for (const DsMapEntry* e = map->FindFirst(); e != nullptr; e = map->FindNext(e->key)) {
        if (ValueKind(e->key) != VALUE_STRING || ValueKind(e->value) != VALUE_STRING) continue;
        const char* key = ValueStringText(e->key);
        const char* value = ValueStringText(e->value);
        if (std::strpbrk(key, "\r\n") != nullptr || std::strpbrk(value, "\r\n") != nullptr) {
            g_runnerConsole->Output("http_request: header %s left out, it holds a line break\n", key);
            continue;
        }
        text += std::string(key) + ": " + value + "\r\n";
        if (std::strcmp(key, "Content-Length") == 0) *contentLength = std::strtoll(value, nullptr, 10);
    }
    return text;
}

HTTP_ROUTINE(http_get)
{
    const char* url = WebAddressArg(args, 0);
    ValueSetReal(result, url == nullptr ? -1 : AsyncRequests_NextId());
    if (url != nullptr) Http_Get(url, Http_CompleteText, nullptr, nullptr);
}

HTTP_ROUTINE(http_post_string)
{
    const char* url = WebAddressArg(args, 0);
    ValueSetReal(result, url == nullptr ? -1 : AsyncRequests_NextId());
    if (url != nullptr) Http_Post(url, GetArgString(args, 1), Http_CompleteText, nullptr, nullptr);
}

HTTP_ROUTINE(http_get_file)
{
    ValueSetReal(result, -1);
    const char* url = WebAddressArg(args, 0);
    if (url == nullptr) return;
    const std::string path = SaveArea_ResolveName(GetArgString(args, 1));
    if (path.empty()) return;
    File_CreateParentDirectories(path);
    ValueSetReal(result, AsyncRequests_NextId());
    Http_Get(url, Http_CompleteFile, Http_ReleasePath, strdup(path.c_str()));
}

HTTP_ROUTINE(http_request)
{
    int64_t contentLength = -1;
    const std::string headers = BuildHeaderText(GetArgInt32(args, 2), &contentLength);
    ValueSetReal(result, -1);
    const char* url = WebAddressArg(args, 0);
    if (url == nullptr) return;
    const char* verb = GetArgString(args, 1);
    ValueSetReal(result, AsyncRequests_NextId());
    const RValue& body = args[3];
    if (ValueKind(body) == VALUE_STRING) {
        Http_Request(url, verb, headers.c_str(), ValueStringText(body), -1, Http_CompleteText, nullptr, nullptr);
        return;
    }
    const int32_t index = ValueIsNumber(body) ? GetArgInt32(args, 3) : -1;
    IBuffer* buffer = Buffer_ByIndex(index);
    if (buffer == nullptr) {
        Http_Request(url, verb, headers.c_str(), nullptr, 0, Http_CompleteText, nullptr, nullptr);
    } else if (buffer->m_Position != 0) {
        // The buffer's bytes from its start: as many as "Content-Length"
        // names, or up to the first zero byte, never past the buffer's end.
        const auto* bytes = reinterpret_cast<const char*>(buffer->m_pData);
        const int64_t length = contentLength >= 0 ? contentLength : int64_t(strnlen(bytes, size_t(buffer->m_Size)));
        Http_Request(url, verb, headers.c_str(), bytes, int32_t(std::clamp<int64_t>(length, 0, buffer->m_Size)),
                     Http_CompleteText, nullptr, nullptr);
    } else {
        Http_Request(url, verb, headers.c_str(), nullptr, 0, Http_CompleteBuffer, nullptr,
                     reinterpret_cast<void*>(intptr_t(index)));
    }
}

template <TRoutine routine, int reads>
constexpr TRoutine Checked = Builtin_ReadsAtLeast<routine, reads>;

const BuiltinTableEntry kHttpBuiltins[] = {
    {"http_get", Checked<http_get, 1>, 1, false},
    {"http_get_file", Checked<http_get_file, 2>, 2, false},
    {"http_post_string", Checked<http_post_string, 2>, 2, false},
    {"http_request", Checked<http_request, 4>, 4, false},
};

#undef HTTP_ROUTINE

} // namespace

void Http_RegisterBuiltins()
{
    Builtin_RegisterTable(kHttpBuiltins);
}
