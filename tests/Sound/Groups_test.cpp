// Audio groups: group 0 always loaded, other groups loaded from their files
// on the loader thread with progress and one event 72, refusals, damaged and
// missing files, and unloading that waits for the group's voices.
#include "Sound/Audio_Group.h"
#include "Sound/SoundTestSupport.h"

#include "Fixtures/DsMapText.h"
#include "Graphics_API/ConsoleLog.h"
#include "IO/IO_Async.h"
#include "Support/Support_DsPool.h"

namespace GroupsTests {

// What the events of one pump carried.
struct Raised {
    int32_t event;
    std::string type;
    double groupId;
};
// Kept outside the fixture because Raise is a plain function and cannot reach fixture members. It
// gathers events over a whole test, so a group loaded twice leaves two entries.
std::vector<Raised> s_raised;


// The callback that AsyncRequests_Process runs for an event. It copies the values out of the async
// map while the event is being served, so the tests can check them afterwards. The group id is
// read as text and converted.
void Raise(int32_t event)
{
    const CDS_Map* map = DsMap_Get(AsyncRequests_AsyncLoad());
    s_raised.push_back({event, DsMapText(map, "type"), std::atof(DsMapText(map, "group_id").c_str())});
}

// Group 0 holds sound 0; group 1 ("sfx") sounds 1 to 3, whose images lie in
// "audiogroup1.dat"; group 2 has one sound and no file.
class Groups : public SoundFixture {
protected:
    void SetUp() override
    {
        SoundFixture::SetUp();
        s_raised.clear();
        DataFile::Writer w = DataFile::SmallGame();
        std::vector<DataFile::SoundSpec> sounds(5);
        const char* names[] = {"base", "one", "two", "three", "lost"};
        const int32_t groups[] = {0, 1, 1, 1, 2};
        // An entry number counts within the sound's own group file, so it starts again at 0 for
        // each group: sound 1 is entry 0 of group 1, and sound 3 is entry 2.
        const int32_t entries[] = {0, 0, 1, 2, 0};
        for (size_t i = 0; i < sounds.size(); ++i) {
            sounds[i].name = names[i];
            sounds[i].group = groups[i];
            sounds[i].audioIndex = entries[i];
        }
        DataFile::Sond(w, sounds);
        DataFile::Agrp(w, {"audiogroup_default", "sfx", "lost"});
        DataFile::Audo(w, {{SoundTest::ToneWave(0.5)}});
        ASSERT_TRUE(LoadAndPrepare(w));
        // Sound 1 alone lasts 1.0 s, which lets a test tell by the length that it was given the
        // right entry.
        WriteGroupFile(1, DataFile::AudioGroupFile({{SoundTest::ToneWave(1.0)}, {SoundTest::ToneWave(0.2)},
                                                    {SoundTest::ToneWave(0.2)}}));
    }
    void TearDown() override
    {
        AsyncRequests_Clear();
        SoundFixture::TearDown();
    }

