#include "Runner/Runner_LoadGame.h"

#include "Platform/Console.h"
#include "Base/Error.h"
#include "Code/Code_Compiled.h"
#include "Code/Code_Main.h"
#include "Code/Code_Message.h"
#include "Graphics_API/Graphics_ImagePrefetch.h"
#include "Host_Dialogs.h"
#include "Host_Folders.h"
#include "Host_ProgramBytes.h"
#include "IO/IO_IniFile.h"
#include "IO/IO_VirtualButtons.h"
#include "Platform/Platform_Environment.h"
#include "Run/Run_RoomRequest.h"
#include "Runner/Runner_DataChunks.h"
#include "Runner/Runner_Header.h"
#include "Runner/Runner_Options.h"
#include "Runner/Runner_State.h"
#include "Sound/Audio_Ogg.h"
#include "Support/Support_DataFile.h"

#include <cctype>
#include <cstring>
#include <vector>

DebugInfo g_DebugInfo;

namespace {

std::vector<uint8_t> s_fileData;  // the data block when read from a file
HostProgramBytes s_programBytes;  // the embedded block, viewed from the program's file
std::vector<uint8_t> s_debugData; // the debug side file
IniFile s_optionsIni;
constexpr uint64_t kMaxOptionsFileBytes = 16u << 20;

// The data block the compiled game carries in the program (read-only), if any.
bool EmbeddedData(const uint8_t*& data, uint32_t& size)
{
    const CompiledCodeLinkRecord* link = LinkRecord_Get();
    // Offsets inside the data are 32-bit: a larger block cannot be a game.
    if (link == nullptr || link->gameData == nullptr || link->gameDataLength == 0 ||
        link->gameDataLength > UINT32_MAX)
        return false;
    data = link->gameData;
    size = static_cast<uint32_t>(link->gameDataLength);
    return true;
}

// Said once where the user looks: the log, and a box on a display.
void ShowMessage(const std::string& text)
{
    Code_ShowMessageBox(text.c_str());
}

const char* const kHashRow = "#########################################################################\n";

// Without a game to return to the process ends; with one, this game ends.
void EndForMissingData()
{
    if (!g_Runner.launchReturn) Platform_ExitProcess(1);
    RoomRequestCode = ROOM_REQUEST_END_GAME;
}

// The file-name part of a path (after the last '/').
size_t NameStart(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

void ReadOptionsIni(const std::string& dataPath)
{
    const size_t slash = dataPath.find_last_of('/');
    if (slash == std::string::npos) return;
    const std::string path = dataPath.substr(0, slash) + "/options.ini";
    g_runnerConsole->Output("Checking if INIFile %s Exists\n", path.c_str());
    s_optionsIni = IniFile{};
    std::vector<uint8_t> bytes;
    if (!Host_FileReadable(path)) {
        g_runnerConsole->Output("!!!!No INI File %s\n", path.c_str());
        return;
    }
    if (!Host_ReadFile(path, bytes, kMaxOptionsFileBytes)) {
        g_runnerConsole->Output("options.ini is not read: %s\n", Host_FileProblem(path, kMaxOptionsFileBytes).c_str());
        return;
    }
    // Read as the games read their ini files, quotes and comments included.
    s_optionsIni.OpenFromString(std::string(bytes.begin(), bytes.end()).c_str());
    VirtualButtons_Load(s_optionsIni);
    Options_ReadIni(s_optionsIni);
}

void ReadDebugSideFile(const std::string& dataPath)
{
    const size_t dot = dataPath.find_last_of('.');
    if (dot == std::string::npos || dot < NameStart(dataPath)) return;
    const std::string path = dataPath.substr(0, dot) + ".kwdebug";
    if (!Host_FileReadable(path) || !Host_ReadFile(path, s_debugData, UINT32_MAX)) return;
    DebugInfo_Load(s_debugData.data(), static_cast<uint32_t>(s_debugData.size()));
}

// A reason as a sentence of its own.
std::string Sentence(std::string text)
{
    if (text.empty()) return text;
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text + ".";
}

// With no data file beside the program and none named: the file chooser
// (game data files first, or any file). False, with the reason told, when
// none was chosen.
bool Runner_AskForDataFile(std::string& path)
{
    if (g_RunnerOptions.gamePathTooLong) {
        ShowMessage("Unable to find game!!: \nThe path named with -game is longer than " +
                           std::to_string(RUNNER_MAX_TOKEN_LENGTH) + " bytes.");
        return false;
    }
    const std::string expected = "Unable to find game!!: " + Host_FolderOf(Runner_ProgramPath()) + "data.win\n";
    if (g_RunnerOptions.headless) {
        ShowMessage(expected + "No game data file was found there, none was named with -game, "
                                      "and a headless run asks for none.");
        return false;
    }
    HostFileDialog dialog;
    dialog.title = "Choose the game data file";
    dialog.filters = {{"Game data files (*.win)", {"*.win"}}, {"All files", {"*"}}};
    switch (Host_FileDialog(dialog, &path)) {
    case HostDialogResult::Chosen: return true;
    case HostDialogResult::Cancelled:
        g_runnerConsole->Output("No game data file was chosen\n");
        return false;
    case HostDialogResult::NoPicker: break;
    }
    ShowMessage(expected + "No game data file was found there, none was named with -game, and no file "
                                  "chooser could be shown (it needs a display and yad).");
    return false;
}

} // namespace

void Runner_SetWorkingDirectory(const std::string& dataPath)
{
    if (!g_Runner.workingDirectory.empty()) return;
    g_Runner.workingDirectory = Host_FolderOf(dataPath);
    if (g_Runner.workingDirectory.empty()) return;
    g_runnerConsole->Output("%s", kHashRow);
    g_runnerConsole->Output("####!!!!$$$$$$ pwd - %s\n", g_Runner.workingDirectory.c_str());
    g_runnerConsole->Output("%s", kHashRow);
}

void RunnerLoadGame()
{
    g_runnerConsole->Output("RunnerLoadGame: %s\n", g_Runner.gameDataPath.c_str());
    LinkRecord_Load(g_Runner.gameLink);
    const uint8_t* embedded = nullptr;
    uint32_t embeddedSize = 0;
    const bool hasEmbedded = EmbeddedData(embedded, embeddedSize);

    std::string& path = g_Runner.gameDataPath;
    if (hasEmbedded) {
        path = Runner_ProgramPath();
    } else if (!path.empty()) {
        Runner_SetWorkingDirectory(path);
    } else if (!Runner_AskForDataFile(path)) {
        EndForMissingData();
        return;
    } else {
        g_runnerConsole->Output("RunnerLoadGame() - %s\n", path.c_str());
        Runner_SetWorkingDirectory(path);
    }

    ReadOptionsIni(path);
    ReadDebugSideFile(path);

    g_runnerConsole->Output("Reading File %s\n", path.c_str());
    s_fileData.clear();
    uint8_t* data = nullptr;
    uint32_t size = 0;
    if (hasEmbedded) {
        // The readers fix references up in place, and the program's own
        // block is read-only: they work on a private view of it mapped from
        // the program's file (only the pages they write are copied, and each
        // pass starts from the file's bytes again), or on a copy.
        if (s_programBytes.Open(embedded, embeddedSize)) {
            data = s_programBytes.Bytes();
        } else {
            s_fileData.assign(embedded, embedded + embeddedSize);
            data = s_fileData.data();
        }
        size = embeddedSize;
    } else {
        ActivityTrace_Push("WAD file");
        if (Host_ReadFile(path, s_fileData, UINT32_MAX)) {
            // An empty file is read too; the pre-scan refuses it as damaged.
            static uint8_t noBytes[1];
            data = s_fileData.empty() ? noBytes : s_fileData.data();
            size = static_cast<uint32_t>(s_fileData.size());
            g_runnerConsole->Output("Loaded File %s(%d)\n", path.c_str(), static_cast<int>(size));
        } else {
            g_runnerConsole->Output("FAILED to load File %s\n", path.c_str());
        }
        ActivityTrace_Pop();
    }

    if (data == nullptr) {
        DataFile_SetBlock(nullptr, 0);
        ShowMessage("Unable to find game!!: " + path + "\n" + Sentence(Host_FileProblem(path, UINT32_MAX)));
        EndForMissingData();
        return;
    }
    if (size >= 4 && (std::memcmp(data, "FORM", 4) == 0 || std::memcmp(data, "MROF", 4) == 0))
        g_runnerConsole->Output("IFF wad found\n");
    DataFile_SetBlock(data, size);
    if (g_Runner.firstGamePath.empty()) g_Runner.firstGamePath = path;
}

bool Runner_RefuseDataFile()
{
    ShowMessage("Unable to load game!!: " + g_Runner.gameDataPath +
                       "\nThe game data file is damaged: " + DataFile_DamageReason());
    EndForMissingData();
    Game_UnloadData();
    return false;
}

void DebugInfo_Load(uint8_t* data, uint32_t size)
{
    g_DebugInfo = DebugInfo{};
    if (size < 8 || DataFile_LoadU32(data + 4) != size - 8) return;
    g_DebugInfo.base = data;
    g_DebugInfo.size = size;
    uint64_t at = 8;
    while (at + 8 <= size) {
        char tag[5] = {};
        std::memcpy(tag, data + at, 4);
        const uint32_t length = DataFile_LoadU32(data + at + 4);
        if (length > size - at - 8) return;
        g_runnerConsole->Output("Process Chunk: %s   %d\n", tag, static_cast<int>(length));
        // Each payload is kept after its chunk's first word.
        if (length >= 4) {
            const uint8_t* payload = data + at + 12;
            if (std::strcmp(tag, "DBGI") == 0) g_DebugInfo.debugInfo = payload;
            else if (std::strcmp(tag, "SCPT") == 0) g_DebugInfo.sources = payload;
            else if (std::strcmp(tag, "INST") == 0) {
                g_DebugInfo.instances = payload;
                g_DebugInfo.instanceCount = DataFile_LoadU32(data + at + 8);
            }
        }
        at += 8 + uint64_t(length);
    }
}

void Game_UnloadData()
{
    // Nothing may keep pointing into the released block.
    ImagePrefetch_Finish();
    Audio_FinishDecodeAhead();
    g_GameHeader.payload = nullptr;
    g_GameHeader.fileName = nullptr;
    g_DataTables = DataFileTables{};
    DataFile_SetBlock(nullptr, 0);
    s_fileData.clear();
    s_fileData.shrink_to_fit();
    s_programBytes.Close();
    s_debugData.clear();
    g_DebugInfo = DebugInfo{};
    Code_FreeEntries();
    LinkRecord_Free();
}
