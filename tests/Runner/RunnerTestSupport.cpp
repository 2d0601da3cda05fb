/*
 * Gives the runner tests their files, a known global state and a way to run built programs.
 * RunProgram starts a child through StartProgram with its streams sent to files in a scratch
 * folder, polls until it ends or its time is up, and reads the files back before that folder is
 * removed. Tests that read data in their own process use ResetRunnerState and ReleaseRunnerState
 * around the runner's globals instead.
 */
#include "RunnerTestSupport.h"

#include "DataFile/DataFileWriter_Rooms.h"
#include "Graphics/Graphics_Camera.h"
#include "Runner/Runner_Header.h"
#include "Support/Support_ChunkRegistry.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

ScratchFolder::ScratchFolder()
{
    std::string pattern = std::filesystem::temp_directory_path().string() + "/lw-runner-test-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable string. If it fails, m_path stays
    // empty and the destructor removes nothing.
    if (mkdtemp(pattern.data()) != nullptr) m_path = pattern;
}

ScratchFolder::~ScratchFolder()
{
    // The overload taking an error code does not report failures by throwing, which a destructor
    // must not do.
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
}

void ScratchFolder::Write(const std::string& name, const std::string& text) const
{
    // The temporary stream closes at the end of the statement, so the text is in the file when
    // Write returns.
    std::ofstream(File(name), std::ios::binary) << text;
}

void ResetRunnerState()
{
    // The globals are blanked first, so that what Runner_RegisterModules and Options_SetDefaults
    // set up afterwards stays.
    g_RunnerOptions = RunnerOptions{};
    g_Runner = RunnerState{};
    g_GameHeader = GameHeader{};
    DataFile_ClearDamage();
    DataFile_SetBlock(nullptr, 0);
    Runner_RegisterModules();
    Options_SetDefaults();
}

void ReleaseRunnerState()
{
    Runner_Shutdown();
    Run_FreeGlobals();
    // The program's end releases the camera table; a test's reads end here.
    CameraManager::FreeAll();
}

bool PreScanBlock(std::vector<uint8_t>& block)
{
    return Data_PreScan(block.data(), static_cast<uint32_t>(block.size()));
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

pid_t StartProgram(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
                   const std::string& outPath, const std::string& errPath)
{
    // Built before the fork, so the child need not allocate memory. The pointers lead into the
    // caller's strings, which live until this function returns; execv requires the closing null.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // Opened before the chdir below, so relative output paths count from the caller's folder,
        // while a relative program path counts from the new one.
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = open("/dev/null", O_RDONLY);
        dup2(out, 1);
        dup2(err, 2);
        dup2(in, 0);
        if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(127);
        execv(program.c_str(), argv.data());
        // Reached only if execv failed. _exit skips the parent's exit handlers and does not flush
        // its copied stream buffers a second time.
        _exit(127);
    }
    return child;
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& folder, int seconds)
{
    ScratchFolder capture;
    const std::string outPath = capture.File("out"), errPath = capture.File("err");
    ProgramResult result;
    const pid_t child = StartProgram(program, arguments, folder, outPath, errPath);
    if (child < 0) return result;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // With WNOHANG, waitpid gives 0 while the child still runs. Because the output goes to files
    // and not pipes, a child that prints a lot cannot block during this wait.
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            // The killed child still has to be reaped, or it would remain as a zombie. exitCode
            // keeps its -1.
            waitpid(child, &status, 0);
            result.err = "timed out";
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A child ended by a signal gives 128 plus its number, as shells do: signal 11 becomes 139.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadAll(outPath);
    result.err = ReadAll(errPath);
    return result;
}

bool ProcessRunning(pid_t pid)
{
    const std::string text = ReadAll("/proc/" + std::to_string(pid) + "/stat");
    // The line reads like "12 (name) S ...", and the name may itself hold brackets or spaces, so
    // the last ")" is taken and the state letter stands two places on. An ended process gives
    // empty text and so false.
    const size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

bool WaitUntil(const std::function<bool()>& condition, int milliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!condition()) {
        // Asked once more after the deadline, in case the condition came true during the last
        // sleep.
        if (std::chrono::steady_clock::now() > deadline) return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::string TestBinaryFolder()
{
    // ctest may name the build folder; the test programs lie in it.
    const char* dir = std::getenv("LW_TEST_BINARY_DIR");
    if (dir != nullptr && dir[0] != 0) return dir;
    return std::filesystem::canonical("/proc/self/exe").parent_path().string();
}

std::string RunnerProgramPath()
{
    return TestBinaryFolder() + "/loomwright-runner";
}

DataFile::Writer OneRoomLinkedGame(DataFile::HeaderSpec header)
{
    DataFile::Writer w;
    // The header came by value, so the caller's copy is untouched. Index 0 is the single room
    // written below.
    header.roomOrder = {0};
    w.Gen8(header);
    w.Optn({});
    DataFile::RoomSpec room;
    room.name = "room_main";
    room.creationCode = 0;
    DataFile::Room(w, {room});
    for (const char* tag : {"CODE", "VARI", "FUNC"}) w.EmptyChunk(tag);
    return w;
}
