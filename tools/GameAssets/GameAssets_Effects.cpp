/*
 * Synthesises the game's effects from tones and noise. A typical builder starts with a Tone,
 * filters it, mixes further tones on top and ends with Normalise, since mixing can push samples
 * past the wanted peak. Filters run before the layers they should not touch are mixed in. The
 * buffers share one rate because Mix expects equal rates, and the noise seeds are fixed so that a
 * build repeats. MakeEffects calls the builders and pairs each result with its index and name.
 */
#include "GameAssets/GameAssets_Sounds.h"

#include "Game_Resources.h"

#include <cmath>

namespace GameAssets {

namespace {

constexpr int32_t RATE = 22050;

// The key sounds: the two tones of each telephone digit.
Pcm KeyTone(int digit)
{
    // Both tables are indexed by the digit itself, 0 to 9, with 0 first: digit 5 sounds 770 and
    // 1336 Hz together.
    static const double rows[] = {941, 697, 697, 697, 770, 770, 770, 852, 852, 852};
    static const double columns[] = {1336, 1209, 1336, 1477, 1209, 1336, 1477, 1209, 1336, 1477};
    Pcm tone = Tone(Wave::Sine, rows[digit], rows[digit], 0.12, 0.004, 0.08, RATE);
    tone.Mix(Tone(Wave::Sine, columns[digit], columns[digit], 0.12, 0.004, 0.08, RATE), 0);
    tone.Normalise(0.6);
    return tone;
}

// A burst of filtered noise with a falling body: the explosions.
Pcm Explosion(double seconds, double cutoff, double body, uint32_t seed)
{
    Pcm blast = Tone(Wave::Noise, 1, 1, seconds, 0.003, seconds / 4, RATE, seed);
    LowPass(blast, cutoff);
    // The body slides down to a third of its pitch, for example from 120 to 40 Hz. It is mixed in
    // after the low-pass, so the cutoff shapes the noise alone.
    blast.Mix(Tone(Wave::Sine, body, body / 3, seconds, 0.002, seconds / 5, RATE), 0, 0.8);
    blast.Normalise(0.9);
    return blast;
}

// Rotor chop: noise pulsed at the blade rate, fading in or out.
Pcm Rotor(double seconds, bool approaching, uint32_t seed)
{
    Pcm rotor = Tone(Wave::Noise, 1, 1, seconds, 0, 0, RATE, seed);
    LowPass(rotor, 900);
    for (size_t i = 0; i < rotor.samples.size(); ++i) {
        const double t = double(i) / RATE;
        // The fourth power narrows the 13 swells a second into short beats: halfway up a swell,
        // 0.5 becomes about 0.06, while the top stays at 1.
        const double chop = std::pow(0.5 + 0.5 * Sine(t * 13.0), 4);
        // Loudness runs from a tenth to full when approaching and the other way round when
        // leaving, so neither end is quite silent.
        const double distance = approaching ? t / seconds : 1 - t / seconds;
        rotor.samples[i] *= float(chop * (0.1 + 0.9 * distance));
    }
    // The engine drone joins after the loop, so it is not chopped with the noise.
    rotor.Mix(Tone(Wave::Saw, 55, approaching ? 60 : 50, seconds, 0.3, 0, RATE), 0, 0.15);
    rotor.Normalise(0.8);
    return rotor;
}

// The thrusters: a steady hiss over a low hum, a whole number of hum cycles
// long so that it loops without a seam.
Pcm Thrusters()
{
    Pcm hiss = Tone(Wave::Noise, 1, 1, 1.0, 0, 0, RATE, 23);
    LowPass(hiss, 1500);
    HighPass(hiss, 200);
    // The hum is added after both filters, which would otherwise weaken its 80 Hz part. In one
    // second it completes 80 and 160 cycles.
    for (size_t i = 0; i < hiss.samples.size(); ++i) {
        const double t = double(i) / RATE;
        hiss.samples[i] = float(hiss.samples[i] * 0.6 + 0.35 * Triangle(t * 80) + 0.1 * Sine(t * 160));
    }
    hiss.Normalise(0.6);
    return hiss;
}

// The alarm after the code is accepted: a two-tone siren, whole cycles.
Pcm Siren()
{
    Pcm siren;
    siren.rate = RATE;
    siren.samples.resize(size_t(2.0 * RATE));
    double phase = 0;
    for (size_t i = 0; i < siren.samples.size(); ++i) {
        const double t = double(i) / RATE;
        // Phase is added up step by step rather than computed from the time, so the change of
        // pitch at one second causes no jump. The two halves hold 660 and 880 cycles.
        phase += (t < 1.0 ? 660.0 : 880.0) / RATE;
        siren.samples[i] = float(0.5 * Square(phase) * (0.6 + 0.4 * Sine(t * 4)));
    }
    LowPass(siren, 3000);
    siren.Normalise(0.5);
    return siren;
}

// The upper tones are 1.5 and 2 times the lowest and die away sooner. The last enters 0.08 seconds
// late and ends at 0.88, within the first tone's length.
Pcm Chime()
{
    Pcm chime = Tone(Wave::Sine, 1318.5, 1318.5, 1.0, 0.002, 0.35, RATE);
    chime.Mix(Tone(Wave::Sine, 1975.5, 1975.5, 1.0, 0.002, 0.25, RATE), 0.0, 0.5);
    chime.Mix(Tone(Wave::Sine, 2637, 2637, 0.8, 0.002, 0.15, RATE), 0.08, 0.4);
    chime.Normalise(0.7);
    return chime;
}

Pcm Buzz()
{
    Pcm buzz = Tone(Wave::Square, 110, 100, 0.16, 0.003, 0.2, RATE);
    LowPass(buzz, 1200);
    buzz.Normalise(0.5);
    return buzz;
}

// The partials are not whole multiples of the lowest, which makes the ring metallic, and they
// outlast the short click of noise.
Pcm Clank()
{
    Pcm clank = Tone(Wave::Noise, 1, 1, 0.25, 0.001, 0.03, RATE, 5);
    for (double partial : {523.0, 1390.0, 2260.0})
        clank.Mix(Tone(Wave::Sine, partial, partial * 0.98, 0.25, 0.001, 0.07, RATE), 0, 0.5);
    clank.Normalise(0.8);
    return clank;
}

Pcm Launch()
{
    // The high-pass comes before the saw, whose sweep falls to 220 Hz and would lose its lower
    // end.
    Pcm whoosh = Tone(Wave::Noise, 1, 1, 0.35, 0.01, 0.12, RATE, 9);
    HighPass(whoosh, 800);
    whoosh.Mix(Tone(Wave::Saw, 900, 220, 0.3, 0.002, 0.1, RATE), 0, 0.25);
    whoosh.Normalise(0.7);
    return whoosh;
}

Pcm Splash()
{
    Pcm splash = Tone(Wave::Noise, 1, 1, 0.7, 0.005, 0.2, RATE, 13);
    LowPass(splash, 700);
    // Six short rising blips, 0.09 seconds apart, act as bubbles. The last climbs from 750 to 1300
    // Hz and ends at 0.58 seconds, inside the splash.
    for (int i = 0; i < 6; ++i)
        splash.Mix(Tone(Wave::Sine, 300 + 90 * i, 700 + 120 * i, 0.08, 0.005, 0.03, RATE), 0.05 + 0.09 * i, 0.4);
    splash.Normalise(0.8);
    return splash;
}

Pcm ShipLost()
{
    // The blast arrives already normalised to 0.9, so the falling square tone on top calls for a
    // second pass.
    Pcm lost = Explosion(1.4, 900, 90, 17);
    lost.Mix(Tone(Wave::Square, 440, 60, 1.2, 0.01, 0.6, RATE), 0.1, 0.2);
    lost.Normalise(0.9);
    return lost;
}

} // namespace

std::vector<SoundArt> MakeEffects()
{
    using namespace Game::sound;
    std::vector<SoundArt> effects;
    // Counting up from sfx_0 needs the ten digit indices to be consecutive.
    for (int digit = 0; digit < 10; ++digit)
        effects.push_back(Effect(sfx_0 + digit, "sfx_" + std::to_string(digit), KeyTone(digit)));
    effects.push_back(Effect(sfx_inloop, "sfx_inloop", Siren()));
    effects.push_back(Effect(sfx_heli, "sfx_heli", Rotor(4.0, true, 3)));
    effects.push_back(Effect(sfx_ded, "sfx_ded", ShipLost()));
    effects.push_back(Effect(sfx_collide, "sfx_collide", Clank()));
    effects.push_back(Effect(sfx_ex_1, "sfx_ex_1", Explosion(0.6, 1400, 120, 31)));
    effects.push_back(Effect(sfx_ex_2, "sfx_ex_2", Explosion(0.8, 1000, 95, 37)));
    effects.push_back(Effect(sfx_ex_3, "sfx_ex_3", Explosion(1.0, 700, 70, 41)));
    effects.push_back(Effect(sfx_shoot, "sfx_shoot", Launch()));
    effects.push_back(Effect(sfx_splash, "sfx_splash", Splash()));
    effects.push_back(Effect(sfx_hugeaf, "sfx_hugeaf", Explosion(2.5, 500, 50, 43)));
    effects.push_back(Effect(sfx_propel, "sfx_propel", Thrusters()));
    effects.push_back(Effect(sfx_ting, "sfx_ting", Chime()));
    effects.push_back(Effect(sfx_nope, "sfx_nope", Buzz()));
    effects.push_back(Effect(sfx_heliaway, "sfx_heliaway", Rotor(4.0, false, 4)));
    return effects;
}

} // namespace GameAssets
