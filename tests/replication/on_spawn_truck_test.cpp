// OnSpawnTruck: the vehicle id, the tank level kept under "Fuel_" + id, first gear, and the
// scene links raised everywhere but in the menu.
#include "replication/OnSpawnTruck.h"

#include <gtest/gtest.h>

#include "content/vehicles/GameVehicles.h"
#include "platform/render/light.h"
#include "support/test_world.h"

namespace boleia {
namespace {

// The suffix is removed wherever it stands and as often as it occurs, and blanks are trimmed at
// the two ends only. "Meu (Clone) Carro" therefore keeps both blanks that surrounded the suffix,
// and a name that is nothing but the suffix gives an empty id.
TEST(VehicleId, DropsEveryCloneSuffixAndTheBlanksAround) {
    struct Case {
        const char* name;
        const char* id;
    };
    for (Case c : {Case{"TractorUnit(Clone)", "TractorUnit"},
                   {"TractorUnit(Clone) ", "TractorUnit"},
                   {"  Bus(Clone)(Clone)\t", "Bus"},
                   {"Car", "Car"},
                   {"Meu (Clone) Carro", "Meu  Carro"},
                   {"(Clone)", ""}}) {
        EXPECT_EQ(OnSpawnTruck::VehicleId(c.name), c.id) << c.name;
    }
    EXPECT_EQ(OnSpawnTruck::FuelKey("TractorUnit"), "Fuel_TractorUnit");
}

class OnSpawnTruckTest : public ::testing::Test {
protected:
    test::TestWorld tw{0.02f};
    Prefab truck = content::MakeGameVehicleTemplate("tractor_unit");

