// A trailer left on its legs stays where it was left: it goes to sleep once it has settled, a
// truck backing under it still couples it, and it pulls away with the truck.
#include <gtest/gtest.h>

#include "vehicle_scene.h"

namespace boleia {
namespace {

using testing::DrivingScene;

TEST(ParkedTrailer, StandsStillOnItsLegsUntilATruckCouplesIt) {
    DrivingScene s;
    auto def = content::FindVehicleDefinition("semi_trailer_3axle");
    ASSERT_TRUE(def);
    GameObject* o = s.world.Instantiate(content::MakeTrailerPrefab(*def, 12000),
                                        Vector3(0, 0.3f, 0), QuaternionIdentity());
    auto* trailer = o->GetComponent<VehicleTrailer>();
    auto* body = o->GetComponent<Rigidbody>();
    s.Run(4);  // it drops onto its wheels and legs and settles
    ASSERT_TRUE(trailer->legsDown());
    EXPECT_TRUE(body->IsSleeping()) << "a parked trailer sleeps";
    const Vector3 at = o->transform().position();
    const Vector3 facing = o->transform().forward();
    s.Run(60);
    // Awake, it used to creep some 4 cm/s and turn a few degrees a minute.
    EXPECT_LT(glm::distance(o->transform().position(), at), 0.01f);
    EXPECT_GT(glm::dot(o->transform().forward(), facing), std::cos(glm::radians(0.1f)));

    // A truck couples it and pulls it away.
    VehicleController* truck = s.Spawn("tractor_unit", at + facing * 9.f);
    ASSERT_TRUE(truck);
    s.Run(1);
    ASSERT_TRUE(content::CoupleTrailer(*truck, *trailer));
    EXPECT_FALSE(body->IsSleeping());
    s.Key("W", true);
    s.Run(6);
    s.Key("W", false);
    EXPECT_GT(glm::distance(o->transform().position(), at), 3.f) << "towed away";
}

}  // namespace
}  // namespace boleia
