/*
 * Drives one music file through text commands to the media-control player. MP3_Play gives the file
 * a new alias number and opens, configures and starts it; the later calls address it by that
 * number, which they share through s_alias. Failures are logged and not returned to the caller.
 * Whether the music plays or is paused is asked of the player each time, not remembered here.
 */
#include "Sound/Sound_MP3.h"

#include "Platform/Console.h"
#include "Host_MediaControl.h"
#include "Option/Option_RunnerState.h"
#include "Sound/Sound_Hardware.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <strings.h>

namespace {

constexpr uint32_t kReplySize = 256;

int s_alias = 0;

// Sends a formatted command; the MCI error text of a failure into `error`.
uint32_t Send(std::string* error, char* reply, const char* format, ...) __attribute__((format(printf, 3, 4)));
uint32_t Send(std::string* error, char* reply, const char* format, ...)
{
    char command[1024 + 128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(command, sizeof command, format, args);
    va_end(args);
    const uint32_t result = Host_MciSendString(command, reply, reply != nullptr ? kReplySize : 0);
    if (result != MCI_OK && error != nullptr) {
        char text[kReplySize];
        Host_MciGetErrorString(result, text, sizeof text);
        *error = text;
    }
    return result;
}

// The music's mode ("playing", "paused", ...), empty after a logged error.
std::string Mode()
{
    char reply[kReplySize];
    std::string error;
    if (Send(&error, reply, "status MediaFile%d mode", s_alias) != MCI_OK) {
        g_runnerConsole->Output("error getting mp3 status - %s\n", error.c_str());
        return "";
    }
    return reply;
}

} // namespace

void MP3_Play(const char* fileName, bool loop)
{
    const std::string name = fileName != nullptr ? fileName : "";
    const std::string path =
        !name.empty() && (name[0] == '/' || name[0] == '\\') ? name : Runner_GameFolder() + name;
    ++s_alias;
    std::string error;
    if (Send(&error, nullptr, "open \"%s\" type mpegvideo alias MediaFile%d", path.c_str(), s_alias) != MCI_OK)
        g_runnerConsole->Output("error opening mp3 file %s - %s\n", path.c_str(), error.c_str());
    // A failed step does not end the sequence; the next commands are still sent and each failure
    // is logged.
    if (Send(&error, nullptr, "set MediaFile%d time format milliseconds", s_alias) != MCI_OK)
        g_runnerConsole->Output("error opening set file time format for %s - %s\n", path.c_str(), error.c_str());
    if (Send(&error, nullptr, "set MediaFile%d seek exactly on", s_alias) != MCI_OK)
        g_runnerConsole->Output("error opening set file seek exactly for %s - %s\n", path.c_str(), error.c_str());
    if (Send(&error, nullptr, loop ? "play MediaFile%d repeat" : "play MediaFile%d", s_alias) != MCI_OK)
        g_runnerConsole->Output("error playing file for %s - %s\n", path.c_str(), error.c_str());
    // The new file is given the music volume in force, so a fade made earlier carries over to it.
    MP3_SetVolume(SoundHardware::MusicVolume());
}

void MP3_Stop()
{
    // Music that has run to its end is neither playing nor paused, so it is left alone here and
    // keeps its alias.
    if (s_alias == 0 || !MP3_IsActive()) return;
    std::string error;
    if (Send(&error, nullptr, "seek MediaFile%d to start", s_alias) != MCI_OK)
        g_runnerConsole->Output("error stopping mp3 file seeking - %s\n", error.c_str());
    if (Send(&error, nullptr, "stop MediaFile%d", s_alias) != MCI_OK)
        g_runnerConsole->Output("error stopping mp3 - %s\n", error.c_str());
    if (Send(&error, nullptr, "close MediaFile%d", s_alias) != MCI_OK)
        g_runnerConsole->Output("error closing mp3 - %s\n", error.c_str());
    // 0 marks no music, which makes MP3_SetVolume and a second stop return at once.
    s_alias = 0;
}

void MP3_SetVolume(float volume)
{
    if (s_alias == 0) return;
    // Full volume is sent as 1000, so 0.5 becomes 500. The fraction is cut off, not rounded.
    const int sent = int(volume * 1000);
    std::string error;
    if (Send(&error, nullptr, "setaudio MediaFile%d volume to %d", s_alias, sent) != MCI_OK)
        g_runnerConsole->Output("error setting mp3 volume to %g(%d) - %s\n", double(volume), sent, error.c_str());
}

bool MP3_IsPlaying()
{
    return strcasecmp(Mode().c_str(), "playing") == 0;
}

bool MP3_IsActive()
{
    const std::string mode = Mode();
    // The mode is fetched once and compared twice, so both tests see the same answer; the empty
    // text of a failed query matches neither.
    return strcasecmp(mode.c_str(), "playing") == 0 || strcasecmp(mode.c_str(), "paused") == 0;
}

int MP3_AliasNumber()
{
    return s_alias;
}
