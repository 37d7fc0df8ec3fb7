// Lamps, dashboard icons, panel glow, lights by distance and the beacon: what each shows for
// the controller's state, the blink's phase and the beacon's states.
#include <gtest/gtest.h>

#include "content/vehicles/GameVehicles.h"
#include "platform/audio/sound_bank.h"
#include "platform/physics/physics.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "support/test_world.h"
#include "truck/Giroflex.h"
#include "truck/LightsIndicator.h"
#include "truck/Luzes.h"
#include "truck/LuzesDistancia.h"
#include "truck/PainelEmission.h"

namespace boleia {
namespace {

using T = Luzes::LightType;

// A controller and one lamp of each kind on a bare object, stepped by hand.
struct LampRig {
    test::TestWorld tw{0.02f};
    VehicleController* car = nullptr;
    // Two separate materials, because Shows() tells lit from dark by which of them the mesh holds
    // and not by how they look.
    std::shared_ptr<Material> on = Material::Create(), off = Material::Create();

    LampRig() {
        GameObject* root = tw.world().CreateObject("Carro");
        root->AddComponent<Rigidbody>()->isKinematic = true;  // a remote copy: no simulation
        car = root->AddComponent<VehicleController>();
        car->externalInputs = true;
        car->engineRunning = false;
    }
    // The lamp is not handed its controller: it is created under the car and has to find it
    // through the hierarchy.
    Luzes* Lamp(T type, Light* beam = nullptr) {
        GameObject* go = tw.world().CreateObject("Lampada", &car->transform());
        auto* l = go->AddComponent<Luzes>();
        l->mesh = go->AddComponent<MeshRenderer>();
        l->on = on;
        l->off = off;
        l->lightType = type;
        l->luzReal = beam;
        return l;
    }
    bool Shows(const Luzes* l) const { return l->mesh->sharedMaterials.front() == on; }
};

struct LampCase {
    const char* what;
    T type;
    bool low, high;
    float brake;
    int direction;
    bool lit;
};

TEST(LuzesTest, EachKindOfLampLightsForItsOwnCondition) {
    // Rows also switch on inputs that must not matter: the head lamp with no beam has the brake
    // pressed and reverse engaged, and the external lamp has everything on yet stays dark, since
    // it does not follow the controller. The two brake rows place the limit at 0.1, with 0.1
    // itself lit.
    const LampCase cases[] = {
        {"brake lamp at exactly 0.1", T::BrakeLight, false, false, 0.1f, 1, true},
        {"brake lamp just under 0.1", T::BrakeLight, false, false, 0.0999f, 1, false},
        {"head lamp on low beam", T::HeadLight, true, false, 0, 1, true},
        {"head lamp on high beam", T::HeadLight, false, true, 0, 1, true},
        {"head lamp with no beam", T::HeadLight, false, false, 1, -1, false},
        {"park lamp on low beam", T::ParkLight, true, false, 0, 1, true},
        {"park lamp on high beam only", T::ParkLight, false, true, 0, 1, false},
        {"high-beam lamp on high beam", T::HighBeamHeadLight, false, true, 0, 1, true},
        {"high-beam lamp on low beam", T::HighBeamHeadLight, true, false, 0, 1, false},
        {"reverse lamp reversing", T::ReverseLight, false, false, 0, -1, true},
        {"reverse lamp going forward", T::ReverseLight, true, true, 1, 1, false},
        {"external lamp with everything on", T::External, true, true, 1, -1, false},
    };
    for (const LampCase& c : cases) {
        LampRig rig;
        Luzes* lamp = rig.Lamp(c.type);
        rig.car->lowBeamHeadLightsOn = c.low;
        rig.car->highBeamHeadLightsOn = c.high;
        rig.car->brakeInput = c.brake;
        rig.car->direction = c.direction;
        // These steps let the components start; the check below reads what the lamp shows after
        // the one further step.
        rig.tw.Step(2);
        rig.car->brakeInput = c.brake;  // the controller rests its inputs while idle
        rig.tw.Step();
        EXPECT_EQ(rig.Shows(lamp), c.lit) << c.what;
    }
}

TEST(LuzesTest, HeadLampBeamTakesTheHighBeamShapeWheneverHighIsOn) {
    // Low beam is weaker and wider, 2 at 70 degrees, and high beam stronger and narrower, 3.5 at
    // 40. With both on the high values win; they are not added or averaged.
    struct Case {
        bool low, high, enabled;
        float intensity, angle;
    } cases[] = {{false, false, false, 0, 0},
                 {true, false, true, 2, 70},
                 {false, true, true, 3.5f, 40},
                 {true, true, true, 3.5f, 40}};
    for (const Case& c : cases) {
        LampRig rig;
        GameObject* beamObject = rig.tw.world().CreateObject("Luz");
        auto* beam = beamObject->AddComponent<Light>();
        beam->type = LightType::Spot;
        // Starts switched off, so an enabled beam can only be the lamp's doing.
        beam->SetEnabled(false);
        rig.Lamp(T::HeadLight, beam);
        rig.car->lowBeamHeadLightsOn = c.low;
        rig.car->highBeamHeadLightsOn = c.high;
        rig.tw.Step();
        EXPECT_EQ(beam->enabled(), c.enabled) << c.low << c.high;
        // A beam that is off has no set intensity or angle; the zeros in that row are only
        // fillers.
        if (!c.enabled) continue;
        EXPECT_FLOAT_EQ(beam->intensity, c.intensity);
        EXPECT_FLOAT_EQ(beam->spotAngle, c.angle);
    }
}

TEST(LuzesTest, HazardBlinksBothSignalsInPhaseOnAOneSecondCycleWithOneClickPerLitHalf) {
    LampRig rig;
    GameObject* sound = rig.tw.world().CreateObject("Clique");
    auto* click = sound->AddComponent<AudioSource>();
    click->playOnAwake = false;
    click->clip = SoundBank::IndicatorClick();
    Luzes* left = rig.Lamp(T::IndicatorE);
    Luzes* right = rig.Lamp(T::IndicatorD);
    // Only one of the two lamps gets the sound. Both blink in phase, so a second source would
    // click at the same moments.
    left->indicatorSound = click;
    rig.car->indicatorsOn = IndicatorsOn::All;
    int litSteps = 0, clicks = 0;
    bool wasPlaying = false;
    for (int step = 0; step < 150; ++step) {  // three seconds of 0.02 s steps
        rig.tw.Step();
        ASSERT_EQ(rig.Shows(left), rig.Shows(right)) << "out of phase at step " << step;
        // The timer runs through one second and the lamp is lit during its first half. A timer of
        // 0.48 is lit and one of 0.5 is already dark.
        EXPECT_EQ(rig.Shows(left), left->localIndicatorTimer < 0.5f) << step;
        // Adds 1 for each lit step. One cycle is 50 steps with 25 lit, so three cycles give 75;
        // the tolerance of 3 allows one step per cycle for rounding in the timer.
        litSteps += rig.Shows(left);
        // Counts the moments when playing begins, so a click that lasts over several steps is
        // counted once.
        if (click->isPlaying() && !wasPlaying) ++clicks;
        wasPlaying = click->isPlaying();
    }
    EXPECT_NEAR(litSteps, 75, 3);
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(left->indicatorsOn, IndicatorsOn::All);
    // Off: both dark at once and silent.
    rig.car->indicatorsOn = IndicatorsOn::Off;
    rig.tw.Step();
    EXPECT_FALSE(rig.Shows(left));
    EXPECT_FALSE(rig.Shows(right));
    EXPECT_FALSE(click->isPlaying());
}

TEST(LuzesTest, OnlyTheSignalOfTheChosenSideBlinks) {
    for (IndicatorsOn mode : {IndicatorsOn::Left, IndicatorsOn::Right}) {
        LampRig rig;
        Luzes* left = rig.Lamp(T::IndicatorE);
        Luzes* right = rig.Lamp(T::IndicatorD);
        rig.car->indicatorsOn = mode;
        int leftLit = 0, rightLit = 0;
        // Two full cycles, long enough for a blinking lamp to have been lit at least once wherever
        // its phase began.
        for (int i = 0; i < 100; ++i) {
            rig.tw.Step();
            leftLit += rig.Shows(left);
            rightLit += rig.Shows(right);
        }
        // Comparing the two truths checks both directions at once: the chosen side must light and
        // the other must stay dark through every step.
        EXPECT_EQ(leftLit > 0, mode == IndicatorsOn::Left);
        EXPECT_EQ(rightLit > 0, mode == IndicatorsOn::Right);
    }
}

TEST(LuzesTest, InTheMenuSceneTrucksStandWithTheirHazardsOn) {
    // The second scene is built in exactly the same way, so the difference in the result can only
    // come from the scene's name.
    for (const char* scene : {"Menu", "OFFLINE"}) {
        test::TestWorld tw{0.02f};
        VehicleController* car = nullptr;
        // This only stores the builder; it runs inside LoadSceneNow(), which is when car is set.
        // The assertion on car below shows that the scene really was built.
        tw.world().RegisterScene(scene, [&car](World& w) {
            GameObject* root = w.CreateObject("Vitrine");
            root->AddComponent<Rigidbody>()->isKinematic = true;
            car = root->AddComponent<VehicleController>();
            car->externalInputs = true;
            GameObject* lamp = w.CreateObject("Seta", &root->transform());
            // The builder never touches indicatorsOn, and the lamp has no mesh or materials, so
            // the hazards must be switched on by the vehicle's own components.
            lamp->AddComponent<Luzes>()->lightType = T::IndicatorE;
        });
        tw.world().LoadSceneNow(scene);
        tw.Step(2);
        ASSERT_NE(car, nullptr);
        EXPECT_EQ(car->indicatorsOn,
                  std::string(scene) == "Menu" ? IndicatorsOn::All : IndicatorsOn::Off)
            << scene;
    }
}

TEST(LuzesTest, GameTrucksLightOnlyTheirOwnLampsAndATrailerShowsItsTruck) {
    test::TestWorld tw{0.02f};
    Prefab prefab = content::MakeGameVehicleTemplate("tractor_unit");
    GameObject* a = tw.world().Instantiate(prefab, {0, 1, 0}, QuaternionIdentity());
    // A second truck from the same prefab shows whether a lamp reads the controller above it or
    // just any controller in the world.
    GameObject* b = tw.world().Instantiate(prefab, {10, 1, 0}, QuaternionIdentity());
    auto* c = a->GetComponent<VehicleController>();
    c->externalInputs = true;
    b->GetComponent<VehicleController>()->externalInputs = true;
    // Looks a lamp up by its path under the vehicle. A path that does not exist reads as dark.
    auto lit = [](GameObject* v, const char* path) {
        Transform* t = v->transform().Find(path);
        return t && t->gameObject().GetComponent<Luzes>()->lit();
    };
    tw.Step();
    EXPECT_FALSE(lit(a, "Luzes/FarolEsquerdo"));
    // Only the high beam is switched on, so the head lamps and the high-beam lamps light while the
    // park lamps, which follow the low beam alone, stay dark.
    c->highBeamHeadLightsOn = true;
    tw.Step();
    EXPECT_TRUE(lit(a, "Luzes/FarolEsquerdo"));
    EXPECT_TRUE(lit(a, "Luzes/FarolAltoDireito"));
    EXPECT_FALSE(lit(a, "Luzes/LanternaDireita")) << "park lamps go with the low beam";
    EXPECT_FALSE(lit(b, "Luzes/FarolEsquerdo")) << "the other truck stays dark";
    // The lamp's glowing mesh and the light it casts are separate objects, so the light is checked
    // by itself; 40 degrees is the high-beam angle.
    auto* beam = a->transform().Find("Luzes/LuzFarolEsquerdo")->gameObject().GetComponent<Light>();
    EXPECT_TRUE(beam->enabled());
    EXPECT_FLOAT_EQ(beam->spotAngle, 40);
    // The lamps of a trailer keep their look until it is coupled, then show the truck's.
    GameObject* trailer = tw.world().Instantiate(
        content::MakeGameTrailerTemplate("semi_trailer_2axle", content::TrailerBody::Bau),
        {30, 1, 0}, QuaternionIdentity());
    // The truck's low beam is already on before coupling, so the dark trailer lamp below shows
    // that being in the same world is not enough to take over the truck's state.
    c->lowBeamHeadLightsOn = true;
    tw.Step(2);
    EXPECT_FALSE(lit(trailer, "Luzes/LanternaEsquerda"));
    ASSERT_TRUE(content::CoupleTrailer(*c, *trailer->GetComponent<VehicleTrailer>()));
    tw.Step(2);
    EXPECT_TRUE(lit(trailer, "Luzes/LanternaEsquerda"));
}

// [SECTION] Dashboard icons

struct IconRig {
    test::TestWorld tw{0.1f};
    VehicleController* car;
    LightsIndicator* icons;
    IconRig() {
        GameObject* root = tw.world().CreateObject("Carro");
        root->AddComponent<Rigidbody>()->isKinematic = true;
        car = root->AddComponent<VehicleController>();
        car->externalInputs = true;
        GameObject* hud = tw.world().CreateObject("Painel");
        icons = hud->AddComponent<LightsIndicator>();
        // Going through pointers to the references lets one loop give each of the five slots an
        // image of its own.
        for (Ref<Image>* slot :
             {&icons->indicatorLeft, &icons->indicatorRight, &icons->indicatorHazard,
              &icons->indicatorEngine, &icons->indicatorLights})
            *slot = tw.world().CreateObject("Icone", &hud->transform())->AddComponent<Image>();
        icons->Car = car;
        // Only this colour is set. The green, grey, yellow and blue that the tests expect are the
        // component's own defaults.
        icons->EngineOff = {1, 0, 0, 1};
    }
};

TEST(LightsIndicatorTest, ArrowsBlinkByModeAndTheHazardIconStaysSteady) {
    const Color off{0.5f, 0.5f, 0.5f, 1}, on{0, 1, 0, 1};
    struct Case {
        IndicatorsOn mode;
        bool leftBlinks, rightBlinks, hazard;
    } cases[] = {{IndicatorsOn::Off, false, false, false},
                 {IndicatorsOn::Left, true, false, false},
                 {IndicatorsOn::Right, false, true, false},
                 {IndicatorsOn::All, true, true, true}};
    for (const Case& c : cases) {
        IconRig rig;
        rig.car->indicatorsOn = c.mode;
        std::vector<Color> left, right, hazard;
        for (int i = 0; i < 20; ++i) {  // two seconds: the blink's halves are 0.5 s
            rig.tw.Step();
            left.push_back(rig.icons->indicatorLeft->color);
            right.push_back(rig.icons->indicatorRight->color);
            hazard.push_back(rig.icons->indicatorHazard->color);
        }
        auto blinks = [&](const std::vector<Color>& v) {
            // Two seconds are 20 samples, about 10 on and 10 off for a blinking icon. A steady one
            // has 20 of one colour and none of the other, so asking for more than 5 of each
            // separates them with room for the phase.
            return std::count(v.begin(), v.end(), on) > 5 &&
                   std::count(v.begin(), v.end(), off) > 5;
        };
        EXPECT_EQ(blinks(left), c.leftBlinks) << int(c.mode);
        EXPECT_EQ(blinks(right), c.rightBlinks) << int(c.mode);
        if (c.mode == IndicatorsOn::All) {
            // Compares the whole recorded series, so a single step in which the arrows differ
            // fails.
            EXPECT_EQ(left, right) << "both arrows in phase";
        }
        // Every sample has to match, which rules out a hazard icon that blinks along with the
        // arrows.
        for (const Color& h : hazard) EXPECT_EQ(h, c.hazard ? on : off) << int(c.mode);
    }
}

TEST(LightsIndicatorTest, LightsIconShowsHighBeamOverLowAndEngineIconItsState) {
    struct Case {
        bool low, high, running;
        // The high-beam blue wins over the low-beam yellow when both are on. That yellow is 255,
        // 235, 4 in steps of 1/255, written out because colours are compared exactly.
        Color lights, engine;
    } cases[] = {
        {false, false, true, {0.5f, 0.5f, 0.5f, 1}, {0, 1, 0, 1}},
        {true, false, true, {1, 0.92156863f, 0.015686275f, 1}, {0, 1, 0, 1}},
        {false, true, false, {0, 0, 1, 1}, {1, 0, 0, 1}},
        {true, true, false, {0, 0, 1, 1}, {1, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        IconRig rig;
        rig.car->lowBeamHeadLightsOn = c.low;
        rig.car->highBeamHeadLightsOn = c.high;
        rig.tw.Step();
        // Set after the first step, so that nothing the controller does while starting can replace
        // the value before the icon is drawn from it.
        rig.car->engineRunning = c.running;
        rig.tw.Step();
        EXPECT_EQ(rig.icons->indicatorLights->color, c.lights) << c.low << c.high;
        EXPECT_EQ(rig.icons->indicatorEngine->color, c.engine) << c.running;
    }
}

// [SECTION] Panel glow and lights by distance

TEST(PainelEmissionTest, StartsDarkAndSwitchesOnlyMaterialsWithAnEmissionColour) {
    test::TestWorld tw;
    auto lit = Material::Create("Standard"), flat = Material::Create("Unlit");
    // Both materials begin with the keyword on. The first step must then switch it off where there
    // is an emission colour and leave the other as it was.
    lit->EnableKeyword("_EMISSION");
    flat->EnableKeyword("_EMISSION");
    auto* p = tw.world().CreateObject("Painel")->AddComponent<PainelEmission>();
    // The null entry checks that an empty slot does not stop the others from being switched.
    p->paineis = {lit, flat, nullptr};
    tw.Step();
    EXPECT_FALSE(lit->IsKeywordEnabled("_EMISSION"));
    EXPECT_TRUE(flat->IsKeywordEnabled("_EMISSION")) << "no \"_EmissionColor\": left alone";
    p->AtivarEmission();
    EXPECT_TRUE(lit->IsKeywordEnabled("_EMISSION"));
    p->DesativarEmission();
    EXPECT_FALSE(lit->IsKeywordEnabled("_EMISSION"));
}

TEST(LuzesDistanciaTest, ALightAtExactlyTheDistanceIsOff) {
    test::TestWorld tw;
    GameObject* cam = tw.world().CreateObject("Camera");
    // The target is not assigned, so the component has to find the camera by this tag.
    cam->tag = "MainCamera";
    auto* d = tw.world().CreateObject("Luzes")->AddComponent<LuzesDistancia>();
    // The camera stands at the origin and the lights lie along x, so x is the distance. The limit
    // is the component's default of 50, and a light has to be strictly nearer: 49.9 is on and 50
    // is off.
    struct Case {
        float x;
        bool active;
    } cases[] = {{49.9f, true}, {50, false}, {80, false}, {0, true}};
    std::vector<GameObject*> lights;
    for (const Case& c : cases) {
        GameObject* l = tw.world().CreateObject("Luz");
        l->transform().localPosition = {c.x, 0, 0};
        d->luzes.push_back(l->AddComponent<Light>());
        lights.push_back(l);
    }
    d->luzes.push_back(nullptr);  // an empty slot is skipped
    tw.Step();
    EXPECT_EQ(d->alvo.get(), &cam->transform()) << "the main camera by default";
    for (size_t i = 0; i < lights.size(); ++i)
        EXPECT_EQ(lights[i]->activeSelf(), cases[i].active) << cases[i].x;
}

// [SECTION] Beacon, offline

struct BeaconRig {
    // Steps of 0.05 s are shorter than the siren's 0.15 s delay, so the test can look at the
    // beacon both before and after it.
    test::TestWorld tw{0.05f};
    Giroflex* g;
    Button* button;
    BeaconRig() {
        World& w = tw.world();
        GameObject* truck = w.CreateObject("Caminhao");
        GameObject* hud = w.CreateObject("Controles");
        auto* buttons = hud->AddComponent<MobileButtons>();
        button = w.CreateObject("Giroflex", &hud->transform())->AddComponent<Button>();
        // Hidden before the beacon starts, so finding it shown later proves that the beacon took
        // it over.
        button->gameObject().SetActive(false);
        buttons->btnGiroflex = button;
        g = truck->AddComponent<Giroflex>();
        g->sireneObjeto = w.CreateObject("Modelo", &truck->transform());
        g->giroFlex = w.CreateObject("Luzes", &g->sireneObjeto->transform());
        g->audioGiroflex = w.CreateObject("Sirene", &truck->transform());
        g->giroFlex->SetActive(false);
        g->audioGiroflex->SetActive(false);
        // The beacon starts in this step, after its parts and the button exist; it needs both to
        // connect the press to itself. There is no network object here, so it runs on estadoLocal.
        tw.Step();
    }
};

TEST(GiroflexTest, TheButtonCyclesOffLightsAndLightsWithTheSirenAfterTheDelay) {
    BeaconRig rig;
    EXPECT_TRUE(rig.g->isOffline);
    ASSERT_TRUE(rig.button->gameObject().activeSelf()) << "offline the button is shown";
    // The states go 0, 1, 2 and back to 0. In state 2 the lights are on at once but the siren only
    // after the delay; going to 0 silences it without one. The fourth row starts a new round and
    // shows that no delayed siren is left over from the first.
    struct Step {
        int estado;
        bool lights, soundNow, soundLater;
    } steps[] = {{1, true, false, false},
                 {2, true, false, true},
                 {0, false, false, false},
                 {1, true, false, false}};
    for (const Step& s : steps) {
        ASSERT_TRUE(rig.button->Press());
        EXPECT_EQ(rig.g->estadoLocal, s.estado);
        EXPECT_EQ(rig.g->giroFlex->activeSelf(), s.lights) << s.estado;
        EXPECT_EQ(rig.g->audioGiroflex->activeSelf(), s.soundNow) << s.estado;
        rig.tw.Step(5);  // 0.25 s, past the 0.15 s delay
        EXPECT_EQ(rig.g->audioGiroflex->activeSelf(), s.soundLater) << s.estado;
    }
}

TEST(GiroflexTest, WithTheBeaconModelHiddenThePressChangesNothing) {
    BeaconRig rig;
    rig.g->sireneObjeto->SetActive(false);
    // The press is still delivered to the beacon, which has to ignore it.
    rig.button->Press();
    rig.tw.Step(5);
    // The state must stay 0 and not advance unseen, or the beacon would show the wrong state once
    // its model is shown again.
    EXPECT_EQ(rig.g->estadoLocal, 0);
    EXPECT_FALSE(rig.g->giroFlex->activeSelf());
    EXPECT_FALSE(rig.g->audioGiroflex->activeSelf());
}

TEST(GiroflexTest, GameServiceTrucksCarryABeaconAndTheBusHasItsMountEmpty) {
    test::TestWorld tw{0.02f};
    for (auto [file, fitted] :
         {std::pair{"tractor_unit", true}, std::pair{"box_truck", true}, std::pair{"bus", false}}) {
        GameObject* v = tw.world().Instantiate(content::MakeGameVehicleTemplate(file), {0, 1, 0},
                                               QuaternionIdentity());
        auto* g = v->GetComponent<Giroflex>();
        ASSERT_NE(g, nullptr) << file;
        ASSERT_TRUE(g->sireneObjeto && g->giroFlex && g->audioGiroflex) << file;
        // The bus does have all three objects, only with the model switched off, so code that uses
        // them needs no separate check for such vehicles.
        EXPECT_EQ(g->sireneObjeto->activeSelf(), fitted) << file;
        tw.Step();
        g->ToggleEstado();
        EXPECT_EQ(g->estadoLocal, fitted ? 1 : 0) << file;
        // Asks about the whole chain of parents, so lights under a hidden model count as off even
        // if their own switch is on.
        EXPECT_EQ(g->giroFlex->activeInHierarchy(), fitted) << file;
        // Each vehicle is placed at the same spot, so this one is removed, with a step to complete
        // it, before the next appears.
        tw.world().Destroy(v);
        tw.Step();
    }
}

}  // namespace
}  // namespace boleia
