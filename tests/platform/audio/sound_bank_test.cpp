// SoundBank: every sound exists with its documented shape, loops join without a click, and the
// engine loop fires at the rate its pitch formula assumes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/audio/sound_bank.h"

namespace boleia {
namespace {

// One row of what the tests expect of a sound. Channels defaults to mono, so a row spells it out
// just when it differs, as MusicLoop does with 2.
struct Entry {
    const char* name;
    std::function<std::shared_ptr<AudioClip>()> make;
    float seconds;
    bool loop;
    int channels = 1;
};

std::vector<Entry> Bank() {
    using namespace SoundBank;
    // The Footstep3 row asks for Footstep(7) yet expects the clip to be named Footstep3, so an
    // index past the last variant has to map back onto an existing clip. 7 and 3 agree modulo 4.
    return {
        {"DieselEngineIdle", DieselEngineIdle, 1.2f, true},
        {"DieselEngineLoaded", DieselEngineLoaded, 1.2f, true},
        {"EngineStart", EngineStart, 2.2f, false},
        {"EngineStop", EngineStop, 1.5f, false},
        {"Horn", Horn, 1.0f, true},
        {"IndicatorClick", IndicatorClick, 0.09f, false},
        {"ReverseBeeper", ReverseBeeper, 1.0f, true},
        {"TurboWhistle", TurboWhistle, 1.0f, true},
        {"AirBrakeHiss", AirBrakeHiss, 1.1f, false},
        {"HandbrakeOn", HandbrakeOn, 0.7f, false},
        {"HandbrakeOff", HandbrakeOff, 0.9f, false},
        {"EngineBrake", EngineBrake, 1.2f, true},
        {"GearGrind", GearGrind, 0.7f, false},
        {"BarrierMotor", BarrierMotor, 2.5f, false},
        {"FuelPump", FuelPump, 1.0f, true},
        {"Siren", Siren, 2.0f, true},
        {"Footstep0", [] { return Footstep(0); }, 0.25f, false},
        {"Footstep3", [] { return Footstep(7); }, 0.25f, false},
        {"Cash", Cash, 0.9f, false},
        {"MusicLoop", MusicLoop, 8.0f, true, 2},
    };
}

// The pcm data is interleaved by channel: in a stereo clip, frame 10 of channel 1 is element 10 *
// 2 + 1 = 21. Nothing checks the index, so callers keep frame below samples().
float Sample(const AudioClip& c, int frame, int channel = 0) {
    return float(c.pcm()[size_t(frame * c.channels() + channel)]) / 32767.f;
}

TEST(SoundBank, EverySoundHasItsLengthAndALevelThatNeitherClipsNorVanishes) {
    for (const Entry& e : Bank()) {
        SCOPED_TRACE(e.name);
        auto clip = e.make();
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->name(), e.name);
        EXPECT_EQ(clip->channels(), e.channels);
        EXPECT_NEAR(clip->length(), e.seconds, 0.01f);
        float peak = 0;
        for (int16_t v : clip->pcm()) peak = std::max(peak, std::abs(float(v)) / 32767.f);
        EXPECT_GT(peak, 0.3f);
        EXPECT_LE(peak, 0.9f) << "headroom for the mix";
        // This compares the shared pointers, not the audio, so a second call that built an equal
        // clip would still fail.
        EXPECT_EQ(clip, e.make()) << "made once, then kept";
    }
}

TEST(SoundBank, LoopsJoinWithoutAClickAndOneShotsEndInSilence) {
    for (const Entry& e : Bank()) {
        SCOPED_TRACE(e.name);
        auto clip = e.make();
        int n = clip->samples();
        for (int ch = 0; ch < clip->channels(); ++ch) {
            // The largest step between neighbours inside the clip bounds a smooth join.
            float largest = 0;
            // Starts at 1 because each step looks back at the frame before it.
            for (int i = 1; i < n; ++i)
                largest =
                    std::max(largest, std::abs(Sample(*clip, i, ch) - Sample(*clip, i - 1, ch)));
            // On repeat the last frame is followed by the first, so this is the step heard at the
            // seam.
            float join = std::abs(Sample(*clip, 0, ch) - Sample(*clip, n - 1, ch));
            if (e.loop)
                EXPECT_LE(join, largest * 1.05f + 1e-4f);
            else
                EXPECT_LT(std::abs(Sample(*clip, n - 1, ch)), 0.01f);
        }
    }
}

TEST(SoundBank, TheEngineLoopFiresFiftyTimesASecondAtItsRecordedRpm) {
    // Six cylinders, four strokes: rpm / 60 × 3 firings a second; at 1000 rpm, every 882 samples.
    auto clip = SoundBank::DieselEngineIdle();
    int n = clip->samples();
    // Normalised circular autocorrelation: 1 means the loop shifted by lag equals itself. The
    // modulo wraps past the end as playback does, so the shifted samples are the same set and the
    // energy of a alone is enough to normalise by.
    auto correlation = [&](int lag) {
        double sum = 0, norm = 0;
        for (int i = 0; i < n; ++i) {
            float a = Sample(*clip, i), b = Sample(*clip, (i + lag) % n);
            sum += double(a) * b;
            norm += double(a) * a;
        }
        return sum / norm;
    };
    int period = int(44100 / (SoundBank::kEngineLoopRpm / 60 * 3));
    EXPECT_EQ(period, 882);
    EXPECT_GT(correlation(period), 0.9);
    // Half a period, 441 samples, must match clearly worse. Without this a slowly varying signal,
    // which resembles itself at any small lag, would pass the check above.
    EXPECT_GT(correlation(period), correlation(period / 2) + 0.2);
}

}  // namespace
}  // namespace boleia
