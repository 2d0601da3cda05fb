/*
 * Drives an audio CD with MCI text commands to the "cdaudio" device. Send leaves each reply in the
 * one shared buffer s_answer, so a query must be read before anything else is sent, including the
 * commands inside CD_Present and CD_Playing. Positions are read and written in the device's
 * current time format: tmsf (track, minute, second, frame) is the resting state, and functions
 * that work in milliseconds switch to it and back.
 */
#include "Sound/Sound_CD.h"

#include "Host_MediaControl.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A tmsf position such as "03:02:15:40" needs 12 bytes with its terminator.
constexpr uint32_t kAnswerSize = 20;

// The answer of the last command that gave one.
char s_answer[kAnswerSize];

void Send(const char* command)
{
    Host_MciSendString(command, s_answer, kAnswerSize);
}

bool AnswerIs(const char* text)
{
    return std::strcmp(s_answer, text) == 0;
}

// The answer's leading digits (0 for none).
int32_t AnswerNumber(const char* from = s_answer)
{
    // Parsing stops at the first colon, so a pointer into the middle of a position reads just that
    // field.
    return int32_t(std::atoi(from));
}

// A query sent after "open cdaudio" and the time format, answered only
// when a disc is present; the format goes back to tmsf afterwards.
int32_t QueryInFormat(const char* format, const char* query)
{
    Send("open cdaudio");
    Send(format);
    // CD_Present overwrites s_answer, so the query follows it, and the number is taken before the
    // format command below replaces the reply.
    const int32_t answer = CD_Present() ? (Send(query), AnswerNumber()) : 0;
    Send("set cdaudio time format tmsf wait");
    return answer;
}

// Plays from, or (when not playing) seeks to, a position text.
void PlayOrSeek(const char* position)
{
    char command[256];
    // The position must suit the time format the caller has set.
    std::snprintf(command, sizeof command, CD_Playing() ? "play cdaudio from %s" : "seek cdaudio to %s", position);
    Send(command);
}

} // namespace

void CD_Init()
{
    Send("close cdaudio");
    Send("open cdaudio");
}

bool CD_Present()
{
    Send("open cdaudio");
    Send("status cdaudio media present");
    return AnswerIs("true");
}

int32_t CD_Number()
{
    Send("open cdaudio");
    if (!CD_Present()) return 0;
    Send("status cdaudio number of tracks");
    return AnswerNumber();
}

bool CD_Playing()
{
    Send("open cdaudio");
    if (!CD_Present()) return false;
    Send("status cdaudio mode");
    return AnswerIs("playing");
}

bool CD_Paused()
{
    Send("open cdaudio");
    if (!CD_Present()) return false;
    Send("status cdaudio mode");
    // MCI's CD driver treats pause like stop, so both modes count; a disc that was never started
    // therefore also reads as paused.
    return AnswerIs("paused") || AnswerIs("stopped");
}

int32_t CD_Track()
{
    Send("open cdaudio");
    Send("set cdaudio time format tmsf wait");
    if (!CD_Present()) return 0;
    Send("status cdaudio position");
    // Takes the first two characters: "03:02:15:40" gives 3.
    const char track[3] = {s_answer[0], s_answer[0] != '\0' ? s_answer[1] : '\0', '\0'};
    return AnswerNumber(track);
}

int32_t CD_Length()
{
    return QueryInFormat("set cdaudio time format ms wait", "status cdaudio length wait");
}

int32_t CD_TrackLength(int32_t track)
{
    Send("open cdaudio");
    // CD_Number is 0 without a disc, which rejects every track.
    if (track <= 0 || track > CD_Number()) return 0;
    char query[64];
    std::snprintf(query, sizeof query, "status cdaudio length track %d", track);
    return QueryInFormat("set cdaudio time format milliseconds wait", query);
}

int32_t CD_Position()
{
    return QueryInFormat("set cdaudio time format milliseconds wait", "status cdaudio position");
}

int32_t CD_TrackPosition()
{
    Send("open cdaudio");
    Send("set cdaudio time format tmsf wait");
    if (!CD_Present()) return 0;
    Send("status cdaudio position");
    // "tt:mm:ss:ff"
    const size_t length = std::strlen(s_answer);
    const int32_t minutes = length >= 5 ? AnswerNumber(s_answer + 3) : 0;
    const int32_t seconds = length >= 8 ? AnswerNumber(s_answer + 6) : 0;
    // "03:02:15:40" gives 2 * 60000 + 15 * 1000 = 135000; the frames are dropped.
    return minutes * 60000 + seconds * 1000;
}

void CD_Play(int32_t first, int32_t last)
{
    if (!CD_Present()) return;
    Send("set cdaudio time format tmsf wait");
    if (last < first) return;
    if (first <= 0) first = 1;
    char command[64];
    // Playback ends where the "to" track begins, so tracks 2 to 4 are sent as "from 2 to 5". The
    // disc's last track has no successor, and the end is left out.
    if (last < CD_Number()) std::snprintf(command, sizeof command, "play cdaudio from %d to %d", first, last + 1);
    else std::snprintf(command, sizeof command, "play cdaudio from %d", first);
    Send(command);
}

void CD_Stop()
{
    if (CD_Present()) Send("stop cdaudio");
}

void CD_Pause()
{
    if (CD_Present()) Send("pause cdaudio");
}

void CD_Resume()
{
    if (CD_Present()) Send("play cdaudio");
}

void CD_SetPosition(int32_t milliseconds)
{
    if (!CD_Present()) return;
    Send("set cdaudio time format milliseconds wait");
    char position[32];
    std::snprintf(position, sizeof position, "%d", milliseconds);
    PlayOrSeek(position);
    Send("set cdaudio time format tmsf");
}

void CD_SetTrackPosition(int32_t milliseconds)
{
    if (!CD_Present()) return;
    const int32_t track = CD_Track();
    if (track <= 0) return;
    char position[64];
    // Track 3 at 135000 ms becomes "3:2:15"; fractions of a second are lost.
    std::snprintf(position, sizeof position, "%d:%d:%d", track, milliseconds / 60000, milliseconds % 60000 / 1000);
    Send("set cdaudio time format tmsf wait");
    PlayOrSeek(position);
    Send("set cdaudio time format tmsf");
}

void CD_OpenDoor()
{
    // No check for a disc, since the door must also open on an empty drive.
    Send("open cdaudio");
    Send("set cdaudio door open");
}

void CD_CloseDoor()
{
    Send("open cdaudio");
    Send("set cdaudio door closed");
}

std::string MCI_Command(const char* command)
{
    char reply[256] = {};
    // The size passed is one short, so the zeroed last byte always ends the text.
    Host_MciSendString(command, reply, sizeof reply - 1);
    return reply;
}
