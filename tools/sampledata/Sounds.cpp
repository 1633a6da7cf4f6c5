// The game's sounds, synthesised: one distinct effect per sound name and a
// short tune per music track (melody, bass and drums, each track in its own
// key and tempo). Music that loops gets a ".sli" file beside it whose loop
// skips the one-bar intro. Everything comes from fixed seeds, so the bytes
// are the same on every run.
#include "Sounds.h"

#include "Audio.h"
#include "Sound.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace sample {

namespace {

constexpr float kRate = static_cast<float>(kSampleRate);
constexpr float kTwoPi = 6.2831853f;

enum class Wave { Sine, Square, Saw, Triangle, Noise };

// A small fixed-seed generator: the same noise on every run.
class Noise {
public:
    explicit Noise(uint32_t seed)
        : state_(seed * 2654435761u + 1u)
    {
    }
    float Next()
    {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<float>(state_ >> 8) / 8388608.0f - 1.0f;
    }

private:
    uint32_t state_;
};

float Oscillator(Wave wave, float phase, Noise& noise)
{
    const float p = phase - std::floor(phase);
    switch (wave) {
    case Wave::Sine:
        return std::sin(kTwoPi * p);
    case Wave::Square:
        return p < 0.5f ? 0.7f : -0.7f;
    case Wave::Saw:
        return 0.8f * (2.0f * p - 1.0f);
    case Wave::Triangle:
        return p < 0.5f ? 4.0f * p - 1.0f : 3.0f - 4.0f * p;
    case Wave::Noise:
        return noise.Next();
    }
    return 0.0f;
}

// One voice of an effect: a pitch sweep (exponential between the two
// frequencies), an attack and an exponential fall, an optional tremolo and a
// one-pole low-pass that softens noise.
struct Layer {
    Wave wave;
    float startHz;
    float endHz;
    float at; // seconds from the start
    float length; // seconds
    float volume;
    float attack; // seconds
    float fall; // decay rate; 0 holds, then a short release at the end
    float tremoloHz;
    float lowPass; // 0..1, 1 = open
};

void Render(std::vector<float>& out, const Layer& layer, uint32_t seed)
{
    Noise noise(seed);
    const int first = static_cast<int>(layer.at * kRate);
    const int count = static_cast<int>(layer.length * kRate);
    if (out.size() < static_cast<size_t>(first + count)) {
        out.resize(static_cast<size_t>(first + count), 0.0f);
    }
    float phase = 0.0f;
    float filtered = 0.0f;
    // The sweep and the fall advance by a fixed factor per sample.
    float hz = layer.startHz;
    const float sweep = std::pow(layer.endHz / layer.startHz, 1.0f / static_cast<float>(count));
    float fall = 1.0f;
    const float fallStep = std::exp(-layer.fall / kRate);
    for (int i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / kRate;
        phase += hz / kRate;
        hz *= sweep;
        float value = Oscillator(layer.wave, phase, noise);
        filtered += layer.lowPass * (value - filtered);
        value = filtered;
        float envelope = layer.attack > 0.0f ? std::min(1.0f, t / layer.attack) : 1.0f;
        envelope *= fall;
        fall *= fallStep;
        const float tail = layer.length - t;
        envelope *= std::min(1.0f, tail / 0.01f);
        if (layer.tremoloHz > 0.0f) {
            envelope *= 0.6f + 0.4f * std::sin(kTwoPi * layer.tremoloHz * t);
        }
        out[static_cast<size_t>(first + i)] += layer.volume * envelope * value;
    }
}

// ---- effects ------------------------------------------------------------------

// An effect and its peak as a share of full scale. The game plays up to a
// dozen at once over the music, so each is set well below full scale by how
// often and how many at a time it sounds: the gatling and the hits many
// times a second, explosions and warnings now and then.
struct Effect {
    const char* name;
    float level;
    std::vector<Layer> layers;
};

Layer Tone(Wave wave, float from, float to, float at, float length, float volume, float fall)
{
    return Layer{wave, from, to, at, length, volume, 0.002f, fall, 0.0f, 1.0f};
}

Layer Hiss(float at, float length, float volume, float fall, float lowPass)
{
    return Layer{Wave::Noise, 100.0f, 100.0f, at, length, volume, 0.002f, fall, 0.0f, lowPass};
}

// An explosion: a low thump and a noise burst whose size sets length and
// darkness.
std::vector<Layer> Blast(float size)
{
    return {
        Tone(Wave::Sine, 140.0f / size, 35.0f, 0.0f, 0.25f * size, 1.0f, 6.0f / size),
        Hiss(0.0f, 0.5f * size, 0.9f, 4.0f / size, 0.5f / size),
        Hiss(0.05f, 0.3f * size, 0.4f, 8.0f / size, 0.15f),
    };
}

std::vector<Layer> Laser(float from, float to, float length, Wave wave)
{
    return {
        Tone(wave, from, to, 0.0f, length, 0.8f, 3.0f / length),
        Tone(Wave::Sine, from * 1.5f, to * 1.5f, 0.0f, length, 0.3f, 5.0f / length),
    };
}

std::vector<Layer> Beep(float hz, float length, int count, float gap)
{
    std::vector<Layer> layers;
    for (int n = 0; n < count; ++n) {
        layers.push_back(Tone(Wave::Square, hz, hz, n * gap, length, 0.6f, 4.0f));
    }
    return layers;
}

std::vector<Layer> Chord(const std::vector<float>& hz, float step, float length)
{
    std::vector<Layer> layers;
    for (size_t n = 0; n < hz.size(); ++n) {
        layers.push_back(Tone(Wave::Triangle, hz[n], hz[n], step * static_cast<float>(n), length, 0.5f, 2.5f));
    }
    return layers;
}

std::vector<Effect> Effects()
{
    return {
        {"Select", 0.3f, {Tone(Wave::Square, 1200.0f, 1200.0f, 0.0f, 0.04f, 0.6f, 30.0f)}},
        {"Decide", 0.3f,
            {Tone(Wave::Square, 880.0f, 880.0f, 0.0f, 0.06f, 0.6f, 10.0f),
                Tone(Wave::Square, 1320.0f, 1320.0f, 0.06f, 0.12f, 0.6f, 12.0f)}},
        {"Cancel", 0.3f, {Tone(Wave::Square, 600.0f, 300.0f, 0.0f, 0.12f, 0.6f, 12.0f)}},
        {"Extend", 0.25f, Chord({523.0f, 659.0f, 784.0f, 1047.0f}, 0.08f, 0.7f)},
        {"Bomb1", 0.22f, Blast(0.6f)},
        {"Bomb2", 0.25f, Blast(1.0f)},
        {"Bomb3", 0.28f, Blast(1.6f)},
        {"Bomb4", 0.3f, Blast(2.4f)},
        {"BombLB", 0.3f,
            [] {
                std::vector<Layer> l = Blast(2.0f);
                l.push_back(Tone(Wave::Saw, 400.0f, 60.0f, 0.0f, 1.2f, 0.5f, 2.0f));
                return l;
            }()},
        {"Damage1", 0.25f, {Hiss(0.0f, 0.3f, 0.8f, 10.0f, 0.6f), Tone(Wave::Saw, 300.0f, 90.0f, 0.0f, 0.3f, 0.6f, 8.0f)}},
        {"Shot1", 0.1f, Laser(1800.0f, 900.0f, 0.08f, Wave::Square)},
        {"Shot2", 0.13f, Laser(2400.0f, 600.0f, 0.25f, Wave::Saw)},
        {"Shot3", 0.18f, {Hiss(0.0f, 0.5f, 0.7f, 3.0f, 0.3f), Tone(Wave::Saw, 180.0f, 320.0f, 0.0f, 0.5f, 0.4f, 2.0f)}},
        {"Shot4", 0.18f, Laser(500.0f, 480.0f, 0.6f, Wave::Saw)},
        {"Shot5", 0.18f, Laser(300.0f, 1200.0f, 0.7f, Wave::Square)},
        {"Shot6", 0.15f, Laser(1400.0f, 1000.0f, 0.1f, Wave::Triangle)},
        {"Shot7", 0.18f, Laser(900.0f, 200.0f, 0.35f, Wave::Square)},
        {"Shot8", 0.15f, {Hiss(0.0f, 0.06f, 0.9f, 20.0f, 0.8f), Tone(Wave::Square, 220.0f, 180.0f, 0.0f, 0.06f, 0.5f, 25.0f)}},
        {"Shot9", 0.18f, Laser(700.0f, 1400.0f, 0.3f, Wave::Triangle)},
        {"ShotA", 0.18f, Laser(3000.0f, 1500.0f, 0.15f, Wave::Sine)},
        {"ShotB", 0.18f, Laser(160.0f, 120.0f, 0.4f, Wave::Saw)},
        {"Charge", 0.18f,
            {Layer{Wave::Saw, 120.0f, 1400.0f, 0.0f, 1.2f, 0.6f, 0.8f, 0.0f, 12.0f, 1.0f},
                Layer{Wave::Sine, 240.0f, 2800.0f, 0.0f, 1.2f, 0.3f, 0.8f, 0.0f, 0.0f, 1.0f}}},
        {"BitLoop", 0.15f,
            {Layer{Wave::Triangle, 330.0f, 330.0f, 0.0f, 1.0f, 0.5f, 0.05f, 0.0f, 8.0f, 1.0f},
                Layer{Wave::Sine, 495.0f, 495.0f, 0.0f, 1.0f, 0.3f, 0.05f, 0.0f, 6.0f, 1.0f}}},
        {"Hit1", 0.1f, {Hiss(0.0f, 0.05f, 0.8f, 40.0f, 0.9f)}},
        {"Hit2", 0.12f, {Hiss(0.0f, 0.07f, 0.8f, 30.0f, 0.5f), Tone(Wave::Square, 800.0f, 400.0f, 0.0f, 0.05f, 0.4f, 30.0f)}},
        {"Hit3", 0.14f, {Tone(Wave::Triangle, 1600.0f, 1200.0f, 0.0f, 0.08f, 0.8f, 25.0f)}},
        {"Hit4", 0.18f, {Hiss(0.0f, 0.1f, 0.7f, 20.0f, 0.3f), Tone(Wave::Sine, 200.0f, 90.0f, 0.0f, 0.1f, 0.7f, 20.0f)}},
        {"OverKl", 0.22f, {Hiss(0.0f, 0.25f, 0.9f, 8.0f, 0.7f), Tone(Wave::Saw, 90.0f, 40.0f, 0.0f, 0.25f, 0.7f, 6.0f)}},
        {"LockOn", 0.18f, Beep(1760.0f, 0.03f, 2, 0.05f)},
        {"Slot", 0.2f, Beep(1046.0f, 0.04f, 3, 0.06f)},
        {"Maximum", 0.25f, Chord({440.0f, 554.0f, 659.0f, 880.0f, 1109.0f}, 0.05f, 0.6f)},
        {"Warning", 0.25f,
            {Layer{Wave::Square, 620.0f, 620.0f, 0.0f, 0.35f, 0.6f, 0.01f, 0.0f, 0.0f, 0.6f},
                Layer{Wave::Square, 460.0f, 460.0f, 0.4f, 0.35f, 0.6f, 0.01f, 0.0f, 0.0f, 0.6f},
                Layer{Wave::Square, 620.0f, 620.0f, 0.8f, 0.35f, 0.6f, 0.01f, 0.0f, 0.0f, 0.6f},
                Layer{Wave::Square, 460.0f, 460.0f, 1.2f, 0.35f, 0.6f, 0.01f, 0.0f, 0.0f, 0.6f}}},
        {"Boost", 0.22f,
            {Layer{Wave::Noise, 100.0f, 100.0f, 0.0f, 0.9f, 0.8f, 0.15f, 2.0f, 0.0f, 0.2f},
                Tone(Wave::Saw, 80.0f, 160.0f, 0.0f, 0.9f, 0.4f, 2.0f)}},
        {"Through", 0.22f,
            {Layer{Wave::Noise, 100.0f, 100.0f, 0.0f, 1.0f, 0.9f, 0.45f, 3.0f, 0.0f, 0.35f},
                Tone(Wave::Sine, 300.0f, 120.0f, 0.2f, 0.8f, 0.4f, 3.0f)}},
        {"Spark", 0.2f,
            {Hiss(0.0f, 0.15f, 0.8f, 15.0f, 0.9f), Hiss(0.08f, 0.1f, 0.6f, 25.0f, 1.0f),
                Hiss(0.15f, 0.12f, 0.5f, 20.0f, 0.9f)}},
        {"Spark2", 0.2f, {Layer{Wave::Noise, 100.0f, 100.0f, 0.0f, 0.4f, 0.7f, 0.002f, 5.0f, 30.0f, 0.9f}}},
        {"Spark3", 0.2f,
            {Layer{Wave::Square, 2200.0f, 3300.0f, 0.0f, 0.3f, 0.4f, 0.002f, 6.0f, 40.0f, 1.0f},
                Hiss(0.0f, 0.3f, 0.4f, 10.0f, 1.0f)}},
        {"Touch", 0.25f, {Tone(Wave::Sine, 1000.0f, 1000.0f, 0.0f, 0.05f, 0.7f, 40.0f)}},
        {"Quake", 0.28f,
            {Layer{Wave::Noise, 100.0f, 100.0f, 0.0f, 1.6f, 1.0f, 0.2f, 1.5f, 7.0f, 0.05f},
                Tone(Wave::Sine, 45.0f, 30.0f, 0.0f, 1.6f, 0.8f, 1.5f)}},
        {"PileDriver", 0.3f,
            {Tone(Wave::Sine, 110.0f, 40.0f, 0.0f, 0.2f, 1.0f, 12.0f), Hiss(0.0f, 0.15f, 0.7f, 20.0f, 0.4f),
                Tone(Wave::Sine, 110.0f, 40.0f, 0.3f, 0.2f, 1.0f, 12.0f), Hiss(0.3f, 0.15f, 0.7f, 20.0f, 0.4f),
                Tone(Wave::Sine, 110.0f, 40.0f, 0.6f, 0.3f, 1.0f, 8.0f)}},
        {"DrillStart", 0.25f,
            {Layer{Wave::Saw, 60.0f, 420.0f, 0.0f, 1.3f, 0.7f, 0.3f, 0.5f, 25.0f, 0.6f},
                Hiss(0.0f, 1.3f, 0.3f, 1.0f, 0.3f)}},
    };
}

// ---- music --------------------------------------------------------------------

struct Track {
    int root; // MIDI note of the key
    float tempo; // beats per minute
    bool minor;
    bool loops;
    Wave lead;
};

float NoteHz(int midi)
{
    return 440.0f * std::pow(2.0f, static_cast<float>(midi - 69) / 12.0f);
}

// The scale degree d (any integer) of the key as a MIDI note.
int Degree(const Track& track, int d)
{
    static const int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
    static const int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};
    const int* scale = track.minor ? kMinor : kMajor;
    const int octave = d >= 0 ? d / 7 : -((6 - d) / 7);
    const int step = d - 7 * octave;
    return track.root + 12 * octave + scale[step];
}

