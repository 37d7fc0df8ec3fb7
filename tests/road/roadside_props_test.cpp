// Roadside props: a falling sign falls once and only for the player's vehicle, a knock-down
// post stays up below its force and falls at it, and the vehicle counter counts each vehicle
// once however many colliders it has.
#include <gtest/gtest.h>

#include "platform/physics/physics.h"
#include "platform/vehicle/vehicle_controller.h"
#include "road/DerrubaPlaca.h"
#include "road/PlayerAreaCounter.h"
#include "road/TrafficSign.h"
#include "support/test_world.h"

namespace boleia {
namespace {

class RoadsideProps : public ::testing::Test {
protected:
    RoadsideProps() {
        GameObject* ground = tw.world().CreateObject("Chao");
        auto* box = ground->AddComponent<BoxCollider>();
        box->size = Vector3(400, 2, 400);
        box->center = Vector3(0, -1, 0);
    }
    // A box body sliding along +X at `speed`, from x = `fromX`.
    GameObject* Block(const char* name, const char* tag, float fromX, float speed) {
        GameObject* go = tw.world().CreateObject(name);
        go->tag = tag;
        go->transform().SetPosition({fromX, 1.05f, 0});
        go->AddComponent<BoxCollider>()->size = {2, 2, 2};
        auto* rb = go->AddComponent<Rigidbody>();
        rb->mass = 2000;
        rb->useGravity = false;  // hovering just clear of the ground: no friction
        rb->SetVelocity({speed, 0, 0});
        return go;
    }
    test::TestWorld tw{0.02f};
};

TEST_F(RoadsideProps, ASignFallsOnceWhenThePlayersVehicleHitsIt) {
    GameObject* go = tw.world().CreateObject("Placa");
    go->transform().SetPosition({6, 0, 0});
    go->AddComponent<Rigidbody>()->mass = 25;
    auto* trigger = go->AddComponent<BoxCollider>();
    trigger->isTrigger = true;
    trigger->size = {0.6f, 2.6f, 0.6f};
    trigger->center = {0, 1.3f, 0};
    auto* sign = go->AddComponent<TrafficSign>();
    tw.Step();
    EXPECT_TRUE(sign->rb->isKinematic);
    EXPECT_FALSE(sign->rb->useGravity);

    Block("Outro", "Untagged", 0, 6);  // not the player: passes through, nothing falls
    tw.StepSeconds(2);
    EXPECT_FALSE(sign->hasFallen);

    // The player's vehicle: tagged on its root, its colliders on a child (as the templates do).
    GameObject* truck = Block("Caminhao", "Truck", -4, 6);
    tw.world().Destroy(truck->GetComponent<BoxCollider>());
    GameObject* part = tw.world().CreateObject("Colliders", &truck->transform());
    part->AddComponent<BoxCollider>()->size = {2, 2, 2};
    ASSERT_TRUE(tw.StepUntil([&] { return sign->hasFallen; }, 200));
    EXPECT_FALSE(sign->rb->isKinematic);
    EXPECT_TRUE(sign->rb->useGravity);
    EXPECT_FALSE(trigger->isTrigger);
    // A second hit changes nothing.
    sign->rb->isKinematic = true;
    Block("Caminhao2", "Truck", 0, 8);
    tw.StepSeconds(2);
    EXPECT_TRUE(sign->rb->isKinematic);
}

TEST_F(RoadsideProps, APostStandsBelowItsForceAndFallsAtIt) {
    struct Case {
        float hitMs;
        bool falls;
    };
    for (Case c : {Case{1.5f, false}, Case{8.f, true}}) {
        GameObject* go = tw.world().CreateObject("Baliza");
        go->transform().SetPosition({5, 0, 0});
        auto* box = go->AddComponent<BoxCollider>();
        box->size = {0.2f, 1.2f, 0.2f};
        box->center = {0, 0.6f, 0};
        auto* post = go->AddComponent<DerrubaPlaca>();
        post->forca = 4;
        GameObject* block = Block("Bloco", "Truck", 2.5f, c.hitMs);
        tw.StepSeconds(2);
        EXPECT_EQ(post->caiu, c.falls) << c.hitMs;
        Rigidbody* rb = go->GetComponent<Rigidbody>();
        if (c.falls) {
            ASSERT_NE(rb, nullptr);
            EXPECT_FALSE(rb->isKinematic);
        } else {
            EXPECT_EQ(rb, nullptr);
        }
        tw.world().Destroy(go);
        tw.world().Destroy(block);
        tw.Step();
    }
}

TEST_F(RoadsideProps, TheCounterCountsEachVehicleOnce) {
    GameObject* zone = tw.world().CreateObject("Patio");
    auto* box = zone->AddComponent<BoxCollider>();
    box->isTrigger = true;
    box->size = {20, 6, 20};
    auto* counter = zone->AddComponent<PlayerAreaCounter>();
    auto* text = tw.world().CreateObject("Numero")->AddComponent<Text>();
    counter->textUI = text;
    auto vehicle = [&](const char* name, Vector3 at) {
        GameObject* go = tw.world().CreateObject(name);
        go->transform().SetPosition(at);
        auto* rb = go->AddComponent<Rigidbody>();
        rb->isKinematic = true;
        go->AddComponent<VehicleController>();
        for (float z : {-1.5f, 1.5f}) {  // two colliders, on children
            GameObject* part = tw.world().CreateObject("Parte", &go->transform());
            part->transform().localPosition = {0, 0, z};
            part->AddComponent<BoxCollider>()->size = {2, 1, 2};
        }
        return go;
    };
    GameObject* a = vehicle("A", {0, 1, 0});
    vehicle("B", {4, 1, 4});
    tw.Step(3);
    EXPECT_EQ(counter->GetCount(), 2);
    EXPECT_EQ(text->text, "2");
    a->transform().SetPosition({100, 1, 100});
    tw.Step(3);
    EXPECT_EQ(counter->GetCount(), 1);
    EXPECT_EQ(text->text, "1");
}

}  // namespace
}  // namespace boleia
