// Synthesises every sound clip the cars use and writes them as mono 16-bit WAV files at
// 22050 Hz: audiogen [output folder, default content/audio]. Loops are built from whole
// cycles and wrap-around filters so they repeat without a seam. Same output on every run.
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/audiogen/ClipSynth.h"

using namespace audiogen;

namespace {

constexpr float kPi = 3.14159265359f;
constexpr float kTwoPi = 2.0f * kPi;

// Falls to about 37% after tau seconds and 5% after three times that.
float Decay(float t, float tau) {
    return std::exp(-t / tau);
}

// Engine loop: a firing fundamental (whole hertz, so one second holds whole cycles), its
// harmonics under a body resonance, a half-order rumble and combustion noise on each firing.
Buffer Engine(float f0, float resonance, uint32_t seed) {
    // One second exactly: f0 must be an even whole number, because the half-order tone below also
    // has to complete whole cycles. An f0 of 30 gives 15 of them.
    Buffer b(Frames(1.0f));
    Noise phases(seed);
    // The count of harmonics depends on the pitch: 166 for 30 Hz, 49 for 100 Hz.
    for (int k = 1; k * f0 < 5000.0f; ++k) {
        float f = k * f0;
        // A bell curve over the logarithm of frequency: 1 at the resonance and about 0.55 an
        // octave to either side. The 0.35 added below keeps distant harmonics audible.
        float formant = std::exp(-std::pow(std::log(f / resonance), 2.0f) / 0.8f);
        float amp = (0.6f / std::pow(static_cast<float>(k), 0.7f)) * (0.35f + formant);
        // Next() + 1 lies in [0, 2), so each harmonic starts at its own seeded phase across a full
        // turn. With equal phases they would pile up into one sharp spike per cycle.
        AddTone(
            b, amp, [f](float) { return f; }, kPi * (phases.Next() + 1.0f));
    }
    AddTone(b, 0.35f, [f0](float) { return f0 * 0.5f; });
    Buffer n = WhiteNoise(b.size(), seed + 1);
    LowPass(n, resonance * 2.0f, true);
    // The gate opens once per cycle of f0. The fourth power narrows it: halfway down the cosine
    // the gain is already 0.06.
    Shape(n, [f0](float t) { return std::pow(0.5f + 0.5f * std::cos(kTwoPi * f0 * t), 4.0f); });
    Mix(b, n, 1.2f);
    return b;
}

Buffer Starter() {
    Buffer b(Frames(1.6f));
    // Cranking: a starter whine with compression pulses that speed up.
    Buffer crank(Frames(0.9f));
    // AddTone accumulates phase, so this is the true pitch at each moment: 170 Hz rising to 206 Hz
    // at 0.9 s. The next tone stays an octave above it.
    AddTone(crank, 0.3f, [](float t) { return 170.0f + 40.0f * t; });
    AddTone(crank, 0.15f, [](float t) { return 340.0f + 80.0f * t; });
    Buffer n = WhiteNoise(crank.size(), 11);
    LowPass(n, 900.0f, false);
    Mix(crank, n, 0.6f);
    Shape(crank, [](float t) {
        // Here rate multiplies t directly, so the pulses really come at 6 + 8t per second: 6 at
        // the start, about 13 at the end.
        float rate = 6.0f + 4.0f * t;
        return 0.4f + 0.6f * std::pow(0.5f + 0.5f * std::sin(kTwoPi * rate * t), 3.0f);
    });
    Mix(b, crank, 1.0f);
    // The engine catches, flares and settles towards idle.
    Buffer run(Frames(0.75f));
    for (int k = 1; k < 40; ++k) {
        float amp = 0.5f / std::pow(static_cast<float>(k), 0.8f);
        // The comparison acts as 0 or 1: the fundamental holds 30 Hz for 0.05 s, jumps to about 48
        // Hz, then falls back towards 30.
        AddTone(run, amp, [k](float t) { return k * (30.0f + 25.0f * std::exp(-t / 0.15f) * (t > 0.05f)); });
    }
    // Rises over 0.05 s to meet the end of the cranking, holds, then decays from 0.55 s to about
    // 8% at the end of the buffer.
    Shape(run,
          [](float t) { return std::min(1.0f, t / 0.05f) * (t < 0.55f ? 1.0f : Decay(t - 0.55f, 0.08f)); });
    Mix(b, run, 0.9f, Frames(0.85f));
    return b;
}

// The pitch starts at one and a half times hz and drops within a few hundredths of a second, which
// gives the hit its knock: 120 Hz begins at 180.
Buffer Thump(float seconds, float hz, float tau) {
    Buffer b(Frames(seconds));
    AddTone(b, 1.0f, [hz](float t) { return hz * (1.0f + 0.5f * Decay(t, 0.02f)); });
    Shape(b, [tau](float t) { return Decay(t, tau); });
    return b;
}

// lowCut and highCut bound the band that is kept, so highCut drives the low-pass and lowCut the
// high-pass. Zero skips that filter.
Buffer NoiseBurst(float seconds, uint32_t seed, float lowCut, float highCut, float tau) {
    Buffer b = WhiteNoise(Frames(seconds), seed);
    if (highCut > 0) LowPass(b, highCut, false);
    if (lowCut > 0) HighPass(b, lowCut, false);
    // The 2 ms rise avoids a click at the first sample.
    Shape(b, [tau](float t) { return std::min(1.0f, t / 0.002f) * Decay(t, tau); });
    return b;
}

// Two contacts: the main knock, then a quieter, brighter one 0.08 s later that ends at 0.18 s,
// inside the buffer.
Buffer GearShift(uint32_t seed, float hz) {
    Buffer b = Thump(0.2f, hz, 0.03f);
    Mix(b, NoiseBurst(0.2f, seed, 400.0f, 4000.0f, 0.015f), 0.8f);
    Mix(b, NoiseBurst(0.1f, seed + 1, 1500.0f, 0.0f, 0.008f), 0.4f, Frames(0.08f));
    return b;
}

Buffer Crash(uint32_t seed, float seconds, float ring) {
    Buffer b = NoiseBurst(seconds, seed, 80.0f, 6000.0f, 0.12f);
    Mix(b, Thump(seconds, 55.0f, 0.12f), 1.2f);
    // Ratios that are not whole numbers make the ring sound like struck metal, not a musical note.
    // Higher partials are quieter, by 1 / p.
    const float partials[] = {1.0f, 2.27f, 3.31f, 4.57f, 6.1f};
    Buffer metal(b.size());
    for (float p : partials) AddTone(metal, 0.25f / p, [p, ring](float) { return ring * p; });
    // Slower than the 0.12 s decay of the noise and thump, so the ring outlasts the impact.
    Shape(metal, [](float t) { return Decay(t, 0.35f); });
    Mix(b, metal, 1.0f);
    // Loose parts rattling afterwards.
    Noise n(seed + 7);
    for (int i = 0; i < 12; ++i) {
        // The random value maps to [0, 1), so rattles start within the first 60% of the clip:
        // before 0.6 s in a one-second crash.
        int at = Frames((0.5f + 0.5f * n.Next()) * seconds * 0.6f);
        Mix(b, NoiseBurst(0.05f, seed + 20 + i, 1000.0f, 0.0f, 0.01f), 0.25f, at);
    }
    return b;
}

// For a clean loop, base times seconds and 3 times seconds must be whole numbers. The wobble then
// averages out and the phase returns to where it began.
Buffer Squeal(float base, float wobble, float seconds, uint32_t seed) {
    Buffer b(Frames(seconds));
    AddTone(b, 0.6f, [=](float t) { return base + wobble * std::sin(kTwoPi * 3.0f * t); });
    AddTone(b, 0.2f, [=](float t) { return 2.0f * (base + wobble * std::sin(kTwoPi * 3.0f * t)); });
    Buffer n = WhiteNoise(b.size(), seed);
    // Keeps the noise within an octave of the tone on either side, filtered circularly because the
    // clip loops.
    LowPass(n, base * 2.0f, true);
    HighPass(n, base * 0.5f, true);
    Mix(b, n, 0.8f);
    return b;
}

Buffer Rustle(uint32_t seed, float lowCut, float highCut, float gritRate) {
    Buffer b = WhiteNoise(Frames(1.0f), seed);
    LowPass(b, highCut, true);
    HighPass(b, lowCut, true);
    // Grains: whole cycles per second so the loop joins.
    Shape(b, [gritRate](float t) {
        // The gain moves between 0.2 and 1, so the noise never drops out. gritRate must be whole,
        // like the fixed 7.
        return 0.6f + 0.4f * std::sin(kTwoPi * gritRate * t) * std::sin(kTwoPi * 7.0f * t);
    });
    return b;
}

Buffer Gravel(uint32_t seed) {
    Buffer b = Rustle(seed, 200.0f, 2500.0f, 13.0f);
    // Lowers the bed so the separate stones added next stand out.
    for (float& s : b) s *= 0.4f;
    Noise n(seed + 3);
    for (int i = 0; i < 70; ++i) {
        int at = static_cast<int>((0.5f + 0.5f * n.Next()) * (b.size() - 1));
        // Wrapping carries a stone that starts near the end over to the beginning, where a cut
        // would be heard at the seam. Gains vary from 0.2 to 0.8.
        Mix(b, NoiseBurst(0.02f, seed + 100 + i, 800.0f, 6000.0f, 0.004f), 0.5f + 0.3f * n.Next(), at, true);
    }
    return b;
}

Buffer Wind() {
    // Two seconds, because the slow 0.5 Hz swell needs that long for one full cycle.
    Buffer b = WhiteNoise(Frames(2.0f), 41);
    LowPass(b, 500.0f, true);
    // A second low-pass in series makes the roll-off steeper than one pole can.
    LowPass(b, 900.0f, true);
    Shape(b, [](float t) {
        return 0.75f + 0.25f * std::sin(kTwoPi * 0.5f * t) + 0.1f * std::sin(kTwoPi * 1.5f * t);
    });
    return b;
}

// loop selects circular filtering, so it must match the clip's own loop flag when the result is
// used directly.
Buffer Hiss(float seconds, uint32_t seed, float lowCut, float highCut, bool loop) {
    Buffer b = WhiteNoise(Frames(seconds), seed);
    LowPass(b, highCut, loop);
    HighPass(b, lowCut, loop);
    return b;
}

// hz times seconds and 8 times seconds must be whole for the loop to join.
Buffer Whine(float hz, float seconds) {
    Buffer b(Frames(seconds));
    AddTone(b, 0.6f, [hz](float) { return hz; });
    AddTone(b, 0.25f, [hz](float) { return 2.0f * hz; });
    AddTone(b, 0.12f, [hz](float) { return 3.0f * hz; });
    Shape(b, [](float t) { return 0.85f + 0.15f * std::sin(kTwoPi * 8.0f * t); });
    return b;
}

Buffer Turbo() {
    Buffer b(Frames(1.0f));
    // The pitch sways 30 Hz either way, four whole times a second, so it still averages 2800 Hz
    // and the loop closes.
    AddTone(b, 0.5f, [](float t) { return 2800.0f + 30.0f * std::sin(kTwoPi * 4.0f * t); });
    AddTone(b, 0.15f, [](float) { return 5600.0f; });
    Mix(b, Hiss(1.0f, 51, 2000.0f, 7000.0f, true), 0.5f);
    return b;
}

Buffer BlowOff(uint32_t seed, float seconds, float flutter) {
    Buffer b = Hiss(seconds, seed, 1200.0f, 8000.0f, false);
    Shape(b, [=](float t) {
        float env = std::min(1.0f, t / 0.01f) * Decay(t, seconds * 0.35f);
        // The chop slows as pressure falls: its rate is flutter * (1 - 2t / seconds), so 30 Hz
        // over 0.7 s reaches zero at 0.35 s and then picks up again under the fading envelope.
        // Zero flutter leaves a plain hiss.
        float chop =
            flutter > 0 ? 0.55f + 0.45f * std::sin(kTwoPi * flutter * (1.0f - t / seconds) * t) : 1.0f;
        return env * chop;
    });
    return b;
}

Buffer Horn() {
    Buffer b(Frames(1.0f));
    // Two soft square waves a third apart, odd harmonics only.
    for (float f : {420.0f, 525.0f})
        for (int k = 1; k * f < 8000.0f; k += 2) AddTone(b, 0.5f / k, [f, k](float) { return f * k; });
    // Softens the edges of the square waves, circularly since the horn loops.
    LowPass(b, 3000.0f, true);
    return b;
}

Buffer Indicator() {
    Buffer b(Frames(0.45f));
    auto click = [](float hz, uint32_t seed) {
        Buffer c(Frames(0.03f));
        AddTone(c, 1.0f, [hz](float) { return hz; });
        Mix(c, NoiseBurst(0.03f, seed, 1500.0f, 0.0f, 0.003f), 0.8f);
        // This second decay shortens the tone and the already fading noise together into a tick.
        Shape(c, [](float t) { return Decay(t, 0.006f); });
        return c;
    };
    Mix(b, click(2600.0f, 61), 1.0f);
    // The release click: lower, quieter and 0.38 s after the first.
    Mix(b, click(1800.0f, 62), 0.6f, Frames(0.38f));
    return b;
}

Buffer ExhaustPop(uint32_t seed, int pops) {
    // Grows faster than the 0.07 s spacing, so the last pop always fits: three pops give 0.34 s
    // and the last ends at 0.26 s.
    Buffer b(Frames(0.1f + 0.08f * pops));
    for (int i = 0; i < pops; ++i) {
        int at = Frames(0.07f * i);
        // Each later pop is higher and weaker: 70, 85, 100 Hz at gains 1, 1/2, 1/3.
        Mix(b, Thump(0.12f, 70.0f + 15.0f * i, 0.035f), 1.0f / (1 + i), at);
        Mix(b, NoiseBurst(0.12f, seed + i, 300.0f, 5000.0f, 0.03f), 0.9f / (1 + i), at);
    }
    return b;
}

Buffer Bump() {
    Buffer b = Thump(0.3f, 48.0f, 0.06f);
    Mix(b, NoiseBurst(0.3f, 71, 0.0f, 700.0f, 0.04f), 0.8f);
    return b;
}

Buffer WheelFlat() {
    Buffer b = WhiteNoise(Frames(1.0f), 81);
    LowPass(b, 400.0f, true);
    // Eight bumps per turn of the loop, the first centred on its start. The thud below uses the
    // same cosine so both strike together.
    Shape(b, [](float t) { return 0.2f + std::pow(0.5f + 0.5f * std::cos(kTwoPi * 8.0f * t), 6.0f); });
    Buffer thud(b.size());
    AddTone(thud, 0.6f, [](float) { return 40.0f; });
    Shape(thud, [](float t) { return std::pow(0.5f + 0.5f * std::cos(kTwoPi * 8.0f * t), 8.0f); });
    Mix(b, thud, 1.0f);
    return b;
}

Buffer Inflate() {
    Buffer b = WhiteNoise(Frames(0.6f), 91);
    // A hiss that brightens as the pressure builds.
    Buffer low = b;
    LowPass(low, 1500.0f, false);
    for (size_t i = 0; i < b.size(); ++i) {
        float t = static_cast<float>(i) / kRate;
        // Crossfades from the dull copy to the full noise, reaching it at 0.6 s, the clip's end.
        b[i] = low[i] + (b[i] - low[i]) * (t / 0.6f);
    }
    Shape(b, [](float t) { return std::min(1.0f, t / 0.05f) * (t < 0.5f ? 1.0f : Decay(t - 0.5f, 0.03f)); });
    return b;
}

struct Clip {
    const char* name;
    Buffer samples;
    // Must agree with how the samples were built: true skips the end fades in Finish.
    bool loop;
    // Stays below 1 so the 16-bit conversion has headroom.
    float peak;
};

bool Write(const std::filesystem::path& file, const Buffer& samples) {
    SF_INFO info{};
    info.channels = 1;
    info.samplerate = kRate;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    // Counts frames, which equal samples in mono. A short count, such as on a full disk, is
    // reported as failure.
    sf_count_t n = sf_writef_float(f, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(f);
    return n == static_cast<sf_count_t>(samples.size());
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path out = argc > 1 ? argv[1] : "content/audio";
    // The error is not checked here; a folder that could not be made shows up as failed opens
    // below.
    std::error_code ec;
    std::filesystem::create_directories(out, ec);

    std::vector<Clip> clips = {
        {"engine_idle", Engine(30.0f, 250.0f, 1), true, 0.8f},
        {"engine_low", Engine(46.0f, 350.0f, 2), true, 0.8f},
        {"engine_medium", Engine(70.0f, 500.0f, 3), true, 0.8f},
        {"engine_high", Engine(100.0f, 800.0f, 4), true, 0.8f},
        {"engine_start", Starter(), false, 0.8f},
        {"gear_shift_1", GearShift(5, 120.0f), false, 0.8f},
        {"gear_shift_2", GearShift(6, 95.0f), false, 0.8f},
        {"crash_1", Crash(7, 1.0f, 520.0f), false, 0.9f},
        {"crash_2", Crash(8, 0.8f, 740.0f), false, 0.9f},
        {"crash_3", Crash(9, 1.2f, 390.0f), false, 0.9f},
        {"skid_asphalt", Squeal(1000.0f, 60.0f, 1.0f, 21), true, 0.7f},
        {"skid_grass", Rustle(22, 150.0f, 1200.0f, 5.0f), true, 0.6f},
        {"skid_sand", Rustle(23, 600.0f, 5000.0f, 11.0f), true, 0.6f},
        {"skid_gravel", Gravel(24), true, 0.7f},
        {"wind", Wind(), true, 0.7f},
        {"brake", Squeal(2200.0f, 25.0f, 1.0f, 31), true, 0.6f},
        {"reverse", Whine(700.0f, 1.0f), true, 0.7f},
        {"turbo", Turbo(), true, 0.7f},
        {"blow_off_1", BlowOff(52, 0.5f, 0.0f), false, 0.8f},
        {"blow_off_2", BlowOff(53, 0.7f, 30.0f), false, 0.8f},
        {"nitrous", Hiss(1.0f, 54, 500.0f, 6000.0f, true), true, 0.6f},
        {"exhaust_flame_1", ExhaustPop(55, 1), false, 0.9f},
        {"exhaust_flame_2", ExhaustPop(56, 3), false, 0.9f},
        {"horn", Horn(), true, 0.8f},
        {"indicator", Indicator(), false, 0.7f},
        {"bump", Bump(), false, 0.9f},
        {"wheel_deflate", BlowOff(57, 0.8f, 0.0f), false, 0.7f},
        {"wheel_inflate", Inflate(), false, 0.6f},
        {"wheel_flat", WheelFlat(), true, 0.7f},
    };
    int failed = 0;
    for (auto& c : clips) {
        Finish(c.samples, c.peak, c.loop);
        auto file = out / (std::string(c.name) + ".wav");
        // One failure does not stop the rest, but the exit status becomes 1.
        if (!Write(file, c.samples)) {
            std::fprintf(stderr, "audiogen: cannot write %s: %s\n", file.string().c_str(),
                         sf_strerror(nullptr));
            ++failed;
        }
    }
    std::printf("audiogen: %zu clips written to %s\n", clips.size() - failed, out.string().c_str());
    return failed ? 1 : 0;
}
