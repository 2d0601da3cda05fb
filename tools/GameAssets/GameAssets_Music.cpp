#include "GameAssets/GameAssets_Sounds.h"

#include "Game_Resources.h"

#include <cmath>

namespace GameAssets {

namespace {

constexpr int32_t RATE = 22050;
constexpr float MUSIC_QUALITY = 0.2f;

double MidiToHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// The instruments: each renders one note of a frequency and a length.
Pcm Bass(double hz, double seconds)
{
    Pcm note = Tone(Wave::Triangle, hz, hz, seconds, 0.005, seconds * 0.8);
    note.Mix(Tone(Wave::Square, hz, hz, seconds, 0.005, seconds * 0.3), 0, 0.25);
    LowPass(note, 900);
    return note;
}

Pcm Lead(double hz, double seconds)
{
    Pcm note;
    note.rate = RATE;
    note.samples.resize(size_t(seconds * RATE));
    double phase = 0;
    for (size_t i = 0; i < note.samples.size(); ++i) {
        const double t = double(i) / RATE;
        phase += hz * (1 + 0.006 * Sine(t * 5.5) * std::min(1.0, t * 4)) / RATE;
        const double envelope = std::min(1.0, t / 0.01) * std::exp(-t / (seconds * 1.5)) * std::min(1.0, (seconds - t) / 0.02);
        note.samples[i] = float(Square(phase, 0.25) * envelope);
    }
    LowPass(note, 3500);
    return note;
}

Pcm Pluck(double hz, double seconds) { return Tone(Wave::Square, hz, hz, seconds, 0.002, 0.09); }

Pcm Kick(double, double) { return Tone(Wave::Sine, 140, 42, 0.18, 0.001, 0.08); }

Pcm Snare(double, double)
{
    Pcm snare = Tone(Wave::Noise, 1, 1, 0.14, 0.001, 0.05, RATE, 7);
    HighPass(snare, 1200);
    snare.Mix(Tone(Wave::Sine, 210, 180, 0.1, 0.001, 0.04), 0, 0.5);
    return snare;
}

Pcm Hat(double, double)
{
    Pcm hat = Tone(Wave::Noise, 1, 1, 0.04, 0.001, 0.012, RATE, 11);
    HighPass(hat, 6000);
    return hat;
}

using Instrument = Pcm (*)(double hz, double seconds);

// A piece laid out in beats. A looping piece is exactly its bars long, and
// notes that ring past the end continue from its start, so it loops
// without a seam.
class Piece {
public:
    Piece(double bpm, int bars, bool loops) : m_beat(60.0 / bpm), m_loops(loops)
    {
        m_pcm.rate = RATE;
        m_pcm.samples.assign(size_t(bars * 4 * m_beat * RATE), 0.0f);
    }

    void Note(Instrument instrument, double beat, double beats, int midi, double gain)
    {
        const Pcm note = instrument(MidiToHz(midi), beats * m_beat);
        const size_t start = size_t(beat * m_beat * RATE);
        for (size_t i = 0; i < note.samples.size(); ++i) {
            size_t at = start + i;
            if (at >= m_pcm.samples.size()) {
                if (!m_loops) m_pcm.samples.resize(at + 1, 0.0f);
                else at %= m_pcm.samples.size();
            }
            m_pcm.samples[at] += float(note.samples[i] * gain);
        }
    }

