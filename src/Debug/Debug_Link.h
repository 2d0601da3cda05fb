// The remote debugger's link: a TCP port (the loopback address unless an
// option names another) that admits one debugger after a handshake, the
// request and reply envelopes, pause, run and step, the wait while paused,
// the console text and error kept for the debugger, and the UDP ping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class IBuffer;
class DebugReader;

constexpr uint32_t DEBUG_MAGIC = 0xBE11C0DEu;
constexpr uint32_t DEBUG_REQUEST_HEADER_WORD = 44;
constexpr int32_t DEBUG_REQUEST_HEADER_SIZE = 16;
constexpr int32_t DEBUG_REPLY_BUFFER_SIZE = 131072;
// A request larger than this is refused (and the debugger dropped); the
// link holds no more than this of its client's bytes at a time.
constexpr uint32_t DEBUG_REQUEST_LIMIT = 16u << 20;
// Bytes read from the client at a time.
constexpr size_t DEBUG_RECEIVE_CHUNK = 65536;
// What the link sends waits in its own queue when the debugger does not
// take it, and the frame goes on; a debugger that leaves more than this of
// earlier replies untaken when a new one is due is dropped.
constexpr size_t DEBUG_SEND_BACKLOG_LIMIT = 16u << 20;
// A client that has not answered the greeting in this time is dropped.
constexpr int64_t DEBUG_HANDSHAKE_TIMEOUT_US = 3000000;
constexpr size_t DEBUG_OUTPUT_CAPACITY = 32768;
constexpr size_t DEBUG_OUTPUT_LIMIT = 32766;

// The handshake: the runner's greeting (17 characters and a zero), the
// debugger's 16-byte answer (two words, 16, four ignored bytes) and the
// runner's 12-byte confirmation (two words, 12).
extern const char DEBUG_GREETING[18];
constexpr size_t DEBUG_ANSWER_SIZE = 16;
constexpr uint32_t DEBUG_ANSWER_WORD_1 = 0x4C57444Bu;
constexpr uint32_t DEBUG_ANSWER_WORD_2 = 0x48454C4Fu;
constexpr uint32_t DEBUG_CONFIRM_WORD_1 = 0x4C57434Fu;
constexpr uint32_t DEBUG_CONFIRM_WORD_2 = 0x4E4E4543u;
// The ping: this text (without a zero) as a framed datagram every half
// second until a debugger connects.
extern const char DEBUG_PING_TEXT[9];
void Debug_StartPing(const std::string& host, int32_t port);
// A refused connection gets these six bytes.
constexpr char DEBUG_REFUSAL[] = "LW:BYE";

// The start-up step "Debug Init Remote Interface": installs the machine's
// and the error reporter's debugger hooks, and opens the link when the
// command line asks for it (-debugger). Debug_Shutdown closes it.
void Debug_InitRemoteInterface();

// The name the debug side file gives the creation code of room instance
// `entry` (counted across the rooms), or null. The start-up, which reads
// that file, fills it.
extern const char* (*g_debugInstanceCodeName)(int32_t entry);
void Debug_Shutdown();
// The per-frame work: serves the debugger's requests (breakpoints disarmed
// meanwhile), starts the first room once a waited-for debugger says run,
// and counts the frame rate while the game runs.
void Debug_Tick();
// The microsecond clock of the last poll.
int64_t Debug_LastPoll();
bool Debug_IsConnected();
// True while the link listens for a debugger.
bool Debug_LinkOpen();
// True while the runner holds the first room until a debugger connects.
bool Debug_WaitingForDebugger();
// Holds the game while the debugger keeps it paused: 1 when it asked for a
// single step, 0 when it resumed (or left).
int32_t Debug_WaitWhilePaused();
// While a modal dialog blocks the main thread, a thread takes in what the
// debugger sends; the main thread serves it after the dialog.
void Debug_StartPollThread();
void Debug_StopPollThread();

// Opens the link on address:port (0: a port the system picks); false with
// the reason on the log when it cannot listen. The bound port in *boundPort.
// An address other than a loopback one is refused unless `allowRemote`
// (then with a warning on the log). Connections from this machine are
// admitted only from sockets of the game's own user.
bool Debug_OpenLink(const std::string& address, int32_t port, bool waitForDebugger, int32_t* boundPort,
                    bool allowRemote = false);

// Stops or resumes the game, and the profiler's recording with it.
void Debug_SetPaused(bool paused);
void Debug_Step(int32_t kind);
// Copies console text for the debugger (dropped whole past 32,766 bytes).
void Debug_AppendOutput(const char* text);
// u32 (length + 1) and the collected text, which is then emptied.
void Debug_WriteOutput(IBuffer* buffer);
// The runtime error kept for the debugger, then forgotten; "" without one.
void Debug_WriteError(IBuffer* buffer);
// The bytes the debugger's own buffers hold on the heap.
int64_t Debug_OwnBufferBytes();

// One request of the debugger: answered into `reply` and sent, or acted on.
void ProcessDebugPacket(IBuffer* reply, const uint8_t* request, size_t length);
// Answers one query command's body; false for a command it doesn't know.
bool Debug_ReadCommand(int32_t command, IBuffer* reply, DebugReader& request);
// The game-structure reply (command 2), written whole with its envelope.
void Debug_WriteGameStructure(IBuffer* reply);
// The watch strings (debugger-string operands) of the watch being evaluated.
const char* Debug_WatchString(int32_t index);
// The instance picked with the mouse while paused (-1: none).
int32_t Debug_PickedInstance();
// Adds the frame's rate for the next status reply's average.
void Debug_CountFrameRate(float framesPerSecond);
// Takes the average frame rate since the last status reply.
int32_t Debug_TakeAverageFrameRate();
