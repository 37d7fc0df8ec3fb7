// Member access by name on the driving package's controller: exact-type reads and writes,
// no-argument and one-argument operations, and the fallbacks for everything else.
#include "platform/vehicle/member_access.h"

#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/vehicle_controller.h"

namespace boleia {
namespace {

// Looks up members of a controller by name and checks that a matching type is read, written or
// called, while a mismatch falls back: getters return the caller's default, setters and calls
// return false.
TEST(MemberAccess, ReadsWritesAndCallsByNameWithFallbacks) {
    World w;
    GameObject* o = w.CreateObject("Truck");
    o->AddComponent<Rigidbody>();
    auto* c = o->AddComponent<VehicleController>();
    c->maxEngineTorque = 1234;
    EXPECT_FLOAT_EQ(MemberAccess::GetFloat(c, "maxEngineTorque", 3000), 1234);
    EXPECT_FLOAT_EQ(MemberAccess::GetFloat(c, "noSuchMember", 3000), 3000);
    // The member is a float holding 1234; asked for as an int it is not converted, so the default
    // 7 comes back.
    EXPECT_EQ(MemberAccess::GetInt(c, "maxEngineTorque", 7), 7) << "exact type only";
    EXPECT_TRUE(MemberAccess::SetFloat(c, "brakeTorque", 99));
    EXPECT_FLOAT_EQ(c->brakeTorque, 99);
    EXPECT_FALSE(MemberAccess::SetFloat(c, "currentGear", 2));
    EXPECT_TRUE(MemberAccess::GetBool(c, "engineRunning", false));
    EXPECT_TRUE(MemberAccess::Call(c, "KillEngine"));
    EXPECT_FALSE(c->engineRunning);
    EXPECT_FALSE(MemberAccess::Call(c, "ChangeGear")) << "only the no-argument overload";
    EXPECT_FALSE(MemberAccess::Call(c, "Missing"));
    EXPECT_FALSE(MemberAccess::Call(o, "KillEngine")) << "an object without members";
    // With an argument the same name finds the other overload. The 30 frames below, 0.6 s, let the
    // change finish before the direction is read.
    EXPECT_TRUE(MemberAccess::Call(c, "ChangeGear", -1));
    for (int i = 0; i < 30; ++i) w.Frame(0.02f);
    EXPECT_EQ(c->direction, -1);
}

}  // namespace
}  // namespace boleia