    void WriteGroupFile(int group, const std::vector<uint8_t>& bytes)
    {
        ASSERT_TRUE(DataFile::WriteBytes(Beside("audiogroup" + std::to_string(group) + ".dat"), bytes));
    }
    static AudioGroupState State(int32_t group) { return AudioGroup_Get(group)->state; }
    // Ticks until the group is loaded, then serves the request list.
    static void FinishLoad(int32_t group)
    {
        // A failed ASSERT returns from this helper only, not from the calling test, which goes on
        // to its own checks.
        ASSERT_TRUE(TickUntil([group] { return AudioGroup_IsLoaded(group); }));
        AsyncRequests_Process(Raise);
    }
};


TEST_F(Groups, GroupZeroIsTheGameDataAndAlwaysLoaded)
{
    EXPECT_FALSE(AudioGroup_StartLoad(0));
    EXPECT_TRUE(AudioGroup_IsLoaded(0));
    EXPECT_EQ(AudioGroup_Progress(0), 100);
    EXPECT_FALSE(AudioGroup_StartUnload(0));
    EXPECT_STREQ(AudioGroup_Name(1), "sfx");
    EXPECT_STREQ(AudioGroup_Name(9), "<undefined>");
    EXPECT_EQ(AudioGroup_Progress(9), 0);
    EXPECT_EQ(AudioGroup_Get(1)->memberCount, 3);
}

TEST_F(Groups, ALoadPreparesTheSoundsOnTheLoaderAndPostsOneEvent)
{
    StartConsoleLog();
    // Playing from a group that is not loaded answers -1 and logs the sound's name; the capture
    // started above covers this message as well as those of the load.
    EXPECT_EQ(Audio_PlaySound(1, 5, 0), -1);
    EXPECT_TRUE(AudioGroup_StartLoad(1));
    EXPECT_FALSE(AudioGroup_StartLoad(1)) << "already loading";
    FinishLoad(1);
    StopConsoleLog();
    EXPECT_NE(g_consoleLog.find("one: Audio Group 1 is not loaded\n"), std::string::npos) << g_consoleLog;
    EXPECT_NE(g_consoleLog.find("Audio group 1 -> Loading...\nAudio_WAVs()\n"), std::string::npos) << g_consoleLog;
    EXPECT_NE(g_consoleLog.find("Audio group 1 -> Loaded\n"), std::string::npos) << g_consoleLog;
    ASSERT_EQ(s_raised.size(), 1u);
    EXPECT_EQ(s_raised[0].event, 72);
    EXPECT_EQ(s_raised[0].type, "audiogroup_load");
    EXPECT_EQ(s_raised[0].groupId, 1);
    EXPECT_EQ(AudioGroup_Progress(1), 100);
    EXPECT_FALSE(AudioGroup_StartLoad(1)) << "already loaded";
    // Further ticks and a second pass over the requests would bring out an event posted twice.
    Ticks(3);
    AsyncRequests_Process(Raise);
    EXPECT_EQ(s_raised.size(), 1u) << "one event per load";

    const int32_t instance = Audio_PlaySound(1, 5, 0);
    EXPECT_GT(instance, AUDIO_INSTANCE_BASE);
    EXPECT_TRUE(Audio_IsPlaying(instance));
    EXPECT_NEAR(Audio_GetSoundLength(1), 1.0f, 0.001f);
}

TEST_F(Groups, ProgressCountsPreparedMembers)
{
    // The state is set by hand so that no loader thread counts members at the same time. With
    // three members the steps are 100 / 3 = 33, 200 / 3 = 66 and 300 / 3 = 100, all rounded down.
    AudioGroup* g = AudioGroup_Get(1);
    g->state = AudioGroupState::Loading;
    for (int32_t expected : {33, 66, 100}) {
        AudioGroup_AdvanceProgress(1);
        EXPECT_EQ(AudioGroup_Progress(1), expected);
    }
    // Nothing was really loaded, so the group is put back to the state that matches.
    g->state = AudioGroupState::Unloaded;
}

TEST_F(Groups, MissingAndDamagedFilesAreRefusedAndLeaveTheGroupUnloaded)
{
    // In the group file the chunk's tag takes bytes 8 to 11 and its length bytes 12 to 15, lowest
    // byte first. Each variant damages just one of these fields in an otherwise well-formed file.
    std::vector<uint8_t> noLength = DataFile::AudioGroupFile({{SoundTest::ToneWave(0.1)}});
    std::fill(noLength.begin() + 12, noLength.begin() + 16, 0);
    std::vector<uint8_t> wrongTag = DataFile::AudioGroupFile({{SoundTest::ToneWave(0.1)}});
    std::copy_n("SOND", 4, wrongTag.begin() + 8);
    std::vector<uint8_t> tooLong = DataFile::AudioGroupFile({{SoundTest::ToneWave(0.1)}});
    // Byte 15 is the highest byte of the length, so 0x7F makes it at least 0x7F000000, about 2.1
    // billion bytes, while it stays positive as a signed number.
    tooLong[15] = 0x7F; // a chunk longer than the file
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        const char* message;
    };
    const Case cases[] = {
        {"length 0", noLength, "Format error loading audiogroup1.dat\n"},
        {"another tag", wrongTag, "Format error loading audiogroup1.dat\n"},
        {"too long", tooLong, "Format error loading audiogroup1.dat\n"},
        {"shorter than its header", {'F', 'O', 'R', 'M'}, "Format error loading audiogroup1.dat\n"},
    };
    // Every case uses group 1 again and overwrites its file, so each refusal must leave the group
    // ready for another start. The refusal comes from the start call itself, with no tick needed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteGroupFile(1, c.file);
        StartConsoleLog();
        EXPECT_FALSE(AudioGroup_StartLoad(1));
        StopConsoleLog();
        EXPECT_EQ(g_consoleLog, c.message);
        EXPECT_EQ(State(1), AudioGroupState::Unloaded);
    }
    StartConsoleLog();
    EXPECT_FALSE(AudioGroup_StartLoad(2));
    StopConsoleLog();
    EXPECT_EQ(g_consoleLog, "Failed to load audiogroup2.dat\n");
    Ticks(2);
    // A refused load posts no event, so a game that waits for one has to look at the result of the
    // start call.
    AsyncRequests_Process(Raise);
    EXPECT_TRUE(s_raised.empty());
}

TEST_F(Groups, AnUnloadWaitsForTheGroupsVoicesAndAGroupLoadsAgain)
{
    ASSERT_TRUE(AudioGroup_StartLoad(1));
    FinishLoad(1);
    // Played as a loop, so the voice would not end by itself: the unload has to stop it.
    const int32_t instance = Audio_PlaySound(1, 5, 1);
    ASSERT_TRUE(AudioGroup_StartUnload(1));
    EXPECT_EQ(State(1), AudioGroupState::Unloading);
    EXPECT_FALSE(Audio_IsPlaying(instance)) << "asked to stop at once";
    EXPECT_EQ(Audio_PlaySound(2, 5, 0), -1) << "refused while unloading";
    // The group stays in Unloading until its voices have let go, which takes ticks; only then may
    // the file's memory and the buffers be released.
    ASSERT_TRUE(TickUntil([] { return State(1) == AudioGroupState::Unloaded; }));
    EXPECT_EQ(Audio_GetSound(1)->data, nullptr) << "nothing points into the freed file";
    EXPECT_LE(Audio_GetSound(1)->alBuffer, 0);

    ASSERT_TRUE(AudioGroup_StartLoad(1));
    FinishLoad(1);
    // One event from each of the two loads; the unload between them adds none.
    EXPECT_EQ(s_raised.size(), 2u);
    EXPECT_GT(Audio_PlaySound(1, 5, 0), AUDIO_INSTANCE_BASE);
}

} // namespace GroupsTests
