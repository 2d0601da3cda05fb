#include "Host_DialogProcess.h"

#include "Host_Folders.h"
#include "Host_Process.h"
#include "Host_Sanitizer.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// More than any answer of a dialog holds; the rest is dropped.
constexpr size_t OUTPUT_LIMIT = 65536;

// The full path of a program on $PATH, or "".
std::string FindProgram(const char* name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        std::string candidate = folders.substr(start, end - start);
        if (!candidate.empty()) {
            candidate += "/";
            candidate += name;
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        start = end + 1;
    }
    return {};
}

} // namespace

HostChildDialog::~HostChildDialog()
{
    if (m_child > 0) {
        kill(m_child, SIGTERM);
        std::string ignored;
        Wait(&ignored);
    }
}

bool HostChildDialog::Start(const std::vector<std::string>& arguments, const std::string& input)
{
    if (m_child > 0 || !Host_DisplayAvailable()) return false;
    const std::string program = FindProgram("yad");
    if (program.empty()) return false;
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    int out[2], in[2];
    if (pipe2(out, O_CLOEXEC) != 0) return false;
    if (pipe2(in, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return false;
    }
    const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Forked (not spawned) so that the dialog is tied to this process; the
    // child makes only async-signal-safe calls before it execs (and, in the
    // checked build, the leak scan when the exec fails). The
    // toolkit's own warnings would only clutter the runner's output.
    {
        HostDialogChildren tiedToUs;
        m_child = fork();
        if (m_child == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            if (quiet >= 0) dup2(quiet, STDERR_FILENO);
            execv(program.c_str(), argv.data());
            Host_Exit(127);
        }
    }
    if (quiet >= 0) close(quiet);
    close(in[0]);
    close(out[1]);
    if (m_child < 0) {
        close(in[1]);
        close(out[0]);
        return false;
    }
    // The input is small (a pipe holds it whole), so writing it all before
    // reading cannot block on the child.
    if (!input.empty()) {
        signal(SIGPIPE, SIG_IGN); // a dialog that ends at once must not end the runner
        Host_WriteAll(in[1], input.data(), input.size());
    }
    close(in[1]);
    m_output = out[0];
    fcntl(m_output, F_SETFL, fcntl(m_output, F_GETFL) | O_NONBLOCK);
    m_read.clear();
    return true;
}

void HostChildDialog::Drain()
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(m_output, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        if (m_read.size() < OUTPUT_LIMIT) m_read.append(buffer, size_t(n));
    }
}

int HostChildDialog::Finish(int status, std::string* output)
{
    Drain();
    close(m_output);
    m_output = -1;
    m_child = -1;
    *output = std::move(m_read);
    m_read.clear();
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

int HostChildDialog::Poll(std::string* output)
{
    if (m_child <= 0) return 255;
    Drain();
    int status = 0;
    const pid_t ended = waitpid(m_child, &status, WNOHANG);
    if (ended == 0 || (ended < 0 && errno == EINTR)) return -1;
    return Finish(status, output);
}

int HostChildDialog::Wait(std::string* output)
{
    if (m_child <= 0) return 255;
    int status = 0;
    for (;;) {
        Drain();
        const pid_t ended = waitpid(m_child, &status, WNOHANG);
        if (ended != 0 && !(ended < 0 && errno == EINTR)) break;
        usleep(10000);
    }
    return Finish(status, output);
}
