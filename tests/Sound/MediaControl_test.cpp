// Music through the media-control commands (MP3 files decoded with
// libmpg123, made for the test by the lame encoder) and CD audio, which
// answers as a missing drive does on this machine.
#include "Sound/SoundTestSupport.h"

#include "Graphics_API/ConsoleLog.h"
#include "Host_MediaControl.h"
#include "Sound/Sound_CD.h"
#include "Sound/Sound_Hardware.h"
#include "Sound/Sound_MP3.h"

#include <cstdlib>

namespace SoundTest {

// An MP3 of a 440 Hz tone, encoded once per folder.
inline std::string ToneMp3(const std::string& folder, double seconds)
{
    const std::string wav = folder + "/tone.wav", mp3 = folder + "/tone.mp3";
    // The encode is skipped when the MP3 already exists. The exit status of lame is not read here:
    // a failed encode leaves no file, and SetUp checks for that.
    if (!std::filesystem::exists(mp3)) {
        DataFile::WriteBytes(wav, AudioFiles::WaveImage(AudioFiles::Tone(440, seconds, 44100, 1, 0.5), 1, 44100));
        // The single quotes keep a folder path with spaces as one argument for the shell.
        std::system(("lame --quiet '" + wav + "' '" + mp3 + "'").c_str());
    }
    return mp3;
}

} // namespace SoundTest

