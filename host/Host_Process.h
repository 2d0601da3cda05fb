// The process's own facts as the operating system gives them: its command
// line and its environment; and the dialog helpers it starts as children.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Copies the raw command line (arguments separated by zero bytes, as
// /proc/self/cmdline holds it) into out and returns the byte count. Uses no
// heap, so it may run during static initialisation.
size_t Host_ReadCommandLine(char* out, size_t capacity);

// The value of an environment variable, or null when it is not set. The text
// belongs to the process environment.
const char* Host_GetEnvironment(const char* name);

// The machine's identity: the first line of /etc/machine-id (else of
// /var/lib/dbus/machine-id). Where the system gives none, 32 random hex
// digits made on the first use and kept in the user's config folder
// ("loomwright/machine-id"), so that what is bound to the machine is not
// bound to one text shared by every such machine; "" when that cannot be
// kept either.
std::string Host_MachineId();
// The same over the given system files and kept file ("" for none).
std::string Host_MachineIdFrom(const std::vector<std::string>& systemFiles, const std::string& keptFile);

// Writes all of the bytes to the descriptor (a pipe to or from a child),
// going on after interruptions; false when the other end is gone.
bool Host_WriteAll(int fd, const void* data, size_t size);

// Starts a program with an argument vector (argv[0] names the program; a
// name without '/' is looked up on PATH), in `folder` when it is not empty.
// No shell is involved: each element reaches the program as one argument.
// With `wait` it returns once the program has ended, calling `whileWaiting`
// (when given) about every 50 ms. False when the program could not be started.
bool Host_StartProgram(const std::vector<std::string>& argv, const std::string& folder, bool wait,
                       void (*whileWaiting)());
// Collects the programs started without waiting that have ended since.
void Host_ReapPrograms();

// While one of these is alive, every child process forked (the file chooser,
// and the processes SDL forks to show a message box) is tied to this process:
// it gets SIGTERM as soon as this process ends, whether it returns, is killed
// by a signal or crashes, so no dialog stays on screen without its runner.
// Use it on the thread that shows the dialog.
class HostDialogChildren {
public:
    HostDialogChildren();
    ~HostDialogChildren();
    HostDialogChildren(const HostDialogChildren&) = delete;
    HostDialogChildren& operator=(const HostDialogChildren&) = delete;
};