void Kick(std::vector<float>& mix, float at)
{
    Render(mix, Tone(Wave::Sine, 150.0f, 40.0f, at, 0.18f, 1.0f, 14.0f), 1);
}

void Snare(std::vector<float>& mix, float at, uint32_t seed)
{
    Render(mix, Hiss(at, 0.15f, 0.55f, 22.0f, 0.6f), seed);
    Render(mix, Tone(Wave::Triangle, 220.0f, 180.0f, at, 0.08f, 0.3f, 30.0f), seed);
}

void Hat(std::vector<float>& mix, float at, uint32_t seed)
{
    Render(mix, Hiss(at, 0.04f, 0.18f, 60.0f, 1.0f), seed);
}

// Four chords a bar apart, as scale degrees.
const int kProgressions[4][4] = {{0, 5, 3, 4}, {0, 3, 4, 0}, {5, 3, 0, 4}, {0, 4, 5, 3}};

// One bar of intro (drums and a held chord) and four bars of body; returns
// the intro's length in samples.
int Compose(std::vector<float>& mix, const Track& track, int number)
{
    const float beat = 60.0f / track.tempo;
    const float bar = 4.0f * beat;
    const int* progression = kProgressions[number % 4];
    Noise choice(static_cast<uint32_t>(100 + number));

    // Intro: a count-in on the drums over the key chord.
    for (int b = 0; b < 4; ++b) {
        Kick(mix, b * beat);
        Hat(mix, (b + 0.5f) * beat, static_cast<uint32_t>(b));
    }
    Snare(mix, 3.5f * beat, 7);
    for (int d : {0, 2, 4}) {
        Render(mix,
            Layer{Wave::Triangle, NoteHz(Degree(track, d)), NoteHz(Degree(track, d)), 0.0f, bar, 0.15f, 0.3f, 0.0f,
                0.0f, 1.0f},
            0);
    }

    int motif[8];
    for (int& m : motif) {
        m = static_cast<int>((choice.Next() + 1.0f) * 3.5f);
    }
    for (int b = 0; b < 4; ++b) {
        const float start = bar * static_cast<float>(b + 1);
        const int chord = progression[b];
        // Drums: kick on one and three, snare on two and four, hats between.
        for (int q = 0; q < 4; ++q) {
            const float at = start + q * beat;
            if (q % 2 == 0) {
                Kick(mix, at);
            } else {
                Snare(mix, at, static_cast<uint32_t>(b * 4 + q));
            }
            Hat(mix, at + 0.5f * beat, static_cast<uint32_t>(b * 8 + q));
        }
        // Bass: root and fifth of the chord in eighths.
        for (int e = 0; e < 8; ++e) {
            const int note = Degree(track, chord + (e % 4 == 3 ? 4 : 0)) - 24;
            Render(mix, Tone(Wave::Saw, NoteHz(note), NoteHz(note), start + e * beat * 0.5f, beat * 0.45f, 0.35f, 5.0f),
                0);
        }
        // Pad: the chord held under the bar.
        for (int d : {0, 2, 4}) {
            const float hz = NoteHz(Degree(track, chord + d));
            Render(mix, Layer{Wave::Triangle, hz, hz, start, bar, 0.08f, 0.1f, 0.5f, 0.0f, 1.0f}, 0);
        }
        // Melody: the motif over the chord, varied in the last bar.
        for (int e = 0; e < 8; ++e) {
            if ((e == 3 || e == 7) && b % 2 == 1) {
                continue;
            }
            const int degree = chord + motif[e] + (b == 3 && e > 3 ? 2 : 0);
            int note = Degree(track, degree) + 12;
            while (note > 86) {
                note -= 12; // keep the tune out of the shrill top
            }
            const float hz = NoteHz(note);
            Render(mix, Tone(track.lead, hz, hz, start + e * beat * 0.5f, beat * 0.48f, 0.28f, 3.0f), 0);
        }
    }
    return static_cast<int>(bar * kRate);
}