    Pcm Finish(double peak)
    {
        m_pcm.Normalise(peak);
        return m_pcm;
    }

private:
    double m_beat;
    bool m_loops;
    Pcm m_pcm;
};

// Chords of the progression, as triads above a root (A minor: Am F C G).
struct Chord {
    int root;
    bool minor;
};
constexpr Chord kProgression[] = {{57, true}, {53, false}, {48, false}, {55, false}};

int ChordTone(const Chord& c, int step) // step 0, 1, 2 up the triad, wrapping by octaves
{
    static const int major[] = {0, 4, 7}, minor[] = {0, 3, 7};
    const int octave = step / 3, degree = step % 3;
    return c.root + 12 * octave + (c.minor ? minor : major)[degree];
}

void Drums(Piece& p, int bar, bool halfTime)
{
    const double b = bar * 4.0;
    p.Note(Kick, b, 1, 0, 0.9);
    p.Note(Kick, b + (halfTime ? 2.5 : 2), 1, 0, 0.8);
    p.Note(Snare, b + 1, 1, 0, 0.5);
    p.Note(Snare, b + 3, 1, 0, 0.5);
    for (int eighth = 0; eighth < 8; ++eighth) p.Note(Hat, b + eighth * 0.5, 0.5, 0, eighth % 2 ? 0.15 : 0.25);
}

// The title theme: arpeggios over the progression, then drums and a tune;
// it ends on a held chord.
Pcm TitleTheme()
{
    const int tune[] = {69, 72, 76, 74, 72, 71, 72, 74, 76, 79, 77, 76, 74, 72, 71, 69};
    Piece p(110, 17, false);
    for (int bar = 0; bar < 16; ++bar) {
        const Chord& c = kProgression[bar % 4];
        p.Note(Bass, bar * 4.0, 2, c.root - 12, 0.7);
        p.Note(Bass, bar * 4.0 + 2, 2, c.root - 12, 0.6);
        for (int i = 0; i < 8; ++i) p.Note(Pluck, bar * 4.0 + i * 0.5, 0.5, ChordTone(c, (i % 4) + 3), 0.18);
        if (bar >= 4) Drums(p, bar, false);
        if (bar >= 8) {
            p.Note(Lead, bar * 4.0, 2, tune[(bar - 8) * 2], 0.3);
            p.Note(Lead, bar * 4.0 + 2, 2, tune[(bar - 8) * 2 + 1], 0.3);
        }
    }
    for (int step = 0; step < 4; ++step) p.Note(Lead, 64, 4, ChordTone(kProgression[0], step + 3), 0.25);
    p.Note(Bass, 64, 4, 45 - 12, 0.8);
    return p.Finish(0.8);
}

// The game music: a driving loop in eighths with a short motif.
Pcm DigLoop()
{
    const int motif[] = {76, 74, 72, 74, 76, 79, 76, 74};
    Piece p(128, 16, true);
    for (int bar = 0; bar < 16; ++bar) {
        const Chord& c = kProgression[bar % 4];
        for (int eighth = 0; eighth < 8; ++eighth)
            p.Note(Bass, bar * 4.0 + eighth * 0.5, 0.5, c.root - 12 + (eighth % 4 == 3 ? 12 : 0), 0.6);
        Drums(p, bar, true);
        if (bar % 8 >= 4)
            for (int i = 0; i < 8; ++i) p.Note(Lead, bar * 4.0 + i * 0.5, 0.5, motif[i] + (c.root - 57) % 12, 0.2);
    }
    return p.Finish(0.75);
}

// Code entry: a low pulse and a clock tick with sparse high blips.
Pcm CodeLoop()
{
    Piece p(100, 4, true);
    for (int beat = 0; beat < 16; ++beat) {
        p.Note(Bass, beat, 1, beat % 8 < 4 ? 33 : 34, 0.7);
        p.Note(Hat, beat + 0.5, 0.5, 0, 0.3);
        if (beat % 3 == 0) p.Note(Pluck, beat + 0.25, 0.25, 81 + (beat % 5), 0.12);
    }
    return p.Finish(0.6);
}

// The countdown: fast, rising arpeggios over a kick on every beat.
Pcm CountdownLoop()
{
    Piece p(160, 8, true);
    for (int bar = 0; bar < 8; ++bar) {
        const int root = 50 + (bar % 4) * 2;
        for (int beat = 0; beat < 4; ++beat) p.Note(Kick, bar * 4.0 + beat, 1, 0, 0.8);
        p.Note(Snare, bar * 4.0 + 1, 1, 0, 0.4);
        p.Note(Snare, bar * 4.0 + 3, 1, 0, 0.4);
        for (int i = 0; i < 16; ++i)
            p.Note(Pluck, bar * 4.0 + i * 0.25, 0.25, root + 12 + (i % 4) * 3 + (i / 4 % 2) * 12, 0.15);
        p.Note(Bass, bar * 4.0, 4, root - 12, 0.6);
    }
    return p.Finish(0.75);
}

SoundArt Music(int32_t index, const std::string& name, const Pcm& pcm)
{
    return {index, name, SoundArt::Storage::OggStreamed, EncodeOgg(pcm, MUSIC_QUALITY, index + 1), pcm};
}

} // namespace

std::vector<SoundArt> MakeMusic()
{
    using namespace Game::sound;
    return {Music(snd_1_edit, "snd_1_edit", TitleTheme()), Music(snd_1, "snd_1", DigLoop()),
            Music(snd_2, "snd_2", CodeLoop()), Music(snd_3, "snd_3", CountdownLoop())};
}

} // namespace GameAssets
