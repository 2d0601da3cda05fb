/*
 * Checks recording the input to a file and playing it back. A recording is a row of frames of
 * fixed size, one per step, which InputRecord_Encode makes from the game side and
 * InputRecord_Decode writes back to it. The tests use the same pair to compare whole steps at
 * once. Restart switches between recording and playback by starting the input module again with
 * other options, and messages to the player are read from a console that the fixture puts in place
 * of the program's own.
 */
#include "IO/InputTestSupport.h"

#include "Platform/Console.h"
#include "Function/Function_Input.h"
#include "IO/IO_Record.h"
#include "Runner/Runner_Options.h"
#include "Runner/Runner_State.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace RecordTests {

using Frame = std::vector<uint8_t>;

class RecordTest : public InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        // mkdtemp writes the folder's final name over the X's, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/lw-record-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
        m_path = m_folder + "/input.rec";
        m_saved = g_runnerConsole;
        g_runnerConsole = &m_log;
    }
    void TearDown() override
    {
        // The global must stop pointing at m_log before the fixture is destroyed.
        g_runnerConsole = m_saved;
        g_RunnerOptions = RunnerOptions{};
        InputTest::TearDown();
        // The folder goes last, after the base class has ended the input module that was using
        // files in it.
        std::filesystem::remove_all(m_folder);
    }
    // A new run of the input module with "-record" or "-playback" of the path.
    void Restart(bool playback, const std::string& path)
    {
        // The old run ends under its own options; the new ones are set before Input_Init so that
        // the next run starts with them.
        Input_End();
        g_RunnerOptions.recordInput = !playback;
        g_RunnerOptions.playbackInput = playback;
        g_RunnerOptions.inputFile = path;
        Input_Init();
    }
    static Frame Encoded()
    {
        Frame frame(INPUT_RECORD_FRAME_SIZE);
        InputRecord_Encode(frame.data());
        return frame;
    }
    std::string Log() const { return m_log.Text(); }

    std::string m_folder, m_path;
    TErrStreamConsole m_log;
    tagIConsole* m_saved = nullptr;
};

// What the player does before each recorded step.
const std::vector<std::function<void()>> kPlayerSteps = {
    [] { InputTest::Key(SDL_SCANCODE_A, true); },
    [] {
        InputTest::Key(SDL_SCANCODE_A, true, true);
        InputTest::Text("hi\xD0\x96");
        InputTest::Move(100, 50);
    },
    [] {
        InputTest::Key(SDL_SCANCODE_LSHIFT, true);
        InputTest::Button(SDL_BUTTON_LEFT, true, 101, 51);
    },
    [] { InputTest::Wheel(1); },
    [] {
        InputTest::Button(SDL_BUTTON_LEFT, false, 102, 52);
        InputTest::Button(SDL_BUTTON_RIGHT, true, 102, 52);
        // The right button goes down and up within one step, so the frame holds its release
        // without a press.
        InputTest::Button(SDL_BUTTON_RIGHT, false, 102, 52);
        InputTest::Key(SDL_SCANCODE_BACKSPACE, true);
    },
    [] {},
    [] {
        InputTest::Key(SDL_SCANCODE_A, false);
        InputTest::Key(SDL_SCANCODE_LSHIFT, false);
        InputTest::Key(SDL_SCANCODE_BACKSPACE, false);
        // This lies outside the 320 by 240 window; a negative position has to survive the
        // recording too.
        InputTest::Move(-20, 700);
    },
};

