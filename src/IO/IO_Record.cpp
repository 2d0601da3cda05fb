/*
 * Stores the game-side input of one step as a fixed-size record and restores it from one. Opening
 * a file chooses recording or playback for the run; after that one call per step writes or reads a
 * single record. The records carry no field names or lengths, so encoding and decoding must walk
 * the same fields in the same order. All file state sits in g_record, where a null file turns the
 * step calls into no-ops while the mode flag stays as it was.
 */
#include "IO/IO_Record.h"

#include "Platform/Console.h"
#include "IO/IO_GameInput.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct RecordFile {
    bool recording = false;
    bool playback = false;
    std::FILE* file = nullptr;
    std::string path;
    // Raised after a complete record only, so the log messages can name the exact step.
    int64_t steps = 0; // steps read or written so far
};
RecordFile g_record;

// Little-endian field writers and readers over one record.
class FrameWriter {
public:
    explicit FrameWriter(uint8_t* at) : m_at(at) {}
    void Bytes(const uint8_t* data, size_t n)
    {
        std::memcpy(m_at, data, n);
        m_at += n;
    }
    void U16(uint16_t v)
    {
        *m_at++ = static_cast<uint8_t>(v);
        *m_at++ = static_cast<uint8_t>(v >> 8);
    }
    void I32(int32_t v)
    {
        const uint32_t u = static_cast<uint32_t>(v);
        // Lowest byte first whatever the machine's own order: 0x01020304 is stored as 04 03 02 01.
        for (int shift = 0; shift < 32; shift += 8) *m_at++ = static_cast<uint8_t>(u >> shift);
    }

private:
    uint8_t* m_at;
};

class FrameReader {
public:
    explicit FrameReader(const uint8_t* at) : m_at(at) {}
    void Flags(uint8_t* out, size_t n)
    {
        for (size_t i = 0; i < n; ++i) out[i] = m_at[i] != 0 ? 1 : 0;
        m_at += n;
    }
    uint16_t U16()
    {
        // Bytes 34 12 (hex) give 0x1234.
        const uint16_t v = static_cast<uint16_t>(m_at[0] | (m_at[1] << 8));
        m_at += 2;
        return v;
    }
    int32_t I32()
    {
        uint32_t u = 0;
        // The cast comes before the shift, because a byte of 0x80 or more shifted by 24 does not
        // fit a signed int.
        for (int shift = 0; shift < 32; shift += 8) u |= static_cast<uint32_t>(*m_at++) << shift;
        return static_cast<int32_t>(u);
    }

private:
    const uint8_t* m_at;
};

} // namespace

// The caller's buffer must hold INPUT_RECORD_FRAME_SIZE bytes; the writer checks no bounds. A
// field added here needs the same place in InputRecord_Decode and a new frame size, and older
// files then no longer line up.
void InputRecord_Encode(uint8_t* frame)
{
    const GameInputState& g = g_gameInput;
    const KeyboardState& k = g.keyboard;
    FrameWriter w(frame);
    w.U16(k.lastChar);
    for (uint16_t unit : k.string) w.U16(unit);
    w.I32(k.lastKey);
    w.I32(k.currentKey);
    w.Bytes(k.down, KEYBOARD_KEYS);
    w.Bytes(k.released, KEYBOARD_KEYS);
    w.Bytes(k.pressed, KEYBOARD_KEYS);
    // Each field is written for all devices before the next one starts. For ten devices that is 10
    // * (4 + 4 + 9 + 2) = 190 bytes, followed by 16 bytes of positions.
    for (const MouseState& m : g.mouse) w.I32(m.lastButton);
    for (const MouseState& m : g.mouse) w.I32(m.currentButton);
    for (const MouseState& m : g.mouse) w.Bytes(m.down, 3);
    for (const MouseState& m : g.mouse) w.Bytes(m.released, 3);
    for (const MouseState& m : g.mouse) w.Bytes(m.pressed, 3);
    for (const MouseState& m : g.mouse) w.Bytes(&m.wheelUp, 1);
    for (const MouseState& m : g.mouse) w.Bytes(&m.wheelDown, 1);
    w.I32(g.cursorX);
    w.I32(g.cursorY);
    w.I32(g.windowXCopy);
    w.I32(g.windowYCopy);
}

