// A dialog shown by the dialog program (yad) in a child process: started
// with an argument vector (never through a shell), fed its input through a
// pipe, tied to this process so that it ends with the runner, and read back
// when it ends. Used on the main thread.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

class HostChildDialog {
public:
    HostChildDialog() = default;
    ~HostChildDialog(); // ends a dialog still on screen
    HostChildDialog(const HostChildDialog&) = delete;
    HostChildDialog& operator=(const HostChildDialog&) = delete;

    // Starts "yad" with the arguments (the first is the program's name) and
    // writes `input` to its standard input. False when there is no display,
    // no yad on the path, or it cannot be started.
    bool Start(const std::vector<std::string>& arguments, const std::string& input);
    // -1 while the dialog runs; once it has ended its exit code (or 255 when
    // it was killed), with what it printed in *output.
    int Poll(std::string* output);
    // Waits for the end; the exit code as Poll gives it.
    int Wait(std::string* output);

private:
    int Finish(int status, std::string* output);
    void Drain();

    pid_t m_child = -1;
    int m_output = -1;
    std::string m_read;
};