// The music's peak: under the effects, with room for them above it.
constexpr float kMusicLevel = 0.22f;

const Track kTracks[] = {
    {57, 150.0f, true, true, Wave::Square}, // 000 stage 0
    {52, 168.0f, true, true, Wave::Saw}, // 001 stage 0 boss, last stage
    {62, 140.0f, false, true, Wave::Triangle}, // 002 sea
    {50, 172.0f, true, true, Wave::Square}, // 003 sea boss
    {55, 132.0f, true, true, Wave::Saw}, // 004 city
    {53, 160.0f, true, true, Wave::Square}, // 005 city guard
    {60, 146.0f, false, true, Wave::Square}, // 006 valley
    {48, 176.0f, true, true, Wave::Saw}, // 007 gorge boss
    {58, 126.0f, true, true, Wave::Triangle}, // 008 factory
    {51, 164.0f, true, true, Wave::Saw}, // 009 drilling machine
    {64, 120.0f, false, true, Wave::Triangle}, // 010
    {49, 156.0f, true, true, Wave::Square}, // 011 fortress gate
    {56, 180.0f, true, true, Wave::Saw}, // 012 fortress core
    {47, 184.0f, true, true, Wave::Saw}, // 013 last form
    {65, 110.0f, false, true, Wave::Triangle}, // 014
    {59, 138.0f, true, true, Wave::Square}, // 015
    {60, 96.0f, false, false, Wave::Triangle}, // 016 ending
    {62, 128.0f, false, true, Wave::Triangle}, // 050 title
    {67, 100.0f, false, false, Wave::Sine}, // 051 jingle beside the music
};

