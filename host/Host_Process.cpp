/*
 * Wraps the Linux calls for process facts and child processes. Programs are started with
 * posix_spawnp and either polled until they end or remembered in a list that Host_ReapPrograms
 * empties, which each new start also calls. Separately, a counter of live HostDialogChildren
 * objects tells the fork handlers whether a new child must be tied to this process.
 */
#include "Host_Process.h"

#include "Host_Folders.h"
#include "Host_Sanitizer.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/wait.h>
#include <unistd.h>

size_t Host_ReadCommandLine(char* out, size_t capacity)
{
    if (out == nullptr || capacity == 0) return 0;
    int fd = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    size_t total = 0;
    // One read may return only part of the text, so reading goes on until the end or a full
    // buffer. No terminating zero is added, and a longer command line is cut at capacity.
    while (total < capacity) {
        ssize_t got = read(fd, out + total, capacity - total);
        if (got <= 0) break;
        total += static_cast<size_t>(got);
    }
    close(fd);
    return total;
}

bool Host_WriteAll(int fd, const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = write(fd, bytes, size);
        // A signal arrived before any byte was written, so the same bytes are tried again.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

const char* Host_GetEnvironment(const char* name)
{
    if (name == nullptr || *name == '\0') return nullptr;
    return std::getenv(name);
}

namespace {

// The first line of the file, or "" when it cannot be read or is empty.
std::string FirstLine(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char text[256];
    const ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0) return {};
    std::string line(text, static_cast<size_t>(got));
    // Without a line break the search gives npos, and the minimum keeps the whole text.
    line.resize(std::min(line.find_first_of("\r\n"), line.size()));
    return line;
}

} // namespace

std::string Host_MachineIdFrom(const std::vector<std::string>& systemFiles, const std::string& keptFile)
{
    for (const std::string& path : systemFiles)
        if (std::string id = FirstLine(path); !id.empty()) return id;
    if (keptFile.empty()) return {};
    // A kept text of any other length counts as damaged and is replaced by a new identity.
    if (std::string id = FirstLine(keptFile); id.size() == 32) return id;
    uint8_t bytes[16];
    if (getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes)) return {};
    static const char kHex[] = "0123456789abcdef";
    std::string id;
    // Each byte gives two digits, high half first: 0xAF becomes "af", and 16 bytes make 32 digits.
    for (uint8_t b : bytes) id += {kHex[b >> 4], kHex[b & 0xF]};
    const std::string text = id + "\n";
    // An identity that could not be stored is not returned, since the next run would make a
    // different one.
    if (!Host_CreateFolders(Host_FolderOf(keptFile)) || !Host_WriteFileAtomic(keptFile, text.data(), text.size()))
        return {};
    return id;
}

std::string Host_MachineId()
{
    const std::string config = Host_SaveBaseFolder(true);
    return Host_MachineIdFrom({"/etc/machine-id", "/var/lib/dbus/machine-id"},
                              config.empty() ? std::string() : config + "loomwright/machine-id");
}

namespace {

// Programs started without waiting, collected once they end.
std::vector<pid_t> s_runningPrograms;

} // namespace

bool Host_StartProgram(const std::vector<std::string>& argv, const std::string& folder, bool wait,
                       void (*whileWaiting)())
{
    Host_ReapPrograms();
    if (argv.empty() || argv[0].empty()) return false;
    std::vector<char*> pointers;
    // The pointers borrow the strings in argv, which outlive the spawn call.
    for (const std::string& a : argv) pointers.push_back(const_cast<char*>(a.c_str()));
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The change of folder happens in the child; this process keeps its own.
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t child = 0;
    const int error = posix_spawnp(&child, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return false;
    if (!wait) {
        s_runningPrograms.push_back(child);
        return true;
    }
    for (;;) {
        int status = 0;
        const pid_t ended = waitpid(child, &status, WNOHANG);
        // A failure other than an interruption, such as a child already collected elsewhere, also
        // ends the wait. The program's exit status is not reported.
        if (ended == child || (ended < 0 && errno != EINTR)) return true;
        if (whileWaiting != nullptr) whileWaiting();
        usleep(50000);
    }
}

void Host_ReapPrograms()
{
    std::erase_if(s_runningPrograms, [](pid_t child) {
        int status = 0;
        // Zero means still running and keeps the entry; an ended child and a failed query both
        // remove it.
        return waitpid(child, &status, WNOHANG) != 0;
    });
}

namespace {

std::atomic<int> s_dialogScopes{0};
// Written in the parent just before the fork, so the child inherits the id to compare with.
pid_t s_forkingProcess = 0;

void BeforeFork()
{
    s_forkingProcess = getpid();
}

// Runs in the child right after fork, before it execs or shows anything:
// only async-signal-safe calls (and, in the checked build, the leak scan
// of a child that ends here).
void InForkedChild()
{
    if (s_dialogScopes.load() == 0) return;
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent may have ended before the tie was made.
    if (getppid() != s_forkingProcess) Host_Exit(1);
}

} // namespace

HostDialogChildren::HostDialogChildren()
{
    // Fork handlers cannot be removed again, so they are installed once and the counter switches
    // their effect on and off. Counting also lets scopes overlap.
    static const bool installed = pthread_atfork(BeforeFork, nullptr, InForkedChild) == 0;
    (void)installed;
    ++s_dialogScopes;
}

HostDialogChildren::~HostDialogChildren()
{
    --s_dialogScopes;
}
