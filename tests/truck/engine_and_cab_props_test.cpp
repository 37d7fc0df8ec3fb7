// The truck's smaller systems: extra engine sounds, fan and shaking parts, the stopped lamp,
// the centre of mass marker, mirror render rates and textures, the cable curve and its tube,
// and the mud flap's corners.
#include <gtest/gtest.h>

#include "content/vehicles/GameVehicles.h"
#include "platform/audio/sound_bank.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_settings.h"
#include "support/test_world.h"
#include "truck/AntenaPos.h"
#include "truck/AntenaPx.h"
#include "truck/CenterOfMass.h"
#include "truck/CheckVehicleMovement.h"
#include "truck/EngineSouds.h"
#include "truck/Lameiro.h"
#include "truck/MotorVibration.h"
#include "truck/Retrovisor.h"
#include "truck/TubeRenderer.h"

namespace boleia {
namespace {

// [SECTION] EngineSouds

struct SoundRig {
    // The rig writes controller fields by hand and runs EngineSouds one frame at a time, so a test
    // decides exactly which change the component sees between two updates.
    test::TestWorld tw{0.02f};
    VehicleController* car = nullptr;
    EngineSouds* e = nullptr;
    SoundRig() {
        World& w = tw.world();
        AudioSystem::OpenSilent(w);
        GameObject* root = w.CreateObject("Caminhao");
        root->AddComponent<Rigidbody>();
        car = root->AddComponent<VehicleController>();
        // With external inputs the controller leaves its input fields to the test instead of
        // reading the player's controls over them.
        car->externalInputs = true;
        e = root->AddComponent<EngineSouds>();
        e->car = car;
        auto source = [&](const char* name, std::shared_ptr<AudioClip> clip, bool loop) {
            auto* s = w.CreateObject(name, &root->transform())->AddComponent<AudioSource>();
            // A source that played on awake would make isPlaying() true without EngineSouds having
            // asked for it.
            s->playOnAwake = false;
            s->clip = std::move(clip);
            s->loop = loop;
            return s;
        };
        e->startSound = source("Partida", SoundBank::EngineStart(), false);
        e->stopSound = source("Parada", SoundBank::EngineStop(), false);
        e->reverseSound = source("Re", SoundBank::ReverseBeeper(), true);
        e->usarTurbo = true;
        e->turboSound = source("Turbo", SoundBank::TurboWhistle(), true);
        e->freioArSound = source("FreioAr", SoundBank::AirBrakeHiss(), false);
        e->handbrakeOnSound = source("FreioMaoLiga", SoundBank::HandbrakeOn(), false);
        e->handbrakeOffSound = source("FreioMaoSolta", SoundBank::HandbrakeOff(), false);
        e->freioMotorSound = source("FreioMotor", SoundBank::EngineBrake(), true);
        // These steps let the components start and EngineSouds take note of the engine's first
        // state. The start sound may already be playing afterwards, which is why a test that
        // watches it stops it first.
        tw.Step(2);
    }
    // One frame with these brake inputs; the controller's own reading is bypassed.
    void Brake(float value) {
        // Update() is called directly rather than stepping the world, because a step would also
        // run the controller, which may rest the brake input before the sound code has read it.
        car->brakeInput = value;
        e->Update();
    }
};

TEST(EngineSoudsTest, AirBrakeHissOnlyWhenThePedalWasPressedHard) {
    // The hiss needs two things: the earlier value must have been high enough, and the new one low
    // enough. Going from 0.15 to 0 fails the first, so that limit lies between 0.15 and 0.25.
    // Going from 0.25 to 0.1 fails the second while 0.25 to 0.05 passes, so 0.1 itself does not
    // yet count as released.
    struct Case {
        float from, to;
        bool hiss;
    } cases[] = {{0.15f, 0.0f, false},
                 {0.25f, 0.05f, true},
                 {0.25f, 0.1f, false},
                 {0.9f, 0.0f, true},
                 {0.05f, 0.0f, false}};
    for (const Case& c : cases) {
        // A fresh rig for each row keeps the pedal value remembered from the previous row out of
        // this one.
        SoundRig r;
        r.Brake(c.from);
        // Silenced between the two frames, so the check below can only see a hiss caused by the
        // second brake value.
        r.e->freioArSound->Stop();
        r.Brake(c.to);
        EXPECT_EQ(r.e->freioArSound->isPlaying(), c.hiss) << c.from << " -> " << c.to;
    }
}

TEST(EngineSoudsTest, StartAndStopSoundsFollowTheEngineState) {
    SoundRig r;
    // Clears whatever the rig's own start-up steps set playing, so that the later checks see only
    // new plays.
    r.e->startSound->Stop();
    // Stopped and started again before the frame: nothing changed, nothing plays.
    r.car->engineRunning = false;
    r.car->engineRunning = true;
    r.e->Update();
    EXPECT_FALSE(r.e->startSound->isPlaying());
    EXPECT_FALSE(r.e->stopSound->isPlaying());
    // From here each change lasts over an Update(), so it is seen as a real transition: running to
    // stopped plays the stop sound only, and stopped to running plays the start sound.
    r.car->engineRunning = false;
    r.e->Update();
    EXPECT_TRUE(r.e->stopSound->isPlaying());
    EXPECT_FALSE(r.e->startSound->isPlaying());
    r.car->engineRunning = true;
    r.e->Update();
    EXPECT_TRUE(r.e->startSound->isPlaying());
}

TEST(EngineSoudsTest, ReverseBeeperHandbrakeAndEngineBrake) {
    SoundRig r;
    r.car->direction = -1;
    r.e->Update();
    EXPECT_TRUE(r.e->reverseSound->isPlaying());
    // The direction is still -1 here, so this shows that neutral wins over the reverse direction
    // rather than that the direction changed.
    r.car->NGear = true;
    r.e->Update();
    EXPECT_FALSE(r.e->reverseSound->isPlaying()) << "neutral silences the beeper";
    r.car->handbrakeInput = 1;
    r.e->Update();
    // The step to 1 plays the handbrake-on sound. It is stopped here so that the release below can
    // be shown not to play it again.
    r.e->handbrakeOnSound->Stop();
    // The inputs 1, 0.49 and 0.5 cross the threshold down and then up again by the smallest useful
    // amounts: 0.49 is released, 0.5 is set.
    r.car->handbrakeInput = 0.49f;
    r.e->Update();
    EXPECT_TRUE(r.e->handbrakeOffSound->isPlaying());
    EXPECT_FALSE(r.e->handbrakeOnSound->isPlaying());
    r.car->handbrakeInput = 0.5f;
    r.e->Update();
    EXPECT_TRUE(r.e->handbrakeOnSound->isPlaying()) << "the threshold itself counts as set";
    // The engine brake sound is a loop, so it has to be started and stopped with the flag; it
    // would not end by itself as the one-shot sounds do.
    r.car->engineBrakeWorking = true;
    r.e->Update();
    EXPECT_TRUE(r.e->freioMotorSound->isPlaying());
    r.car->engineBrakeWorking = false;
    r.e->Update();
    EXPECT_FALSE(r.e->freioMotorSound->isPlaying());
}

TEST(EngineSoudsTest, TurboWhistleFollowsRpm) {
    SoundRig r;
    // The expected values come from t = (rpm - min) / (max - min), held to 0..1, with volume t and
    // pitch 1 + 0.5 t. At 3500 rpm between 2000 and 5000, t is 1500 / 3000 = 0.5, giving volume
    // 0.5 and pitch 1.25; 9000 rpm is held at t = 1. The last row has an empty range, which must
    // give 0 and not a division by zero.
    struct Case {
        float minRpm, maxRpm, rpm, volume, pitch;
    } cases[] = {{2000, 5000, 3500, 0.5f, 1.25f},
                 {2000, 5000, 1000, 0, 1},
                 {2000, 5000, 9000, 1, 1.5f},
                 {3000, 3000, 4000, 0, 1}};
    for (const Case& c : cases) {
        r.e->rpmMinTurbo = c.minRpm, r.e->rpmMaxTurbo = c.maxRpm;
        // Only EngineSouds runs between this line and the checks, so the controller has no chance
        // to compute another engine speed.
        r.car->engineRPM = c.rpm;
        r.e->Update();
        // The loop keeps running even at volume 0, so the whistle fades in and out with the engine
        // speed; only switching the engine off stops the source, as checked after the loop.
        EXPECT_TRUE(r.e->turboSound->isPlaying());
        EXPECT_NEAR(r.e->turboSound->volume, c.volume, 1e-5) << c.rpm;
        EXPECT_NEAR(r.e->turboSound->pitch, c.pitch, 1e-5) << c.rpm;
    }
    r.car->engineRunning = false;
    r.e->Update();
    EXPECT_FALSE(r.e->turboSound->isPlaying());
}

// [SECTION] MotorVibration

TEST(MotorVibrationTest, FanRunsDownSlowlyAndPartsKeepTheirFirstRestPosition) {
    test::TestWorld tw{0.02f};
    GameObject* root = tw.world().CreateObject("Caminhao");
    // A kinematic body is not moved by gravity or forces, so the truck stays put during the long
    // runs below.
    root->AddComponent<Rigidbody>()->isKinematic = true;
    auto* car = root->AddComponent<VehicleController>();
    car->externalInputs = true;
    Transform* fan = &tw.world().CreateObject("Ventoinha", &root->transform())->transform();
    Transform* pipe = &tw.world().CreateObject("Escapamento", &root->transform())->transform();
    pipe->localPosition = {1, 2, 3};
    auto* v = root->AddComponent<MotorVibration>();
    v->carController = car;
    v->ventoinhaTransform = fan;
    // The same part twice: a second record taken while the part is already shaking would store a
    // displaced position as its rest.
    v->objetosQueVibram = {pipe, pipe};
    // The rest positions are stored on the first step, before the engine is switched on.
    tw.Step();
    ASSERT_EQ(v->posicoesOriginais.size(), 1u) << "a part listed twice is stored once";
    EXPECT_EQ(v->posicoesOriginais[0].posicao, Vector3(1, 2, 3));
    car->engineRunning = true;
    tw.StepSeconds(5);
    EXPECT_GT(v->currentFanSpeed, 700);
    // The shaking is an offset around the stored rest, so even after five seconds the part is
    // still within 0.005 of it and has not wandered off.
    EXPECT_LT(glm::length(pipe->localPosition - Vector3(1, 2, 3)), 0.005f);
    car->engineRunning = false;
    const float before = v->currentFanSpeed;
    tw.StepSeconds(0.5f);
    // Rate 2 per second: after half a second about e^-1 of the speed is left, still turning.
    EXPECT_NEAR(v->currentFanSpeed / before, std::exp(-1.f), 0.02f);
    // For unit quaternions the absolute dot product is 1 when both are the same rotation and
    // smaller the further they are apart; abs() is needed because q and -q are the same rotation.
    const Quaternion a = fan->localRotation;
    tw.Step();
    EXPECT_LT(std::abs(glm::dot(a, fan->localRotation)), 1 - 1e-7f) << "the fan still turns";
    // Ten more seconds at a rate of 2 per second leave about e^-20, or 2e-9, of the speed, far
    // below the limit checked next.
    tw.StepSeconds(10);
    EXPECT_LT(v->currentFanSpeed, 0.01f);
    EXPECT_LT(glm::length(pipe->localPosition - Vector3(1, 2, 3)), 1e-5f) << "back at rest";
}

TEST(MotorVibrationTest, NoiseStaysInItsRange) {
    // The odd step size keeps the samples off whole numbers after the first one, where gradient
    // noise would give the same value every time, and the range covers negative coordinates too.
    for (float x = -3; x < 3; x += 0.173f) {
        const float n = MotorVibration::PerlinNoise(x, 0.5f * x);
        EXPECT_GE(n, 0);
        EXPECT_LE(n, 1);
    }
    // The same coordinates must give the same value, so the shaking depends on its inputs and not
    // on hidden state.
    EXPECT_EQ(MotorVibration::PerlinNoise(1.3f, 2.7f), MotorVibration::PerlinNoise(1.3f, 2.7f));
}

// [SECTION] Body helpers

TEST(BodyHelpersTest, StoppedLampAndCentreOfMassAndAntenna) {
    test::TestWorld tw{0.02f};
    GameObject* root = tw.world().CreateObject("Caminhao");
    auto* rb = root->AddComponent<Rigidbody>();
    // Gravity would give the body a speed of its own, and the lamp would then be hidden before the
    // test sets the truck moving.
    rb->useGravity = false;
    GameObject* lamp = tw.world().CreateObject("Luz");
    auto* check = root->AddComponent<CheckVehicleMovement>();
    // The rigidbody is not assigned here; the check after the steps shows that the component finds
    // the one on its own object.
    check->objectToDisable = lamp;
    GameObject* marker = tw.world().CreateObject("CentroDeMassa", &root->transform());
    marker->transform().localPosition = {0, 0.8f, -1};
    auto* com = root->AddComponent<CenterOfMass>();
    com->com = &marker->transform();
    com->rb = rb;
    GameObject* antenna = tw.world().CreateObject("Antena", &root->transform());
    antenna->transform().localPosition = {0, 3, 1};
    antenna->AddComponent<AntenaPos>();
    // AntenaPos takes its rest position and CenterOfMass applies the marker in these steps, so
    // both have to run before the objects are moved below.
    tw.Step(2);
    EXPECT_EQ(check->vehicleRigidbody.get(), rb);
    EXPECT_TRUE(lamp->activeSelf());
    EXPECT_EQ(rb->centerOfMass(), Vector3(0, 0.8f, -1));
    rb->SetVelocity({0, 0, 2});
    // Antenna and marker are both moved, with opposite results: the antenna is put back to where
    // it started, while the centre of mass follows its marker to the new place.
    antenna->transform().localPosition = {5, 5, 5};
    marker->transform().localPosition = {0, 1, 0};
    tw.Step();
    EXPECT_FALSE(lamp->activeSelf()) << "hidden while moving";
    EXPECT_EQ(rb->centerOfMass(), Vector3(0, 1, 0));
    EXPECT_EQ(antenna->transform().localPosition, Vector3(0, 3, 1));
}

// [SECTION] Retrovisor

struct MirrorRig {
    // With 1/60 s steps, 60 steps are one second, so render counts can be compared directly with
    // rates per second.
    test::TestWorld tw{1.f / 60};
    Retrovisor* m = nullptr;
    explicit MirrorRig(int fps, bool always = false) {
        GameObject* root = tw.world().CreateObject("Caminhao");
        auto camera = [&](const char* name) {
            return tw.world().CreateObject(name, &root->transform())->AddComponent<Camera>();
        };
        Camera* l = camera("CameraEsquerda");
        Camera* r = camera("CameraDireita");
        // The root is switched off while Retrovisor is added and filled in, so its enabling code
        // first runs at SetActive(true) below, with cameras, rate and material already set.
        root->SetActive(false);
        m = root->AddComponent<Retrovisor>();
        m->cameraEsquerda = l;
        m->cameraDireita = r;
        m->fpsPorRetrovisor = fps;
        m->sempreAtiva = always;
        m->materialEsquerdo = Material::Create("Unlit");
        root->SetActive(true);
    }
};

TEST(RetrovisorTest, EachMirrorRendersOnAlternateFramesAtMostAtItsRate) {
    // Mirrors take turns, so at 60 frames a second each can get at most 30 renders, whatever rate
    // it asks for: 60 gives 30. A rate of 0 is treated as 1, so the mirror still refreshes.
    struct Case {
        int fps, maxPerSecond;
    } cases[] = {{15, 15}, {30, 30}, {60, 30}, {1, 1}, {0, 1}};
    for (const Case& c : cases) {
        MirrorRig r(c.fps);
        r.tw.Step(2);  // the renders on start
        const int l0 = r.m->rendersEsquerda(), r0 = r.m->rendersDireita();
        EXPECT_GE(l0, 1) << "rendered right after start";
        r.tw.Step(120);  // two seconds
        const int left = r.m->rendersEsquerda() - l0, right = r.m->rendersDireita() - r0;
        // Two seconds allow twice the rate, plus one render that falls on the edge of the window.
        // The lower limit is only half of that: for 15 the accepted counts are 15 to 31.
        EXPECT_LE(left, 2 * c.maxPerSecond + 1) << c.fps;
        EXPECT_LE(right, 2 * c.maxPerSecond + 1) << c.fps;
        EXPECT_GE(left, c.maxPerSecond) << c.fps;
        EXPECT_GE(right, c.maxPerSecond) << c.fps;
    }
}

// The low-power quality level holds each mirror to its 10 redraws a second even when the
// mirror itself would allow more; the other levels leave the mirror's own rate alone.
TEST(RetrovisorTest, TheQualityLevelCapsTheMirrorRate) {
    // The expected rate is the smallest of the mirror's own rate, the 30 left by taking turns and,
    // at level 0, the cap of 10. The row {0, 5, 5} shows that the cap never raises a slower
    // mirror.
    struct Case {
        int level, fps, perSecond;
    } cases[] = {{0, 15, 10}, {0, 60, 10}, {0, 5, 5}, {1, 15, 15}, {2, 60, 30}};
    for (const Case& c : cases) {
        MirrorRig r(c.fps);
        // Set before the first step, so the whole count is taken under one level.
        RenderSettings::Of(r.tw.world()).qualityLevel = c.level;
        r.tw.Step(2);
        const int l0 = r.m->rendersEsquerda(), r0 = r.m->rendersDireita();
        r.tw.Step(120);  // two seconds
        for (int n : {r.m->rendersEsquerda() - l0, r.m->rendersDireita() - r0}) {
            // Here the count is held to one render either way: at 10 per second, 19 to 21 in two
            // seconds.
            EXPECT_LE(n, 2 * c.perSecond + 1) << "level " << c.level << ", " << c.fps << " fps";
            EXPECT_GE(n, 2 * c.perSecond - 1) << "level " << c.level << ", " << c.fps << " fps";
        }
    }
}

TEST(RetrovisorTest, TexturesAreSmallAndCheapAndReachTheGlass) {
    MirrorRig r(15);
    // No step has run yet: the textures exist as soon as the component is enabled, which the rig's
    // constructor does.
    ASSERT_TRUE(r.m->rtEsquerda && r.m->rtDireita);
    EXPECT_EQ(r.m->rtEsquerda->width(), 320);
    EXPECT_EQ(r.m->rtEsquerda->height(), 180);
    EXPECT_EQ(r.m->rtEsquerda->depth(), 16);
    EXPECT_EQ(r.m->rtEsquerda->format(), RenderTextureFormat::RGB565);
    Camera* cam = r.m->cameraEsquerda.get();
    // The camera component stays disabled so the normal frame does not draw it; Retrovisor renders
    // it when its turn comes.
    EXPECT_FALSE(cam->enabled());
    EXPECT_FALSE(cam->allowHDR);
    EXPECT_FALSE(cam->allowMSAA);
    EXPECT_EQ(cam->fieldOfView, 60);
    EXPECT_EQ(cam->nearClipPlane, 0.35f);
    EXPECT_EQ(cam->farClipPlane, 100);
    EXPECT_EQ(cam->targetTexture, r.m->rtEsquerda);
    // The texture is set under both property names, so the glass shows it whichever of the two its
    // shader reads.
    EXPECT_EQ(r.m->materialEsquerdo->GetTexture("_BaseMap").renderTexture, r.m->rtEsquerda);
    EXPECT_EQ(r.m->materialEsquerdo->GetTexture("_MainTex").renderTexture, r.m->rtEsquerda);
    // Enabled again: a new texture, the old one released.
    auto old = r.m->rtEsquerda;
    r.m->gameObject().SetActive(false);
    r.m->gameObject().SetActive(true);
    EXPECT_NE(r.m->rtEsquerda, old);
}

TEST(RetrovisorTest, AlwaysOnCamerasAreNeverRenderedByHand) {
    MirrorRig r(15, true);
    // The renders on start would count as renders by hand, so they are switched off to make the
    // expected count exactly zero.
    r.m->renderizarAoIniciar = false;
    r.tw.Step(60);
    EXPECT_EQ(r.m->rendersEsquerda(), 0);
    EXPECT_EQ(r.m->rendersDireita(), 0);
    EXPECT_TRUE(r.m->cameraEsquerda->enabled());
}

// [SECTION] AntenaPx and TubeRenderer

TEST(AntenaPxTest, ResolutionGivesThePointsAlongTheCurveWithoutItsEnd) {
    test::TestWorld tw{0.02f};
    World& w = tw.world();
    auto point = [&](const char* name, Vector3 at) {
        GameObject* go = w.CreateObject(name);
        go->transform().localPosition = at;
        return &go->transform();
    };
    const Vector3 A(0, 0, 0), B(0, 2, 0), C(4, 2, 0), D(4, 0, 0);
    GameObject* line = w.CreateObject("Linha");
    // Moving the line object away from the origin makes world and local coordinates differ; at the
    // origin a missing conversion would go unnoticed.
    line->transform().localPosition = {10, 0, 0};
    line->AddComponent<MeshFilter>();
    line->AddComponent<MeshRenderer>();
    auto* tube = line->AddComponent<TubeRenderer>();
    auto* px = line->AddComponent<AntenaPx>();
    px->startPoint = point("A", A);
    px->controlPointStart = point("B", B);
    px->controlPointEnd = point("C", C);
    px->endPoint = point("D", D);
    px->tube = tube;
    // A resolution of 0.25 is the step in t: 1 / 0.25 = 4 points at t = 0, 0.25, 0.5 and 0.75. The
    // end point at t = 1 is not among them.
    px->resolution = 0.25f;
    tw.Step();
    ASSERT_EQ(px->loops, 4);
    ASSERT_EQ(px->pontos.size(), 4u);
    const float ts[] = {0, 0.25f, 0.5f, 0.75f};
    for (int i = 0; i < 4; ++i) {
        const float t = ts[i], u = 1 - t;
        // The cubic Bézier formula, with the control points B and C pulling the curve up. At t =
        // 0.5 the weights are 1/8, 3/8, 3/8 and 1/8, which gives (2, 1.5, 0).
        const Vector3 want = u * u * u * A + 3 * u * u * t * B + 3 * u * t * t * C + t * t * t * D;
        EXPECT_LT(glm::length(px->pontos[size_t(i)] - want), 1e-5f) << "t = " << t;
    }
    // The tube carries the points into its own space: a ring of 3 around each of the 4.
    ASSERT_NE(tube->mesh, nullptr);
    EXPECT_GE(tube->mesh->vertexCount(), 4 * 3);
    Vector3 lo(1e9f), hi(-1e9f);
    for (const Vector3& v : tube->mesh->vertices()) lo = glm::min(lo, v), hi = glm::max(hi, v);
    EXPECT_NEAR(lo.x, -10, 0.05f) << "local space: the line object stands at x = 10";
    // The last point, at t = 0.75, has x = 3.375 in the world, or -6.625 here. The limit of -6.6
    // therefore leaves only a little room for the tube's thickness and would fail if the end point
    // at x = 4 were included.
    EXPECT_LT(hi.x, -10 + 3.4f);
    EXPECT_EQ(line->GetComponent<MeshFilter>()->mesh, tube->mesh);

    px->resolution = 0.1f;
    // Start() is run again by hand because that is where the count is worked out. 0.1f is slightly
    // more than a tenth, so the exact quotient is just under 10 and simply cutting it off would
    // lose a point.
    px->Start();
    EXPECT_EQ(px->loops, 10) << "the default resolution gives ten points";
}

// [SECTION] Lameiro

TEST(LameiroTest, CornersFollowTheMarkersInTheirOrder) {
    test::TestWorld tw{0.02f};
    GameObject* flap = tw.world().CreateObject("ParaBarro");
    // The flap stands at x = 1 and the markers start there too, so a vertex matches only if the
    // marker's world position is carried into the flap's space.
    flap->transform().localPosition = {1, 0, 0};
    auto* l = flap->AddComponent<Lameiro>();
    l->lameiroMesh = Lameiro::MakeFlapMesh(Vector3(1));
    ASSERT_EQ(l->lameiroMesh->vertexCount(), 8);
    // Vertex order runs A1, B1, A2, B2 and so on, not all the A markers first. Marker 3 is B2: it
    // stands at world (4, 6, 0), so vertex 3 must be (3, 6, 0).
    Ref<Transform>* order[8] = {&l->A1, &l->B1, &l->A2, &l->B2, &l->A3, &l->B3, &l->A4, &l->B4};
    for (int k = 0; k < 8; ++k) {
        GameObject* m = tw.world().CreateObject("M" + std::to_string(k));
        m->transform().localPosition = {1 + float(k), float(k) * 2, 0};
        *order[k] = &m->transform();
    }
    tw.Step();
    const auto& v = l->lameiroMesh->vertices();
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(v[size_t(k)], Vector3(float(k), float(k) * 2, 0)) << "vertex " << k;
}

// [SECTION] On the game's vehicles

TEST(CabPropsOnVehiclesTest, TractorCarriesMirrorsLinesFlapsAndSounds) {
    test::TestWorld tw{0.02f};
    AudioSystem::OpenSilent(tw.world());
    GameObject* v = tw.world().Instantiate(content::MakeGameVehicleTemplate("tractor_unit"),
                                           {0, 1, 0}, QuaternionIdentity());
    tw.Step(3);
    auto* m = v->GetComponent<Retrovisor>();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->cameraEsquerda && m->cameraDireita && m->materialEsquerdo && m->materialDireito);
    EXPECT_GE(m->rendersEsquerda(), 1) << "rendered once right after start";
    // A camera draws a layer only if its bit is set in the mask, so the bit of layer 5 has to be
    // clear.
    EXPECT_EQ(m->camadasRetrovisor & (1u << 5), 0u) << "the HUD is not in the mirrors";
    EXPECT_EQ(v->GetComponentsInChildren<AntenaPx>().size(), 2u) << "air and electric lines";
    EXPECT_EQ(v->GetComponentsInChildren<Lameiro>().size(), 2u);
    EXPECT_NE(v->GetComponent<EngineSouds>(), nullptr);
    EXPECT_NE(v->GetComponent<MotorVibration>()->ventoinhaTransform, nullptr);
    EXPECT_NE(v->transform().FindDescendant("Antena")->GetComponent<AntenaPos>(), nullptr);
    auto* rb = v->GetComponent<Rigidbody>();
    // The body's centre of mass is in the truck's own space, so it is compared with the marker's
    // local position and not its world position.
    EXPECT_EQ(rb->centerOfMass(), v->GetComponent<CenterOfMass>()->com->localPosition);
}

}  // namespace
}  // namespace boleia