TEST_F(RecordTest, PlaybackReproducesEveryRecordedStep)
{
    Restart(false, m_path);
    ASSERT_TRUE(Input_IsRecording());
    std::vector<Frame> recorded;
    std::vector<std::string> strings;
    std::vector<int32_t> lengths;
    for (const auto& player : kPlayerSteps) {
        player();
        Step();
        recorded.push_back(Encoded());
        strings.push_back(Input_GetKeyboardString());
        lengths.push_back(g_keyboardStringLength);
    }
    // The recording is still running here, so each step must already have reached the file: 7
    // frames of 3034 bytes make 21238.
    EXPECT_EQ(std::filesystem::file_size(m_path), kPlayerSteps.size() * INPUT_RECORD_FRAME_SIZE);

    Restart(true, m_path);
    ASSERT_TRUE(Input_IsPlayingBack());
    for (size_t i = 0; i < recorded.size(); ++i) {
        // What is typed during playback has no effect.
        Key(SDL_SCANCODE_Z, i % 2 == 0);
        Text("zz");
        Move(3, 4);
        Step();
        EXPECT_EQ(Encoded(), recorded[i]) << "step " << i;
        EXPECT_EQ(Input_GetKeyboardString(), strings[i]) << "step " << i;
        EXPECT_EQ(g_keyboardStringLength, lengths[i]) << "step " << i;
    }
    // The recorded steps show the player's input as the game saw it.
    InputRecord_Decode(recorded[2].data());
    EXPECT_EQ(Input_KeyDown('A'), 1);
    EXPECT_EQ(Input_KeyPressed(VK_LSHIFT), 1);
    EXPECT_EQ(Input_MouseButtonPressed(1, 0), 1);
    // The click was sent at x = 101, but only motion events move the position, so it is still 100.
    EXPECT_EQ(Input_GetWindowMouseX(), 100);
    InputRecord_Decode(recorded[4].data());
    EXPECT_EQ(Input_MouseButtonReleased(2, 0), 1);
    EXPECT_EQ(Input_MouseButtonPressed(2, 0), 0);

    // Past the end the game side keeps its last state without new presses.
    InputRecord_Decode(recorded.back().data());
    Step();
    EXPECT_EQ(Input_KeyReleased('A'), 0);
    EXPECT_EQ(Input_GetWindowMouseX(), -20);
    EXPECT_NE(Log().find("ended after 7 steps"), std::string::npos) << Log();
}

TEST_F(RecordTest, StepRecordLayout)
{
    GameInputState& g = g_gameInput;
    g = GameInputState{}; // only the fields set below are written
    g.keyboard.lastChar = 0x0416;
    g.keyboard.string[0] = 'h';
    g.keyboard.string[1024] = 0x1234; // the terminating unit is stored as 0 on reading
    g.keyboard.lastKey = 0x41;
    g.keyboard.currentKey = -2;
    g.keyboard.down[0x41] = 1;
    g.keyboard.released[0x42] = 1;
    g.keyboard.pressed[0x43] = 1;
    g.mouse[0].lastButton = 3;
    g.mouse[9].currentButton = 2;
    g.mouse[1].down[2] = 1;
    g.mouse[2].released[0] = 1;
    g.mouse[3].pressed[1] = 1;
    g.mouse[4].wheelUp = 1;
    g.mouse[5].wheelDown = 1;
    g.cursorX = 0x01020304;
    g.cursorY = -1;
    g.windowXCopy = 640;
    g.windowYCopy = 480;
    const Frame f = Encoded();
    // Puts four bytes together with the lowest first. The top byte is made unsigned before the
    // shift, as a value of 128 or more shifted by 24 would not fit an int.
    auto u32 = [&](size_t at) { return uint32_t(f[at] | f[at + 1] << 8 | f[at + 2] << 16 | uint32_t(f[at + 3]) << 24); };
    EXPECT_EQ(f[0] | f[1] << 8, 0x0416);
    EXPECT_EQ(f[2], 'h');
    // Unit 1024 of the string lies at 2 + 2 * 1024 = 2050, and the string is followed by lastKey
    // at 2052.
    EXPECT_EQ(f[2050] | f[2051] << 8, 0x1234);
    EXPECT_EQ(u32(2052), 0x41u);
    EXPECT_EQ(u32(2056), 0xFFFFFFFEu);
    EXPECT_EQ(f[2060 + 0x41], 1);
    EXPECT_EQ(f[2316 + 0x42], 1);
    EXPECT_EQ(f[2572 + 0x43], 1);
    EXPECT_EQ(u32(2828), 3u);
    // Four bytes for each device: device 9 is at 9 * 4 = 36.
    EXPECT_EQ(u32(2868 + 36), 2u);
    // Button flags take three bytes per device, so button index 2 of device 1 is at 1 * 3 + 2 = 5.
    EXPECT_EQ(f[2908 + 3 + 2], 1);
    EXPECT_EQ(f[2938 + 6 + 0], 1);
    EXPECT_EQ(f[2968 + 9 + 1], 1);
    EXPECT_EQ(f[2998 + 4], 1);
    EXPECT_EQ(f[3008 + 5], 1);
    EXPECT_EQ(u32(3018), 0x01020304u);
    EXPECT_EQ(u32(3022), 0xFFFFFFFFu);
    EXPECT_EQ(u32(3026), 640u);
    EXPECT_EQ(u32(3030), 480u);
    int ones = 0;
    for (uint8_t b : f) ones += b != 0;
    // The nonzero bytes of the values set above: for example 4 for each negative number, 2 for 640
    // (0x0280) and 1 for each flag.
    EXPECT_EQ(ones, 32); // nothing else is written

    g_gameInput = GameInputState{};
    InputRecord_Decode(f.data());
    EXPECT_EQ(Encoded()[2050], 0); // the string always ends
    EXPECT_EQ(Input_GetMouseButton(9), 2);
    EXPECT_EQ(Input_GetWindowMouseX(), 640); // both copies of the position
    EXPECT_EQ(Input_GetWindowMouseY(), 480);
}