void InputRecord_Decode(const uint8_t* frame)
{
    GameInputState& g = g_gameInput;
    KeyboardState& k = g.keyboard;
    FrameReader r(frame);
    k.lastChar = r.U16();
    for (uint16_t& unit : k.string) unit = r.U16();
    // The file's last unit may be anything, so the terminator is put back by force.
    k.string[KEYBOARD_STRING_MAX] = 0;
    k.lastKey = r.I32();
    k.currentKey = r.I32();
    r.Flags(k.down, KEYBOARD_KEYS);
    r.Flags(k.released, KEYBOARD_KEYS);
    r.Flags(k.pressed, KEYBOARD_KEYS);
    for (MouseState& m : g.mouse) m.lastButton = r.I32();
    for (MouseState& m : g.mouse) m.currentButton = r.I32();
    for (MouseState& m : g.mouse) r.Flags(m.down, 3);
    for (MouseState& m : g.mouse) r.Flags(m.released, 3);
    for (MouseState& m : g.mouse) r.Flags(m.pressed, 3);
    for (MouseState& m : g.mouse) r.Flags(&m.wheelUp, 1);
    for (MouseState& m : g.mouse) r.Flags(&m.wheelDown, 1);
    // The record holds device 0's position alone; windowX and windowY of the other devices keep
    // their old values.
    g.cursorX = r.I32();
    g.cursorY = r.I32();
    g.windowXCopy = r.I32();
    g.windowYCopy = r.I32();
    // Both copies: the room mouse position reads the first.
    g.mouse[0].windowX = g.windowXCopy;
    g.mouse[0].windowY = g.windowYCopy;
    // The length is not part of the record, so it is counted from the decoded string.
    int32_t length = 0;
    while (length < KEYBOARD_STRING_MAX && k.string[length] != 0) ++length;
    g_keyboardStringLength = length;
}

void Input_OpenRecordFile(const char* path, bool playback)
{
    // Must come first: closing resets the whole of g_record, including the mode flags set below.
    Input_CloseRecordFile();
    g_record.playback = playback;
    g_record.recording = !playback;
    g_record.path = path != nullptr ? path : "";
    g_record.steps = 0;
    g_record.file = std::fopen(g_record.path.c_str(), playback ? "rb" : "w+b");
    if (g_record.file == nullptr) {
        g_runnerConsole->Output("Input %s: cannot open \"%s\"; no input is %s\n", playback ? "playback" : "recording",
                                g_record.path.c_str(), playback ? "played back" : "recorded");
        return;
    }
    // The buffering mode has to be chosen before the first read or write on the stream.
    std::setvbuf(g_record.file, nullptr, _IONBF, 0);
}

void Input_CloseRecordFile()
{
    if (g_record.file != nullptr)
        std::fclose(g_record.file);
    // Drops both mode flags too, so neither recording nor playback is reported afterwards.
    g_record = RecordFile{};
}

bool Input_IsRecording()
{
    return g_record.recording;
}

bool Input_IsPlayingBack()
{
    return g_record.playback;
}

void Input_ReadRecordedStep()
{
    if (g_record.file == nullptr)
        return;
    uint8_t frame[INPUT_RECORD_FRAME_SIZE];
    const size_t n = std::fread(frame, 1, sizeof frame, g_record.file);
    // Only a full record is decoded; a short one leaves the game side as the last good step set
    // it.
    if (n == sizeof frame) {
        InputRecord_Decode(frame);
        ++g_record.steps;
        return;
    }
    // No bytes at all means the file ended on a record boundary. Otherwise the record was cut
    // short, and its number is one past the steps read: after 5 good steps, step 6 is named.
    if (n == 0)
        g_runnerConsole->Output("Input playback: \"%s\" ended after %lld steps\n", g_record.path.c_str(),
                                static_cast<long long>(g_record.steps));
    else
        g_runnerConsole->Output("Input playback: \"%s\" is damaged: step %lld holds %zu of %d bytes; playback ends\n",
                                g_record.path.c_str(), static_cast<long long>(g_record.steps + 1), n,
                                INPUT_RECORD_FRAME_SIZE);
    // Later calls return at the null test, so the message appears once, while Input_IsPlayingBack
    // still answers true.
    std::fclose(g_record.file);
    g_record.file = nullptr;
}

void Input_WriteRecordedStep()
{
    if (g_record.file == nullptr)
        return;
    uint8_t frame[INPUT_RECORD_FRAME_SIZE];
    InputRecord_Encode(frame);
    // A step counts once both the write and the flush succeed; the || of failures ends the
    // recording below.
    if (std::fwrite(frame, 1, sizeof frame, g_record.file) == sizeof frame && std::fflush(g_record.file) == 0) {
        ++g_record.steps;
        return;
    }
    g_runnerConsole->Output("Input recording: writing \"%s\" failed after %lld steps; recording ends\n",
                            g_record.path.c_str(), static_cast<long long>(g_record.steps));
    std::fclose(g_record.file);
    g_record.file = nullptr;
}
