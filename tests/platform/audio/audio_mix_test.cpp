// Audio through a loopback device (mixed on demand, so levels can be measured exactly), the
// null backend of headless runs, and the silent stand-in.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/audio/audio.h"
#include "platform/audio/engine_sound.h"
#include "support/test_world.h"

namespace boleia {
namespace {

// Plays generated sine tones and judges the result by loudness and play state. The loopback tests
// open their device in SetUp before creating sources, and sound time passes there only as a test
// renders the mix, so levels can be measured without waiting. Effects are mostly judged as a ratio
// to an earlier measurement of the same source, which leaves the device's own gain out. The last
// two tests use the null and silent backends, where they check play state and time as the world
// steps.
constexpr int kRate = 44100;

// The clip is mono because OpenAL positions only single-channel buffers, which the 3D tests need.
// The default amplitude of 0.5 leaves headroom below clipping.
std::shared_ptr<AudioClip> Sine(float hz, float seconds = 1.f, float amp = 0.5f) {
    std::vector<float> s(size_t(seconds * kRate));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = amp * std::sin(2 * std::numbers::pi_v<float> * hz * float(i) / kRate);
    return AudioClip::FromSamples("sine", 1, kRate, s);
}

struct Level {
    double left = 0, right = 0;
    // Averages the power and not the amplitudes: 0.3 and 0.4 give the root of 0.125, about 0.354.
    double both() const { return std::sqrt((left * left + right * right) / 2); }
};

struct LoopbackTest : ::testing::Test {
    test::TestWorld t;
    AudioSystem* audio = nullptr;
    void SetUp() override {
        audio = &AudioSystem::OpenLoopback(t.world(), kRate);
        // Skipping in SetUp keeps the test body from running, so the tests can use the device
        // without checking again.
        if (!audio->hasDevice()) GTEST_SKIP() << "this OpenAL has no loopback device";
    }
    // RMS per channel over `frames` mixed now, after a short settle (filters, fades).
    Level Measure(int frames = 8192) {
        // Two floats per frame, left then right. The first 2048 frames are thrown away, so a
        // default call moves playback on by 10240 frames, about 0.23 s; a short clip could end
        // during it.
        std::vector<float> settle(2 * 2048), mix(2 * size_t(frames));
        audio->RenderMix(settle);
        audio->RenderMix(mix);
        Level l;
        for (int i = 0; i < frames; ++i) {
            l.left += double(mix[2 * size_t(i)]) * mix[2 * size_t(i)];
            l.right += double(mix[2 * size_t(i) + 1]) * mix[2 * size_t(i) + 1];
        }
        l.left = std::sqrt(l.left / frames);
        l.right = std::sqrt(l.right / frames);
        return l;
    }
    // Returns a stopped source that loops, so its tone outlasts several measurements. Nothing
    // sounds until the test calls Play.
    AudioSource* Source(std::shared_ptr<AudioClip> clip, Vector3 at = Vector3(0)) {
        GameObject* go = t.world().CreateObject("Source");
        go->transform().localPosition = at;
        auto* s = go->AddComponent<AudioSource>();
        s->playOnAwake = false;
        s->loop = true;
        s->clip = std::move(clip);
        return s;
    }
};

TEST_F(LoopbackTest, SourcesStartAndStop) {
    AudioSource* s = Source(Sine(440));
    EXPECT_FALSE(s->isPlaying());
    EXPECT_LT(Measure().both(), 1e-4) << "nothing plays before Play";
    s->Play();
    EXPECT_TRUE(s->isPlaying());
    EXPECT_GT(Measure().both(), 0.05);
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_LT(Measure().both(), 1e-4);
}

TEST_F(LoopbackTest, AClipThatDoesNotLoopEndsAfterItsLength) {
    AudioSource* s = Source(Sine(440, 0.1f));
    s->loop = false;
    s->Play();
    EXPECT_TRUE(s->isPlaying());
    std::vector<float> mix(2 * size_t(kRate / 5));  // 0.2 s
    // Rendering is what moves the clip on here: 0.2 s of mix runs past its 0.1 s without a world
    // step.
    audio->RenderMix(mix);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(LoopbackTest, OneShotsPlayOverTheClipAndStopWithIt) {
    AudioSource* s = Source(Sine(440));
    s->PlayOneShot(Sine(880, 0.5f));
    EXPECT_TRUE(s->isPlaying()) << "a one-shot alone counts as playing";
    s->Play();
    s->PlayOneShot(Sine(660, 0.5f));
    // No mix was rendered since the sources started, so the clip and both one-shots are still
    // live, and Stop has to silence all three.
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_LT(Measure().both(), 1e-4);
}

TEST_F(LoopbackTest, DisablingASourceStopsIt) {
    AudioSource* s = Source(Sine(440));
    s->Play();
    // Takes effect at once; no world step is needed before the source reports that it stopped.
    s->gameObject().SetActive(false);
    EXPECT_FALSE(s->isPlaying());
    s->Play();
    EXPECT_FALSE(s->isPlaying()) << "an inactive source does not play";
}

TEST_F(LoopbackTest, MixWritesAreReadBackAndAppliedToTheMasterVolume) {
    AudioMixer& mix = audio->mixer();
    // Starts at a value other than the expected 0, so the check proves that GetFloat wrote to it.
    float v = 1;
    EXPECT_TRUE(mix.GetFloat("MasterVolume", &v));
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(mix.GetFloat("MasterLowpass", &v));
    EXPECT_EQ(v, 22000);
    // An unknown name and a value that is not a number are both refused with false.
    EXPECT_FALSE(mix.SetFloat("NotExposed", 1));
    EXPECT_FALSE(mix.SetFloat("MasterVolume", NAN));

    Source(Sine(440))->Play();
    double full = Measure().both();
    ASSERT_TRUE(mix.SetFloat("MasterVolume", -20));
    EXPECT_TRUE(mix.GetFloat("MasterVolume", &v));
    EXPECT_EQ(v, -20);
    // Decibels turn into amplitude as 10^(dB / 20), so -20 gives 0.1.
    EXPECT_NEAR(Measure().both() / full, 0.1, 0.01) << "-20 dB is a tenth of the amplitude";
    mix.SetFloat("MasterVolume", -80);
    EXPECT_LT(Measure().both(), 1e-5);
    // Clearing brings back the default of 0 dB, so the level must match the first measurement.
    mix.ClearFloat("MasterVolume");
    EXPECT_NEAR(Measure().both() / full, 1, 0.01);
}

TEST_F(LoopbackTest, TheLowpassMufflesHighTonesAndKeepsLowOnes) {
    if (!audio->hasLowpass()) GTEST_SKIP() << "no EFX on this OpenAL";
    AudioSource* high = Source(Sine(8000));
    high->Play();
    double highOpen = Measure().both();
    audio->mixer().SetFloat("MasterLowpass", 3000);  // the cab view's mix
    double highCab = Measure().both();
    // Stopped so that the low tone is measured alone.
    high->Stop();

    // The filter must be open again before the reference level is taken; otherwise both low
    // measurements would be filtered and their ratio would prove nothing.
    audio->mixer().SetFloat("MasterLowpass", 22000);
    AudioSource* low = Source(Sine(200));
    low->Play();
    double lowOpen = Measure().both();
    audio->mixer().SetFloat("MasterLowpass", 3000);
    double lowCab = Measure().both();

    EXPECT_LT(highCab / highOpen, 0.4) << "8 kHz is cut in the cab";
    EXPECT_GT(lowCab / lowOpen, 0.9) << "200 Hz passes";
}

TEST_F(LoopbackTest, ThreeDSourcesFallOffPastMinDistanceAndPanToTheirSide) {
    GameObject* camera = t.world().CreateObject("Camera");
    camera->tag = "MainCamera";
    camera->transform().localPosition = {10, 0, 0};  // the ears follow the main camera
    AudioSource* s = Source(Sine(300), {11, 0, 0});  // 1 m to the camera's right
    // Full blend makes the position count; the distance and panning checks depend on it.
    s->spatialBlend = 1;
    s->minDistance = 1;
    s->Play();
    Level near = Measure();
    EXPECT_GT(near.right, near.left * 2) << "a source on the right is heard on the right";
    s->transform().localPosition = {14, 0, 0};  // 4 m: min / distance = a quarter
    // Compares both channels together, so the falloff is judged apart from the panning.
    EXPECT_NEAR(Measure().both() / near.both(), 0.25, 0.02);
    // Only the camera turns. The source stays where it was, so the change of side must come from
    // the listener's orientation.
    camera->transform().SetEulerAngles({0, 180, 0});  // turned round: now on the left
    Level turned = Measure();
    EXPECT_GT(turned.left, turned.right * 2);
}

TEST_F(LoopbackTest, AnAudioListenerTakesOverFromTheCamera) {
    GameObject* camera = t.world().CreateObject("Camera");
    camera->tag = "MainCamera";
    GameObject* ears = t.world().CreateObject("Ears");
    // The listener is 1 m from the source while the camera at the origin is 51 m away, so the
    // level tells which of them is hearing.
    ears->transform().localPosition = {0, 0, 50};
    ears->AddComponent<AudioListener>();
    AudioSource* s = Source(Sine(300), {0, 0, 51});
    s->spatialBlend = 1;
    s->Play();
    double atListener = Measure().both();
    // Only the listener component is switched off; the next rendered mix must already use the
    // camera.
    ears->GetComponent<AudioListener>()->SetEnabled(false);  // back to the camera, 51 m away
    EXPECT_LT(Measure().both(), atListener * 0.05);
}

TEST_F(LoopbackTest, DieselEngineFollowsRunningAndPitchesWithRpm) {
    GameObject* truck = t.world().CreateObject("Truck");
    auto* engine = truck->AddComponent<DieselEngineSound>();
    // Not positioned, so the level does not depend on where the listener is.
    engine->spatialBlend = 0;
    t.Step();
    EXPECT_FALSE(engine->idleSource->isPlaying());
    engine->running = true;
    engine->rpm = 2000;
    t.Step(30);
    EXPECT_TRUE(engine->idleSource->isPlaying());
    // 2000 rpm must play the idle clip at twice its natural speed.
    EXPECT_FLOAT_EQ(engine->idleSource->pitch, 2.f);
    EXPECT_GT(Measure().both(), 0.01);
    engine->load = 1;
    // Under full load the sound moves from the idle source to the loaded one. The volumes are
    // given 120 steps to get there.
    t.Step(120);
    EXPECT_GT(engine->loadedSource->volume, 0.9f * engine->volume);
    EXPECT_LT(engine->idleSource->volume, 0.05f);
    engine->running = false;
    // Both sources must have stopped, and not just gone quiet, once these steps have passed.
    t.Step(60);
    EXPECT_FALSE(engine->idleSource->isPlaying());
    EXPECT_FALSE(engine->loadedSource->isPlaying());
}

TEST(AudioNullBackend, HeadlessRunsOpenTheNullDeviceAndPlay) {
    test::TestWorld t;
    AudioSystem& audio = AudioSystem::Of(t.world());
    EXPECT_TRUE(audio.hasDevice()) << "ALSOFT_DRIVERS=null gives a device without a sound card";
    GameObject* go = t.world().CreateObject("Radio");
    auto* s = go->AddComponent<AudioSource>();
    s->clip = Sine(440);
    s->loop = true;
    EXPECT_FALSE(s->isPlaying()) << "no clip when it was enabled: nothing started";
    s->Play();
    EXPECT_TRUE(s->isPlaying());
    // The mixer takes writes on this backend too, though no sound is heard.
    EXPECT_TRUE(audio.mixer().SetFloat("MasterLowpass", 3000));
    t.Step(3);
    EXPECT_TRUE(s->isPlaying());
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
}

TEST(AudioSilent, WithoutADeviceSourcesKeepTime) {
    // Each step is 0.1 s, so three steps put the 0.5 s clip at 0.3 s.
    test::TestWorld t(0.1f);
    AudioSystem& audio = AudioSystem::OpenSilent(t.world());
    EXPECT_FALSE(audio.hasDevice());
    GameObject* go = t.world().CreateObject("Horn");
    auto* once = go->AddComponent<AudioSource>();
    auto* looped = go->AddComponent<AudioSource>();
    once->clip = looped->clip = Sine(300, 0.5f);
    looped->loop = true;
    once->Play();
    looped->Play();
    t.Step(3);
    EXPECT_TRUE(once->isPlaying());
    EXPECT_NEAR(once->time(), 0.3f, 1e-3);
    once->Pause();
    EXPECT_FALSE(once->isPlaying());
    // One second passes while the source is paused. It resumes from 0.3 s, and the three steps
    // after that take it to 0.6 s, past its end.
    t.Step(10);
    once->UnPause();
    t.Step(3);
    EXPECT_FALSE(once->isPlaying()) << "the clip ran out after its 0.5 s";
    // By now 16 steps, or 1.6 s, have passed: more than three times the clip's length, so only
    // looping keeps it playing.
    EXPECT_TRUE(looped->isPlaying());
    EXPECT_TRUE(audio.mixer().SetFloat("MasterVolume", -10));
}

}  // namespace
}  // namespace boleia
