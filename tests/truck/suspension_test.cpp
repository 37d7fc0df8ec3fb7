// Axle heights: modelled and saved heights, clamping of stored values, shared keys per model,
// the panel's hold buttons and truck/trailer switch, and a lifted axle leaving the road.
#include <gtest/gtest.h>

#include "content/vehicles/GameVehicles.h"
#include "platform/audio/sound_bank.h"
#include "platform/physics/physics.h"
#include "support/test_world.h"
#include "truck/SuspensaoUIDinamica.h"

namespace boleia {
namespace {

// A vehicle "Caminhao(Clone)" with two axles of two mounts at `mount` m, tagged `tag`.
AxleSuspensionController* MakeVehicle(World& w, float mount = 0.5f, const char* tag = "Truck") {
    // The "(Clone)" suffix is deliberate: the save key is built from the object's name without it,
    // giving "Suspensao_Caminhao".
    GameObject* v = w.CreateObject("Caminhao(Clone)");
    v->tag = tag;
    auto* s = v->AddComponent<AxleSuspensionController>();
    for (int i = 0; i < 2; ++i) {
        Axle a;
        a.nome = "Eixo " + std::to_string(i + 1);
        // The limits follow the mount height: with the default 0.5 they are 0.3 and 0.8, and with
        // 0.4 they are 0.2 and 0.7.
        a.alturaMin = mount - 0.2f;
        a.alturaMax = mount + 0.3f;
        for (int side = 0; side < 2; ++side) {
            GameObject* m = w.CreateObject("Roda", &v->transform());
            // Side 0 lies at x = -1 and side 1 at x = 1, while the axle index serves as z. The
            // distinct x lets a test see that changing the height leaves the other coordinates
            // alone.
            m->transform().localPosition = {side ? 1.f : -1.f, mount, float(i)};
            a.rodas.push_back(&m->transform());
        }
        s->axles.push_back(a);
    }
    return s;
}

TEST(AxleSuspensionTest, StartsAtTheModelledHeightsOrTheSavedOnesClampedIntoTheLimits) {
    struct Case {
        const char* what;
        bool saved;
        float stored, expected;
    } cases[] = {{"nothing saved", false, 0, 0.5f},
                 {"a saved height", true, 0.62f, 0.62f},
                 {"too high", true, 7, 0.8f},
                 {"too low", true, -3, 0.3f}};
    // Each case gets its own world and store, so a height saved by one cannot leak into the next.
    for (const Case& c : cases) {
        test::TestWorld tw;
        // The value must be stored before the vehicle takes its first step, which is when it is
        // read. Keys count axles from 0, so "Eixo_1" belongs to the axle whose display name is
        // "Eixo 2".
        if (c.saved) tw.store().SetFloat("Suspensao_Caminhao_Eixo_1", c.stored);
        AxleSuspensionController* s = MakeVehicle(tw.world());
        tw.Step();
        EXPECT_EQ(s->saveKey, "Suspensao_Caminhao") << "the name without (Clone)";
        EXPECT_TRUE(s->carregado);
        // Nothing was stored for axle 0, so it stays at the modelled 0.5 in all four cases, which
        // shows that the keys are kept apart per axle.
        EXPECT_FLOAT_EQ(s->axles[0].alturaAtual, 0.5f) << c.what;
        EXPECT_FLOAT_EQ(s->axles[1].alturaAtual, c.expected) << c.what;
        // The original height stays the modelled one even when a saved height is loaded, otherwise
        // a reset would return to the saved value.
        EXPECT_FLOAT_EQ(s->axles[1].alturaOriginal, 0.5f) << c.what;
        EXPECT_FLOAT_EQ(s->axles[1].rodas[1]->localPosition.y, c.expected) << c.what;
        EXPECT_FLOAT_EQ(s->axles[1].rodas[1]->localPosition.x, 1) << "x is kept";
    }
}

TEST(AxleSuspensionTest, TwoCopiesOfAModelShareTheKeysAndTargetsEaseAndPersist) {
    test::TestWorld tw{0.02f};
    AxleSuspensionController* a = MakeVehicle(tw.world());
    AxleSuspensionController* b = MakeVehicle(tw.world());
    tw.Step();
    // SubirEixo sends the target straight to alturaMax, here 0.5 + 0.3 = 0.8. The current height
    // then follows over several steps.
    a->SubirEixo(0);
    EXPECT_FLOAT_EQ(a->axles[0].alturaAlvo, 0.8f);
    tw.Step();
    EXPECT_GT(a->axles[0].alturaAtual, 0.5f);
    EXPECT_LT(a->axles[0].alturaAtual, 0.8f) << "eases, no jump";
    tw.StepSeconds(3);
    EXPECT_NEAR(a->axles[0].rodas[0]->localPosition.y, 0.8f, 1e-3f);
    EXPECT_EQ(a->KeyFor(0), b->KeyFor(0));
    // Reading through a reopened store proves that the height was written out, not merely held in
    // memory.
    EXPECT_FLOAT_EQ(tw.ReopenStore()->GetFloat("Suspensao_Caminhao_Eixo_0", 0), 0.8f)
        << "saved to disk";
    a->BaixarEixo(1);
    // The reset covers both axles: axle 1's target and axle 0's stored 0.8 are each 0.5 again.
    a->ResetarOriginal();
    EXPECT_FLOAT_EQ(a->axles[1].alturaAlvo, 0.5f);
    EXPECT_FLOAT_EQ(tw.ReopenStore()->GetFloat("Suspensao_Caminhao_Eixo_0", 0), 0.5f);
    a->SubirEixo(9);  // no such axle: nothing
}

// The panel over a truck (and optionally a trailer), with its toggles and rows.
struct PanelRig {
    // A step of 0.1 s makes ten steps one second, which the hold tests rely on for their
    // arithmetic.
    test::TestWorld tw{0.1f};
    AxleSuspensionController* truck;
    SuspensaoUIDinamica* ui;
    AudioSource* sound;
    PanelRig() {
        World& w = tw.world();
        truck = MakeVehicle(w);
        sound = truck->gameObject().AddComponent<AudioSource>();
        // With automatic playing off, a sound heard in these tests can only come from a button
        // press.
        sound->playOnAwake = false;
        truck->audioSource = sound;
        truck->somSubir = SoundBank::AirBrakeHiss();
        truck->somBaixar = SoundBank::AirBrakeHiss();
        GameObject* panel = w.CreateObject("PainelSuspensao");
        // The panel stays inactive while its fields are filled in, and each test activates it when
        // ready. Activating it earlier would let it run without its content, toggles or row
        // template.
        panel->SetActive(false);
        ui = panel->AddComponent<SuspensaoUIDinamica>();
        ui->content = &w.CreateObject("content", &panel->transform())->transform();
        ui->toggleVeiculo =
            w.CreateObject("ToggleVeiculo", &panel->transform())->AddComponent<Toggle>();
        ui->toggleTrailer =
            w.CreateObject("ToggleTrailer", &panel->transform())->AddComponent<Toggle>();
        ui->linhaEixo = {"Linha", [](GameObject& row) {
                             CreateText(&row.transform(), "Eixo", "");
                             CreatePanel(&row.transform(), "BtnSobe", Color::White());
                             CreatePanel(&row.transform(), "BtnDesce", Color::White());
                         }};
        // This step runs with the panel still hidden, so the truck has loaded its heights before a
        // test changes or shows them.
        tw.Step();
    }
    // The row must exist, as the child is used unchecked. The result is null both when the row has
    // no child of that name and when that child carries no EventTrigger.
    EventTrigger* Button(int row, const char* name) {
        Transform* b = ui->content->GetChild(row)->Find(name);
        return b ? b->gameObject().GetComponent<EventTrigger>() : nullptr;
    }
};

TEST(SuspensaoUIDinamicaTest, RowsComeFromTheTemplateWithTheAxleNames) {
    PanelRig rig;
    rig.ui->gameObject().SetActive(true);
    rig.tw.Step();
    ASSERT_EQ(rig.ui->content->childCount(), 2);
    EXPECT_EQ(rig.ui->content->GetChild(1)->Find("Eixo")->gameObject().GetComponent<Text>()->text,
              "Eixo 2");
    ASSERT_NE(rig.Button(0, "BtnSobe"), nullptr);
    ASSERT_NE(rig.Button(0, "BtnDesce"), nullptr);
    // Two axles with two buttons each make four entries.
    EXPECT_EQ(rig.ui->holdButtons.size(), 4u);
    EXPECT_TRUE(rig.ui->toggleVeiculo->isOn) << "with neither on, the truck's";
    EXPECT_FALSE(rig.ui->toggleTrailer->gameObject().activeSelf()) << "no trailer, no toggle";
    rig.ui->gameObject().SetActive(false);
    rig.ui->gameObject().SetActive(true);  // shown again: rebuilt, not doubled
    rig.tw.Step();
    EXPECT_EQ(rig.ui->content->childCount(), 2);
}

TEST(SuspensaoUIDinamicaTest, HoldingMovesTheTargetAtTheSetRateAndLettingGoOutsideSavesIt) {
    PanelRig rig;
    rig.ui->gameObject().SetActive(true);
    rig.tw.Step();
    EventTrigger* down = rig.Button(0, "BtnDesce");
    // "Desce" lowers the vehicle, and to do that it raises the wheel mounts relative to the body.
    // The target height therefore grows while this button is held.
    down->onPointerDown.Invoke({});
    EXPECT_TRUE(rig.sound->isPlaying());
    EXPECT_TRUE(rig.sound->loop);
    rig.tw.Step(10);  // one second at 0.15 m/s
    // From 0.5, one second at 0.15 m/s gives 0.65. The tolerance of 0.02 leaves room for one step
    // more or less, which is 0.015.
    EXPECT_NEAR(rig.truck->axles[0].alturaAlvo, 0.65f, 0.02f);
    down->onPointerExit.Invoke({});  // the finger slides off the button
    const float held = rig.truck->axles[0].alturaAlvo;
    rig.tw.Step(5);
    EXPECT_FLOAT_EQ(rig.truck->axles[0].alturaAlvo, held) << "stopped";
    EXPECT_FALSE(rig.sound->isPlaying());
    EXPECT_FLOAT_EQ(rig.tw.ReopenStore()->GetFloat("Suspensao_Caminhao_Eixo_0", 0), held);
    // Held to the limit: it stops there by itself.
    down->onPointerDown.Invoke({});
    // Three seconds could add 0.45 and reach 1.10, but the target stops at 0.8. No release event
    // is sent this time, so the flag checked below is cleared by reaching the limit.
    rig.tw.Step(30);
    EXPECT_NEAR(rig.truck->axles[0].alturaAlvo, 0.8f, 1e-5f);
    EXPECT_FALSE(rig.ui->holdButtons[1].pressionado);
}

TEST(SuspensaoUIDinamicaTest, RaiseAtTheLowestMountDoesNothingAndPlaysNoSound) {
    PanelRig rig;
    // Raising the vehicle lowers the mount, so a target already at alturaMin, 0.3, leaves that
    // button nothing to do.
    rig.truck->axles[1].alturaAlvo = rig.truck->axles[1].alturaMin;
    rig.ui->gameObject().SetActive(true);
    rig.tw.Step();
    rig.Button(1, "BtnSobe")->onPointerDown.Invoke({});
    rig.tw.Step(3);
    EXPECT_FALSE(rig.sound->isPlaying());
    for (const auto& h : rig.ui->holdButtons) EXPECT_FALSE(h.pressionado);
    EXPECT_FLOAT_EQ(rig.truck->axles[1].alturaAlvo, 0.3f);
}

TEST(SuspensaoUIDinamicaTest, AnAttachedTrailerGetsItsToggleAndItsRows) {
    PanelRig rig;
    World& w = rig.tw.world();
    AxleSuspensionController* trailer = MakeVehicle(w, 0.4f, "Trailer");
    // The new name is given before the first step, while the save key is not yet built, so the
    // trailer does not share the truck's keys.
    trailer->gameObject().name = "Reboque";
    // With one axle against the truck's two, the row count alone tells whose list is shown.
    trailer->axles.pop_back();
    auto* t = trailer->gameObject().AddComponent<VehicleTrailer>();
    rig.tw.Step();
    rig.ui->gameObject().SetActive(true);
    rig.tw.Step();
    EXPECT_FALSE(rig.ui->toggleTrailer->gameObject().activeSelf()) << "not attached";
    // Sets the flag directly, without any physical coupling, so the panel is told to look again
    // through RebuildList.
    t->attached = true;
    rig.ui->RebuildList();
    ASSERT_TRUE(rig.ui->toggleTrailer->gameObject().activeSelf());
    rig.ui->toggleTrailer->SetIsOn(true);
    // The step comes before the rows are counted, so that the switch from one vehicle's list to
    // the other's has finished.
    rig.tw.Step();
    EXPECT_FALSE(rig.ui->toggleVeiculo->isOn);
    EXPECT_EQ(rig.ui->Atual(), trailer);
    EXPECT_EQ(rig.ui->content->childCount(), 1);
    rig.ui->toggleVeiculo->SetIsOn(true);
    rig.tw.Step();
    EXPECT_FALSE(rig.ui->toggleTrailer->isOn);
    EXPECT_EQ(rig.ui->content->childCount(), 2);
}

TEST(AxleSuspensionTest, ALiftedTrailerAxleLeavesTheRoadAndTheRigDrivesOnTheOthers) {
    test::TestWorld tw{0.02f};
    World& w = tw.world();
    GameObject* ground = w.CreateObject("Chao");
    auto* box = ground->AddComponent<BoxCollider>();
    box->size = {400, 1, 400};
    // The box is 1 m thick and centred at -0.5, which puts the road surface at y = 0.
    ground->transform().localPosition = {0, -0.5f, 0};
    GameObject* truck = w.Instantiate(content::MakeGameVehicleTemplate("tractor_unit"),
                                      {0, 0.3f, 0}, QuaternionIdentity());
    truck->tag = "Truck";
    GameObject* trailer = w.Instantiate(
        content::MakeGameTrailerTemplate("semi_trailer_3axle", content::TrailerBody::Bau),
        {0, 0.3f, -8}, QuaternionIdentity());
    auto* c = truck->GetComponent<VehicleController>();
    c->externalInputs = true;
    ASSERT_TRUE(content::CoupleTrailer(*c, *trailer->GetComponent<VehicleTrailer>()));
    // Two seconds let the coupled rig drop from 0.3 m and settle on its wheels before an axle is
    // lifted.
    tw.StepSeconds(2);
    auto* s = trailer->GetComponent<AxleSuspensionController>();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->axles.size(), 3u);
    s->SubirEixo(0);  // the front axle of the trailer: a lift axle
    // The height eases towards its target, so the wheels need time to leave the road.
    tw.StepSeconds(2);
    auto grounded = [](const Axle& a) {
        int n = 0;
        // isGrounded adds 0 or 1 per wheel, so 2 means that both wheels of an axle touch the road.
        for (auto& r : a.rodas) n += r->gameObject().GetComponent<WheelCollider>()->isGrounded();
        return n;
    };
    EXPECT_EQ(grounded(s->axles[0]), 0) << "lifted off the road";
    EXPECT_EQ(grounded(s->axles[1]), 2);
    EXPECT_EQ(grounded(s->axles[2]), 2);
    const float z0 = truck->transform().position().z;
    for (int i = 0; i < 250; ++i) {
        // The inputs are set again before each of the 250 steps, which together make five seconds
        // of full throttle.
        c->gasInput = c->throttleInput = 1;  // code drives: the controller reads no keys
        tw.Step();
    }
    // Forward is +z, as the trailer was placed behind at z = -8, so a positive difference means
    // that the rig drove ahead.
    EXPECT_GT(truck->transform().position().z - z0, 3) << "drives on the other axles";
    EXPECT_EQ(grounded(s->axles[0]), 0);
}

}  // namespace
}  // namespace boleia