bool SaveText(const std::string& path, const std::string& text)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) {
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    return std::fclose(out) == 0 && written;
}

} // namespace

bool WriteSounds(const std::string& effectFolder, const std::string& musicFolder)
{
    bool ok = true;
    const std::vector<Effect> effects = Effects();
    for (u32 i = 0; i < SOUND_SE_COUNT; ++i) {
        const std::string name = Sound_GetSeName(i);
        const auto found
            = std::find_if(effects.begin(), effects.end(), [&](const Effect& e) { return name == e.name; });
        if (found == effects.end()) {
            std::fprintf(stderr, "sampledata: no sound made for \"%s\"\n", name.c_str());
            ok = false;
            continue;
        }
        std::vector<float> mix;
        for (size_t n = 0; n < found->layers.size(); ++n) {
            Render(mix, found->layers[n], static_cast<uint32_t>(i * 16 + n));
        }
        ok = SaveWav(effectFolder + "/" + name + ".wav", NormalisedPcm(mix, found->level)) && ok;
    }
    static_assert(sizeof(kTracks) / sizeof(kTracks[0]) == SOUND_BGM_COUNT, "one tune per music track");
    for (u32 i = 0; i < SOUND_BGM_COUNT; ++i) {
        const std::string path = musicFolder + "/" + Sound_GetBgmName(i) + ".ogg";
        std::vector<float> mix;
        const int intro = Compose(mix, kTracks[i], static_cast<int>(i));
        const int body = static_cast<int>(mix.size()) - intro;
        // The body is exactly four bars; the last notes' tails are cut so the
        // loop comes round in time.
        const int bars = static_cast<int>(4.0f * 4.0f * 60.0f / kTracks[i].tempo * kRate);
        mix.resize(static_cast<size_t>(intro + std::min(body, bars)));
        ok = SaveOgg(path, NormalisedPcm(mix, kMusicLevel)) && ok;
        if (kTracks[i].loops) {
            ok = SaveText(path + ".sli",
                     "LoopStart=" + std::to_string(intro)
                         + " LoopLength=" + std::to_string(static_cast<int>(mix.size()) - intro) + "\n")
                && ok;
        }
    }
    return ok;
}

} // namespace sample