    // The scene is empty because its name is what these tests vary. It is loaded before the
    // vehicle is created, so OnSpawnTruck starts with the right scene current.
    void UseScene(const char* name) {
        tw.world().RegisterScene(name, [](World&) {});
        tw.world().LoadSceneNow(name);
    }
    // The suffix is added to the "(Clone)" name that Instantiate gives, and before the first step,
    // so OnSpawnTruck derives its id from the changed name.
    GameObject* Spawn(const char* suffix = "") {
        GameObject* v = tw.world().Instantiate(truck, {0, 1, 0}, QuaternionIdentity());
        v->name += suffix;
        return v;
    }
    // OnWireScene is static and outlives the fixture, and a subscriber may hold references to a
    // test's local variables. Dropping it here also covers a test that ends early.
    void TearDown() override { OnSpawnTruck::OnWireScene.UnsubscribeAll(this); }
};

TEST_F(OnSpawnTruckTest, RestoresTheSavedTankAndPutsTheGearboxInFirst) {
    UseScene("OFFLINE");
    tw.store().SetFloat("Fuel_TractorUnit", 123.5f);
    GameObject* v = Spawn(" ");  // "TractorUnit(Clone) "
    auto* c = v->GetComponent<VehicleController>();
    // Neutral and fourth gear are set before the first step, so the later checks prove that
    // starting up changes them.
    c->NGear = true;
    c->currentGear = 4;
    tw.Step();
    auto* s = v->GetComponent<OnSpawnTruck>();
    EXPECT_EQ(s->idTruck, "TractorUnit");
    EXPECT_FLOAT_EQ(s->fuel, 123.5f);
    EXPECT_NEAR(c->fuelTank, 123.5f, 0.01f);
    EXPECT_FALSE(c->NGear);
    EXPECT_EQ(c->currentGear, 1);
}

TEST_F(OnSpawnTruckTest, WithoutASavedLevelTheControllerKeepsItsOwn) {
    UseScene("OFFLINE");
    GameObject* v = Spawn();
    auto* c = v->GetComponent<VehicleController>();
    // Read before the first step, so it is the template's own level. With no stored key the copy
    // goes from the controller to the fuel field, not the other way round.
    float level = c->fuelTank;
    tw.Step();
    EXPECT_FLOAT_EQ(v->GetComponent<OnSpawnTruck>()->fuel, level);
    EXPECT_FLOAT_EQ(c->fuelTank, level);
}

TEST_F(OnSpawnTruckTest, AConfiguredIdWinsAndWithoutControllerTheFieldIsUsed) {
    UseScene("OFFLINE");
    GameObject* v = tw.world().CreateObject("Qualquer(Clone)");
    auto* s = v->AddComponent<OnSpawnTruck>();
    // A configured id is used instead of one made from the object's name, so the key is "Fuel_Meu"
    // and not "Fuel_Qualquer". With nothing stored and no controller to ask, the field's 42 stays.
    s->idTruck = "Meu";
    s->fuel = 42;
    tw.Step();
    EXPECT_FLOAT_EQ(s->fuel, 42);
    // Stored after the first object has started, so the first keeps 42 and the second reads 7.
    // Only a step passes before the check, far less than the ten seconds after which the first
    // object would save its own level over it.
    tw.store().SetFloat("Fuel_Meu", 7);
    GameObject* v2 = tw.world().CreateObject("Outro");
    auto* s2 = v2->AddComponent<OnSpawnTruck>();
    s2->idTruck = "Meu";
    tw.Step();
    EXPECT_FLOAT_EQ(s2->fuel, 7);
}

TEST_F(OnSpawnTruckTest, SavesEveryTenSecondsAndFlushesWhenDisabledPausedOrQuitting) {
    UseScene("OFFLINE");
    GameObject* v = Spawn();
    auto* c = v->GetComponent<VehicleController>();
    c->useFuel = false;  // the level moves only when the test sets it
    tw.Step();
    c->fuelTank = 250;
    // The save is due after ten seconds: at about 9.5 s the key must still be missing, and one
    // second later it must be there.
    tw.StepSeconds(9.5f);
    EXPECT_FALSE(tw.store().HasKey("Fuel_TractorUnit"));
    tw.StepSeconds(1);
    ASSERT_TRUE(tw.store().HasKey("Fuel_TractorUnit"));
    EXPECT_FLOAT_EQ(tw.store().GetFloat("Fuel_TractorUnit"), 250);
    EXPECT_FALSE(
        tw.ReopenStore()->HasKey("Fuel_TractorUnit"));  // the periodic save keeps it in memory

    // Each of the three events gets a level of its own, 200, 150 and 99, so a value left by an
    // earlier flush can't pass for the next one. ReopenStore reads what was really written out,
    // not the copy in memory.
    c->fuelTank = 200;
    tw.world().SendApplicationPause(true);
    EXPECT_FLOAT_EQ(tw.ReopenStore()->GetFloat("Fuel_TractorUnit"), 200);
    c->fuelTank = 150;
    tw.world().SendApplicationQuit();
    EXPECT_FLOAT_EQ(tw.ReopenStore()->GetFloat("Fuel_TractorUnit"), 150);
    c->fuelTank = 99;
    v->SetActive(false);
    EXPECT_FLOAT_EQ(tw.ReopenStore()->GetFloat("Fuel_TractorUnit"), 99);
}

TEST_F(OnSpawnTruckTest, TheLevelIsThereAgainAfterARestart) {
    UseScene("OFFLINE");
    GameObject* v = Spawn();
    tw.Step();
    v->GetComponent<VehicleController>()->fuelTank = 77;
    tw.world().Destroy(v);
    // The destroyed vehicle saves its level as it goes, so a step is run for that to finish before
    // the store is restarted. The second vehicle can then get its 77 from the written file alone.
    tw.Step();
    tw.RestartStore();
    GameObject* again = Spawn();
    tw.Step();
    EXPECT_NEAR(again->GetComponent<VehicleController>()->fuelTank, 77, 0.01f);
}

TEST_F(OnSpawnTruckTest, DisabledBeforeItRanItKeepsTheStoredLevel) {
    UseScene("OFFLINE");
    tw.store().SetFloat("Fuel_TractorUnit", 55);
    GameObject* v = Spawn();
    // Switched off before its first step, the component has not yet loaded the stored level.
    // Saving on disable at that point would put the template's level in place of the 55.
    v->SetActive(false);
    tw.Step();
    EXPECT_FLOAT_EQ(tw.store().GetFloat("Fuel_TractorUnit"), 55);
}

TEST_F(OnSpawnTruckTest, SceneLinksAreRaisedOutsideTheMenuOnly) {
    struct Case {
        const char* scene;
        bool wired;
        bool cameraOn;  // the menu switches the vehicle's minimap camera off
    };
    // In the online world only the owner's network-spawned copy is wired (OnlineObjectManager
    // switches its OnSpawnTruck on); a copy that is nobody's counts as another player's.
    for (Case k : {Case{"OFFLINE", true, true}, {"Online", false, true}, {"Menu", false, false}}) {
        SCOPED_TRACE(k.scene);
        UseScene(k.scene);
        // Declared inside the loop, so each scene counts from zero. The handler refers to these
        // variables, which is why it is unsubscribed at the end of each round, before they go out
        // of scope; a handler left over would also be called in the next scene.
        int calls = 0;
        OnSpawnTruck* seen = nullptr;
        OnSpawnTruck::OnWireScene.Subscribe(this, [&](OnSpawnTruck& s) {
            ++calls;
            seen = &s;
        });
        GameObject* v = Spawn();
        GameObject* camObject = tw.world().CreateObject("MiniMapCamera", &v->transform());
        auto* cam = camObject->AddComponent<Light>();  // any component with a switch
        auto* s = v->GetComponent<OnSpawnTruck>();
        s->minimapCamera = cam;
        tw.Step();
        EXPECT_EQ(calls, k.wired ? 1 : 0);
        if (k.wired) {
            EXPECT_EQ(seen, s);
        }
        // The camera does not follow the wiring: in "Online" this copy is not wired, yet its
        // camera stays on.
        EXPECT_EQ(cam->enabled(), k.cameraOn);
        OnSpawnTruck::OnWireScene.UnsubscribeAll(this);
    }
}

}  // namespace
}  // namespace boleia