TEST_F(RecordTest, DamagedRecordingEndsPlaybackWithAMessage)
{
    Frame first(INPUT_RECORD_FRAME_SIZE, 0);
    first[2060 + 'A'] = 7; // flags other than 0 and 1 read as 1
    for (int unit = 0; unit < 1025; ++unit)
        first[2 + 2 * unit] = 'q'; // no terminating unit
    // The stream is a temporary, so the file is closed, and its content written out, at the end of
    // this statement. It holds one full frame and 3 bytes of a second.
    std::ofstream(m_path, std::ios::binary).write(reinterpret_cast<const char*>(first.data()), first.size()).write("xyz", 3);

    Restart(true, m_path);
    Step();
    EXPECT_EQ(Input_KeyDown('A'), 1);
    // All 1025 units were 'q', and reading replaced the last one with 0.
    EXPECT_EQ(g_keyboardStringLength, 1024);
    EXPECT_EQ(std::string(Input_GetKeyboardString()), std::string(1024, 'q'));
    Step();
    EXPECT_NE(Log().find("is damaged: step 2 holds 3 of 3034 bytes"), std::string::npos) << Log();
    Step();
    // The incomplete step changed nothing: A stays down as the last full step left it.
    EXPECT_EQ(Input_KeyDown('A'), 1);
}

TEST_F(RecordTest, WaitingForAKeyDoesNotWaitDuringPlayback)
{
    Restart(true, m_folder + "/missing.rec");
    RunState = 1;
    g_gameInput.keyboard.lastKey = 'Q';
    // No key is ever sent here, so a version that waited would hang the test. The 'Q' set above is
    // cleared as well.
    Input_WaitForKey(); // returns without a key
    Input_WaitForMouseButton();
    EXPECT_EQ(Input_GetLastKey(), 0);
    // RunState is a global and is put back for the tests that follow.
    RunState = 0;
}

TEST_F(RecordTest, FilesThatCannotBeOpenedAreReportedAndChangeNothingElse)
{
    Restart(true, m_folder + "/missing.rec");
    EXPECT_TRUE(Input_IsPlayingBack());
    EXPECT_NE(Log().find("Input playback: cannot open"), std::string::npos) << Log();
    Key(SDL_SCANCODE_A, true);
    Step();
    // Live input stays shut out even though there is no file to play.
    EXPECT_EQ(Input_KeyDown('A'), 0); // playback mode: no snapshot
    Key(SDL_SCANCODE_A, false);

    Restart(false, m_folder + "/no/such/folder/out.rec");
    EXPECT_NE(Log().find("Input recording: cannot open"), std::string::npos) << Log();
    Key(SDL_SCANCODE_A, true);
    Step();
    EXPECT_EQ(Input_KeyDown('A'), 1); // live input still works
    Key(SDL_SCANCODE_A, false);
    Host_PumpMessages();
}

} // namespace RecordTests