namespace MediaControlTests {

class MediaControl : public SoundFixture {
protected:
    void SetUp() override
    {
        SoundFixture::SetUp();
        ASSERT_TRUE(LoadAndPrepare(DataFile::SmallGame()));
        m_mp3 = SoundTest::ToneMp3(m_folder.string(), 2.0);
        // A fatal failure in SetUp makes the test framework skip the test body, so a machine
        // without the encoder gives this one message and not a run of failed commands.
        ASSERT_TRUE(std::filesystem::exists(m_mp3)) << "lame did not encode the test's MP3";
    }
    std::string m_mp3;
};


TEST_F(MediaControl, CdAudioAnswersAsAMissingDrive)
{
    EXPECT_FALSE(CD_Present());
    EXPECT_EQ(CD_Number(), 0);
    EXPECT_FALSE(CD_Playing());
    EXPECT_FALSE(CD_Paused());
    EXPECT_EQ(CD_Track(), 0);
    EXPECT_EQ(CD_Length(), 0);
    EXPECT_EQ(CD_TrackLength(1), 0);
    EXPECT_EQ(CD_Position(), 0);
    EXPECT_EQ(CD_TrackPosition(), 0);
    // The log is captured only around commands that would have something to complain about, so an
    // empty text below means that none of them printed anything.
    StartConsoleLog();
    CD_Init();
    CD_Play(1, 3);
    CD_SetTrackPosition(75000);
    CD_OpenDoor();
    StopConsoleLog();
    EXPECT_EQ(g_consoleLog, "") << "CD errors are not reported";
    EXPECT_EQ(MCI_Command("status cdaudio media present"), "");
}

TEST_F(MediaControl, CommandsOpenPlayAndAnswerForAFile)
{
    struct Step {
        std::string command;
        uint32_t result;
        const char* reply;
    };
    // The steps share one state and must keep their order: the alias opened by the first row is
    // the one played, paused and closed further down. The second row fails because aliases are
    // compared without regard to case, and "status SONG mode" finds the same file for that reason.
    // After "close song" the alias is unknown again. The last three rows fail to open, each in a
    // different way.
    const Step steps[] = {
        {"open \"" + m_mp3 + "\" type mpegvideo alias Song", MCI_OK, ""},
        {"open \"" + m_mp3 + "\" type mpegvideo alias song", MCI_ERROR_ALIAS_IN_USE, ""},
        {"status song mode", MCI_OK, "stopped"},
        {"play song repeat", MCI_OK, ""},
        {"status SONG mode", MCI_OK, "playing"},
        {"pause song", MCI_OK, ""},
        {"status song mode", MCI_OK, "paused"},
        {"setaudio song volume to 500", MCI_OK, ""},
        {"setaudio song volume to loud", MCI_ERROR_BAD_ARGUMENT, ""},
        {"seek song to start", MCI_OK, ""},
        {"status song mode", MCI_OK, "stopped"},
        {"delete song", MCI_ERROR_UNKNOWN_COMMAND, ""},
        {"close song", MCI_OK, ""},
        {"status song mode", MCI_ERROR_UNKNOWN_ALIAS, ""},
        {"open \"" + m_folder.string() + "/missing.mp3\" type mpegvideo alias gone", MCI_ERROR_CANNOT_OPEN_FILE, ""},
        {"open \"unclosed type mpegvideo alias x", MCI_ERROR_UNKNOWN_COMMAND, ""},
        {"open \"" + m_mp3 + "\" type mpegvideo alias x shell rm", MCI_ERROR_BAD_ARGUMENT, ""},
    };
    for (const Step& s : steps) {
        // The buffer starts as "x", so a step that expects an empty reply passes only if the call
        // wrote an empty string into it, including when the command failed.
        char reply[256] = "x";
        EXPECT_EQ(Host_MciSendString(s.command.c_str(), reply, sizeof reply), s.result) << s.command;
        EXPECT_STREQ(reply, s.reply) << s.command;
    }
    // What MCI_command gives a script: the reply text.
    EXPECT_EQ(MCI_Command(("open \"" + m_mp3 + "\" type mpegvideo alias tune").c_str()), "");
    EXPECT_EQ(MCI_Command("play tune"), "");
    EXPECT_EQ(MCI_Command("status tune mode"), "playing");
    EXPECT_EQ(MCI_Command("close tune"), "");
}

TEST_F(MediaControl, MusicPlaysUnderNumberedAliasesAndStops)
{
    std::filesystem::copy_file(m_mp3, Beside("theme.mp3"));
    StartConsoleLog();
    // A file that failed to open earlier in this program leaves its alias
    // number in use, so the first play counts on from it.
    const int before = MP3_AliasNumber();
    // Each play takes the next alias number and a stop sets the number back to 0. From a start of
    // n the values seen here are n + 1, then 0 after the stop, then 1 for the second play.
    MP3_Play("theme.mp3", true); // in the game's folder
    EXPECT_EQ(MP3_AliasNumber(), before + 1);
    EXPECT_TRUE(MP3_IsPlaying());
    MP3_SetVolume(0.5f);
    MP3_Stop();
    EXPECT_EQ(MP3_AliasNumber(), 0);
    MP3_Play(m_mp3.c_str(), false); // a full path
    EXPECT_EQ(MP3_AliasNumber(), 1);
    EXPECT_TRUE(MP3_IsActive());
    StopConsoleLog();
    // A failed command would have left a line in the log, as the missing file does in the next
    // test, so this covers the open, play, volume and stop commands together.
    EXPECT_EQ(g_consoleLog, "");

    // MIDI music is played from the MP3 of the same name.
    SoundHardware::PlayMIDI("theme.mid", false);
    EXPECT_EQ(SoundHardware::MusicName(), "theme.mp3");
    EXPECT_TRUE(MP3_IsPlaying());
    SoundHardware::StopMusic();
    EXPECT_FALSE(MP3_IsPlaying());
}

TEST_F(MediaControl, AMissingMusicFileIsLoggedAtEveryCommand)
{
    StartConsoleLog();
    MP3_Play("missing.mp3", false);
    StopConsoleLog();
    const std::string path = Beside("missing.mp3");
    // A failed open does not cut the sequence short: the time format, seek, play and volume
    // commands are still sent, and each is answered with its own error because no file is open
    // under the alias. The volume line shows the value asked for and, in brackets, the one sent: 1
    // becomes 1000.
    EXPECT_EQ(g_consoleLog,
              "error opening mp3 file " + path + " - The file cannot be opened or is not an MP3 file.\n" +
                  "error opening set file time format for " + path + " - No file is open under that name.\n" +
                  "error opening set file seek exactly for " + path + " - No file is open under that name.\n" +
                  "error playing file for " + path + " - No file is open under that name.\n" +
                  "error setting mp3 volume to 1(1000) - No file is open under that name.\n");
    EXPECT_FALSE(MP3_IsPlaying());
}

} // namespace MediaControlTests
