// TrafficManager: the on/off pair of toggles, the spawner's count and the stored choice across
// restarts; a cleared choice puts its check back.
#include "road/TrafficManager.h"

#include <gtest/gtest.h>

#include "support/test_world.h"

namespace boleia {
namespace {

class TrafficSwitch : public ::testing::Test {
protected:
    // A fresh scene with the switch, as each start of the game builds it.
    TrafficManager* Scene() {
        World& w = tw.world();
        spawner = w.CreateObject("Trafego")->AddComponent<TrafficSpawner>();
        GameObject* go = w.CreateObject("Ajustes");
        on = w.CreateObject("toggleOn", &go->transform())->AddComponent<Toggle>();
        off = w.CreateObject("toggleOff", &go->transform())->AddComponent<Toggle>();
        auto* m = go->AddComponent<TrafficManager>();
        m->trafficSpawner = spawner;
        m->toggleOn = on;
        m->toggleOff = off;
        tw.Step();
        return m;
    }

    test::TestWorld tw;
    TrafficSpawner* spawner = nullptr;
    Toggle *on = nullptr, *off = nullptr;
};

TEST_F(TrafficSwitch, FirstStartIsOnWithTenAndOffIsStoredForTheNextStart) {
    TrafficManager* m = Scene();
    EXPECT_TRUE(m->trafficEnabled);
    EXPECT_EQ(spawner->vehicleCount, 10);
    EXPECT_TRUE(on->isOn);
    EXPECT_FALSE(off->isOn);
    EXPECT_FALSE(tw.store().HasKey("TrafficEnabled"));  // nothing chosen yet

    off->SetIsOn(true);  // the player picks "off"
    EXPECT_FALSE(m->trafficEnabled);
    EXPECT_EQ(spawner->vehicleCount, 0);
    EXPECT_FALSE(on->isOn);
    EXPECT_EQ(tw.ReopenStore()->GetInt("TrafficEnabled", -1), 0);  // written and flushed

    // The next start reads 0 and starts without traffic.
    tw.world().Destroy(&m->gameObject());
    tw.world().Destroy(&spawner->gameObject());
    tw.Step();
    TrafficManager* again = Scene();
    EXPECT_FALSE(again->trafficEnabled);
    EXPECT_EQ(spawner->vehicleCount, 0);
    EXPECT_TRUE(off->isOn);
    EXPECT_FALSE(on->isOn);

    on->SetIsOn(true);
    EXPECT_EQ(spawner->vehicleCount, 10);
    EXPECT_EQ(tw.ReopenStore()->GetInt("TrafficEnabled", -1), 1);
}

TEST_F(TrafficSwitch, UncheckingTheActiveChoicePutsItsCheckBack) {
    TrafficManager* m = Scene();
    on->SetIsOn(false);  // traffic on: clearing "on" is refused
    EXPECT_TRUE(on->isOn);
    EXPECT_TRUE(m->trafficEnabled);
    EXPECT_EQ(spawner->vehicleCount, 10);
    off->SetIsOn(true);
    off->SetIsOn(false);  // traffic off: clearing "off" is refused
    EXPECT_TRUE(off->isOn);
    EXPECT_FALSE(m->trafficEnabled);
    EXPECT_FALSE(m->updatingToggles);
}

TEST_F(TrafficSwitch, AnyStoredValueButOneMeansOffAndTheSceneAmountIsUsed) {
    for (int stored : {0, 2, -1}) {
        tw.store().SetInt("TrafficEnabled", stored);
        World& w = tw.world();
        auto* s = w.CreateObject("Trafego")->AddComponent<TrafficSpawner>();
        auto* m = w.CreateObject("Ajustes")->AddComponent<TrafficManager>();
        m->trafficSpawner = s;
        m->trafficOnAmount = 25;
        tw.Step();
        EXPECT_FALSE(m->trafficEnabled) << stored;
        EXPECT_EQ(s->vehicleCount, 0) << stored;
        m->SetTraffic(true);  // works without toggles
        EXPECT_EQ(s->vehicleCount, 25) << stored;
        w.Destroy(&m->gameObject());
        w.Destroy(&s->gameObject());
        tw.Step();
    }
}

TEST_F(TrafficSwitch, WithoutASpawnerTheChoiceIsStillKept) {
    GameObject* go = tw.world().CreateObject("Ajustes");
    auto* m = go->AddComponent<TrafficManager>();
    tw.Step();
    m->SetTraffic(false);
    EXPECT_EQ(tw.ReopenStore()->GetInt("TrafficEnabled", -1), 0);
}

}  // namespace
}  // namespace boleia
