// Input playback files ("-playback") over their seed corpus and mutations of
// it (see Fixtures/ReaderFuzz.h): each file is played back step by step
// into the game side. The libFuzzer target Playback runs the same entry. No
// file may crash, hang or leak.
#include "Files_FuzzRead.h"
#include "Fixtures/ReaderFuzz.h"
#include "IO/InputTestSupport.h"

namespace ReaderFuzzTests {

using ReaderFuzz::Bytes;

class IOReaderFuzz : public InputTest {
protected:
    // Steps recorded while keys, text, the mouse and a button change: one
    // step alone and all three.
    static std::vector<Bytes> Recorded()
    {
        Bytes steps;
        const auto record = [&steps] {
            Step();
            Bytes frame(INPUT_RECORD_FRAME_SIZE);
            InputRecord_Encode(frame.data());
            steps.insert(steps.end(), frame.begin(), frame.end());
        };
        record();
        Key(SDL_SCANCODE_A, true);
        Text("hi\xD0\x96");
        Move(100, 50);
        record();
        Key(SDL_SCANCODE_A, false);
        Button(SDL_BUTTON_LEFT, true, 101, 51);
        record();
        return {Bytes(steps.begin(), steps.begin() + INPUT_RECORD_FRAME_SIZE), steps};
    }
};

TEST_F(IOReaderFuzz, PlaybackSurvivesItsCorpusAndMutations)
{
    ReaderFuzz::Run("Playback", FuzzFiles::Playback, Recorded, 400);
}

} // namespace ReaderFuzzTests
