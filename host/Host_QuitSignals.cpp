#include "Host_QuitSignals.h"

#include <SDL.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

// How long the frame loop has to end after a signal, and then the shutdown.
// The loop's bound is long enough for one slow frame (a checked build on a
// busy machine) and short enough to end a script that never returns.
constexpr int kLoopEndMilliseconds = 2000;
constexpr int kShutdownMilliseconds = 5000;

std::atomic<int> s_signal{0};              // the first signal that arrived, 0 for none
std::atomic<bool> s_taken{false};          // a message pump has turned it into a close
std::atomic<bool> s_shutdownBegun{false};  // the frame loop has ended
std::atomic<bool> s_gameRuns{false};       // its scripts or frame loop, which a pump ends
int s_wake[2] = {-1, -1};                  // the handler writes, the watcher reads

void OnQuitSignal(int signal)
{
    const int saved = errno;
    int none = 0;
    const char note = static_cast<char>(signal);
    if (!s_signal.compare_exchange_strong(none, signal)) {
        // A second signal: the user insists.
        std::signal(signal, SIG_DFL);
        raise(signal);
    }
    [[maybe_unused]] const ssize_t written = write(s_wake[1], &note, 1);
    errno = saved;
}

// Waits until `done` holds or `milliseconds` have passed.
template <typename Done>
bool WaitFor(Done done, int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void EndBySignal(int signal, const char* why)
{
    const char* name = signal == SIGINT ? "SIGINT" : "SIGTERM";
    char line[160];
    const int length = std::snprintf(line, sizeof line, "Loomwright: %s arrived and %s; ending now\n", name, why);
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line, size_t(length));
    std::signal(signal, SIG_DFL);
    kill(getpid(), signal);
}

void Watch()
{
    char note = 0;
    while (read(s_wake[0], &note, 1) < 0 && errno == EINTR) {
    }
    const int signal = s_signal.load();
    if (!WaitFor([] { return s_shutdownBegun.load() || !s_gameRuns.load(); }, kLoopEndMilliseconds))
        EndBySignal(signal, "the game's frame loop has not ended (a script is still running)");
    // The normal shutdown runs on the main thread; it has a bound too.
    std::this_thread::sleep_for(std::chrono::milliseconds(kShutdownMilliseconds));
    EndBySignal(signal, "the game's shutdown has not finished");
}

} // namespace

void Host_InstallQuitSignals()
{
    static bool installed = false;
    if (installed || pipe(s_wake) != 0) return;
    installed = true;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    std::thread(Watch).detach();
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT}) sigaction(signal, &action, nullptr);
}

bool Host_TakeQuitSignal()
{
    if (s_signal.load() == 0 || s_taken.load()) return false;
    s_taken = true;
    return true;
}

bool Host_QuitSignalArrived()
{
    return s_signal.load() != 0;
}

void Host_QuitSignalsGameRuns(bool running)
{
    s_gameRuns = running;
}

void Host_QuitSignalsShutdownBegins()
{
    // A frame loop that ends without a signal (a game change) starts no bound.
    if (s_signal.load() != 0) s_shutdownBegun = true;
}
