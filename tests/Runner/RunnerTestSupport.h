// Shared helpers of the runner tests: a scratch folder, a clean runner state
// and running the built program.
#pragma once

#include "Platform/Console.h"
#include "DataFile/DataFileWriter.h"
#include "Runner/Runner_DataChunks.h"
#include "Runner/Runner_Options.h"
#include "Runner/Runner_Startup.h"
#include "Runner/Runner_State.h"
#include "Support/Support_DataFile.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// A fresh folder under the system temporary folder, removed with its contents.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    void Write(const std::string& name, const std::string& text) const;

private:
    std::string m_path;
};

// An environment variable set while the value lives (the runs started
// meanwhile inherit it), then put back as it was.
class EnvScope {
public:
    EnvScope(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) m_old = old, m_had = true;
        setenv(name, value.c_str(), 1);
    }
    ~EnvScope()
    {
        if (m_had)
            setenv(m_name.c_str(), m_old.c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }
    EnvScope(const EnvScope&) = delete;
    EnvScope& operator=(const EnvScope&) = delete;

private:
    std::string m_name, m_old;
    bool m_had = false;
};

// Options, runner state, damage and registries as at program start.
void ResetRunnerState();
// Releases what a test's reads made, as the end of a pass does.
void ReleaseRunnerState();

// Loads a block as the runner's data and runs the pre-scan; the block must
// outlive the reads.
bool PreScanBlock(std::vector<uint8_t>& block);

struct ProgramResult {
    int exitCode = -1;
    std::string out, err;
};
// Starts a program with arguments (no shell), with `folder` as working folder
// when not empty, its input empty and its output and errors in the files.
pid_t StartProgram(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
                   const std::string& outPath, const std::string& errPath);
// Runs a program with arguments (no shell), with `folder` as working folder
// when not empty, waits for its end and collects its output. `seconds` only
// ends a program that would never end ("timed out"): by default well past
// what a checked build takes on a loaded two-core machine, and within the
// suite's five minutes a test.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& folder = "", int seconds = 240);
// The whole file; what was read before a failure ("" for a process under
// /proc that ended between the open and the read).
std::string ReadAll(const std::string& path);
// True while a process exists and is not a zombie waiting to be reaped.
bool ProcessRunning(pid_t pid);
// Polls `condition` every 10 ms for up to `milliseconds`; its last answer.
bool WaitUntil(const std::function<bool()>& condition, int milliseconds);

// A game for a test's link record: `header` with one room, room_main, whose
// creation code is routine 0, and empty code chunks.
DataFile::Writer OneRoomLinkedGame(DataFile::HeaderSpec header = {});

// The build folder, and the built loomwright-runner in it.
std::string TestBinaryFolder();
std::string RunnerProgramPath();
