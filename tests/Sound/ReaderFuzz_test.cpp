// The sound readers over their seed corpora and mutations of them (see
// Fixtures/ReaderFuzz.h), on OpenAL's null driver: Ogg Vorbis images (length,
// whole decode, streaming), WAV and AU samples, MP3 music files. The
// libFuzzer targets Ogg, Wav and Mp3 run the same entries. None may crash,
// hang or leak. Audio-group files ("audiogroup1.dat" of a game whose group 1
// holds a sound of each storage kind) the same way, through audio_group_load;
// the libFuzzer target AudioGroup runs that entry.
#include "Audio/AudioFiles.h"
#include "AudioGroup_FuzzRead.h"
#include "Fixtures/ReaderFuzz.h"
#include "Sound_FuzzRead.h"

#include <cstdlib>

namespace ReaderFuzzTests {

using ReaderFuzz::Bytes;

std::vector<int16_t> Tone(double seconds, int32_t rate, int32_t channels)
{
    return AudioFiles::Tone(440, seconds, rate, channels, 0.5);
}

std::vector<Bytes> OggSeeds()
{
    const std::string path = testing::TempDir() + "reader_fuzz.ogg";
    std::vector<Bytes> seeds;
    for (int32_t channels : {1, 2}) {
        EXPECT_TRUE(AudioFiles::WriteOgg(path, Tone(0.05, 8000, channels), channels, 8000, 0.0f));
        seeds.push_back(AudioFiles::ReadFile(path));
    }
    return seeds;
}

// A ".snd" image: big-endian header and 16-bit samples.
Bytes AuImage(const std::vector<int16_t>& samples, uint32_t rate)
{
    Bytes image = {'.', 's', 'n', 'd'};
    const auto put = [&image](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) image.push_back(uint8_t(v >> shift));
    };
    put(24);
    put(uint32_t(samples.size() * 2));
    put(3);
    put(rate);
    put(1);
    for (int16_t s : samples) {
        image.push_back(uint8_t(uint16_t(s) >> 8));
        image.push_back(uint8_t(s));
    }
    return image;
}

std::vector<Bytes> WavSeeds()
{
    return {AudioFiles::WaveImage(Tone(0.01, 8000, 1), 1, 8000), AudioFiles::WaveImage(Tone(0.01, 11025, 2), 2, 11025),
            AuImage(Tone(0.01, 8000, 1), 8000)};
}

// Encoded with lame, as the music tests' files are.
std::vector<Bytes> Mp3Seeds()
{
    const std::string wav = testing::TempDir() + "reader_fuzz.wav", mp3 = testing::TempDir() + "reader_fuzz.mp3";
    std::vector<Bytes> seeds;
    for (int32_t channels : {1, 2}) {
        AudioFiles::WriteFile(wav, AudioFiles::WaveImage(Tone(0.1, 22050, channels), channels, 22050));
        EXPECT_EQ(std::system(("lame --quiet -b 32 '" + wav + "' '" + mp3 + "'").c_str()), 0);
        seeds.push_back(AudioFiles::ReadFile(mp3));
    }
    return seeds;
}

// Group files as the writer makes them: a WAV and two Ogg images (one
// shared), entries missing, and an empty audio table.
std::vector<Bytes> AudioGroupSeeds()
{
    const Bytes ogg = OggSeeds()[0];
    const Bytes wav = AudioFiles::WaveImage(Tone(0.01, 8000, 1), 1, 8000);
    return {DataFile::AudioGroupFile({{wav}, {ogg}, {ogg}}), DataFile::AudioGroupFile({{wav}, {{}, true}}),
            DataFile::AudioGroupFile({})};
}

class SoundReaderFuzz : public testing::TestWithParam<ReaderFuzz::Case> {};

TEST_P(SoundReaderFuzz, SurvivesItsCorpusAndMutations)
{
    ReaderFuzz::Run(GetParam().name, GetParam().read, GetParam().make, GetParam().rounds);
}

INSTANTIATE_TEST_SUITE_P(Readers, SoundReaderFuzz,
                         testing::Values(ReaderFuzz::Case{"Ogg", FuzzSound::Ogg, OggSeeds, 5000},
                                         ReaderFuzz::Case{"Wav", FuzzSound::Wav, WavSeeds, 10000},
                                         ReaderFuzz::Case{"Mp3", FuzzSound::Mp3, Mp3Seeds, 800},
                                         ReaderFuzz::Case{"AudioGroup", FuzzAudioGroup::Load, AudioGroupSeeds, 400}),
                         ReaderFuzz::CaseName);

} // namespace ReaderFuzzTests
