// Engate: the coupling checks in their order, the snap, the half-second drag, the orbit
// camera's trailer; TrailerFake's wheel roll. Real physics on flat ground.
#include "truck/Engate.h"

#include <gtest/gtest.h>

#include "content/vehicles/VehicleTemplates.h"
#include "controls/VehicleCameraController.h"
#include "platform/vehicle/vehicle_settings.h"
#include "support/test_world.h"
#include "truck/TrailerFake.h"

namespace boleia {
namespace {

class EngateTest : public ::testing::Test {
protected:
    EngateTest() : tw(0.02f) {
        // These settings are shared by the whole process, so changes made by an earlier test must
        // not reach this one.
        VehicleSettings::Reset();
        GameObject* ground = w().CreateObject("Ground");
        auto* box = ground->AddComponent<BoxCollider>();
        box->size = Vector3(500, 2, 500);
        // The box is 2 high and centred at -1, which puts its top face at y = 0. Vehicles are
        // placed at 0.2 and drop the rest.
        box->center = Vector3(0, -1, 0);
    }
    World& w() { return tw.world(); }

    VehicleTrailer* Trailer(Vector3 at) {
        auto def = content::FindVehicleDefinition("semi_trailer_2axle");
        GameObject* o =
            w().Instantiate(content::MakeTrailerPrefab(*def, 5000), at, QuaternionIdentity());
        // The tag is part of what a template user supplies, so the helper sets it here.
        o->tag = "Trailer";
        return o->GetComponent<VehicleTrailer>();
    }
    VehicleController* Truck(Vector3 at, float yawDeg = 0) {
        auto def = content::FindVehicleDefinition("tractor_unit");
        GameObject* o = w().Instantiate(content::MakeVehiclePrefab(*def), at,
                                        glm::angleAxis(glm::radians(yawDeg), Vector3(0, 1, 0)));
        o->tag = "Truck";
        return o->GetComponent<VehicleController>();
    }
    static Engate* Pin(VehicleTrailer& t) {
        return t.transform().Find("Kingpin")->GetComponent<Engate>();
    }
    static Collider* HitchCollider(VehicleController& v) {
        return v.transform().Find("Hitch")->GetComponent<Collider>();
    }

    test::TestWorld tw;
};

TEST_F(EngateTest, TemplatesCarryBothSidesAsTriggers) {
    VehicleTrailer* t = Trailer({0, 0.2f, -30});
    VehicleController* v = Truck({0, 0.2f, 0});
    Engate* pin = Pin(*t);
    ASSERT_NE(pin, nullptr);
    EXPECT_TRUE(pin->isTrailer);
    EXPECT_EQ(pin->truckTrailer.get(), t);
    // The pin works on the trailer's own joint and not on a second one, so whatever it configures
    // is what the trailer is pulled by.
    EXPECT_EQ(pin->cjTrailer.get(), t->joint.get());
    Engate* hitch = v->transform().Find("Hitch")->GetComponent<Engate>();
    ASSERT_NE(hitch, nullptr);
    EXPECT_FALSE(hitch->isTrailer);
    EXPECT_TRUE(HitchCollider(*v)->isTrigger);
}

TEST_F(EngateTest, AddingItMakesItsColliderATrigger) {
    GameObject* o = w().CreateObject("Point");
    auto* box = o->AddComponent<BoxCollider>();
    // The collider is added first because Engate turns an existing one into a trigger; the step
    // gives it a frame to start.
    o->AddComponent<Engate>();
    tw.Step();
    EXPECT_TRUE(box->isTrigger);
}

TEST_F(EngateTest, BackingTheHitchIntoTheKingpinCouplesAndAlignsThePoints) {
    VehicleTrailer* t = Trailer({0, 0.2f, -5});
    // 0.3 to the side and turned by 4 degrees, so the snap has a real offset and heading to
    // correct. The truck faces +z and reverses toward the trailer behind it.
    VehicleController* v = Truck({0.3f, 0.2f, 14}, 4);  // a little off the line
    // Lets both vehicles settle on their wheels before driving, so the hitch is at its resting
    // height.
    tw.StepSeconds(1);
    v->externalInputs = true;
    // Reverse gear. The second that follows gives the gear change time to finish before throttle
    // is applied.
    v->StartChangeGear(-1);
    tw.StepSeconds(1);
    bool coupled = tw.StepUntil(
        [&] {
            // Speed backwards is the negative of the velocity along the forward axis. Throttle is
            // 0.2 below 1 m/s and zero above, which holds a slow crawl so the hitch does not rush
            // through the trigger. The limit of 1500 frames is 30 s.
            float back = -glm::dot(v->rigidbody()->velocity(), v->transform().forward());
            v->gasInput = v->throttleInput = back < 1 ? 0.2f : 0;
            return t->attached;
        },
        1500);
    ASSERT_TRUE(coupled);
    EXPECT_TRUE(v->trailerCoupled);
    EXPECT_EQ(t->carController.get(), v);
    // At the snap the two points met and the trailer took the hitch's heading.
    ConfigurableJoint* j = t->joint.get();
    // The snap must set both anchors itself: with automatic configuration on, the joint would
    // overwrite the connected anchor.
    EXPECT_FALSE(j->autoConfigureConnectedAnchor);
    EXPECT_FALSE(j->configuredInWorldSpace);
    EXPECT_NEAR(glm::distance(j->anchor, t->transform().InverseTransformPoint(
                                             t->transform().Find("Kingpin")->position())),
                0, 1e-3f);
    // Looser than the anchor check above, because the joint is solved by the physics and both
    // bodies are moving.
    EXPECT_LT(j->AnchorError(), 0.1f);
    // Still at the raised value, since stepping stopped in the very frame the coupling was seen.
    EXPECT_EQ(t->GetComponent<Rigidbody>()->drag, Engate::kSnapDrag);
    EXPECT_EQ(v->rigidbody()->drag, Engate::kSnapDrag);
}

TEST_F(EngateTest, SnapPutsTheKingpinOnTheHitchWithTheHitchsRotation) {
    VehicleTrailer* t = Trailer({5, 0.2f, -20});
    VehicleController* v = Truck({0, 0.2f, 0}, 30);
    tw.Step();
    Transform& hitch = *v->transform().Find("Hitch");
    // Called directly, so no contact is needed: the trailer is some 20 m away and must be moved
    // and turned by 30 degrees in one go.
    ASSERT_TRUE(Pin(*t)->Engatar(hitch, *v));
    EXPECT_NEAR(glm::distance(t->transform().Find("Kingpin")->position(), hitch.position()), 0,
                1e-3f);
    EXPECT_NEAR(glm::dot(t->transform().rotation(), hitch.rotation()), 1, 1e-4f);
    // The joint's connected anchor is in the truck's local space, so the hitch's world position is
    // converted before comparing.
    EXPECT_NEAR(glm::distance(t->joint->connectedAnchor,
                              v->transform().InverseTransformPoint(hitch.position())),
                0, 1e-3f);
    EXPECT_TRUE(t->attached);
}

// Which contacts never couple: the checks run in order and each ends it silently.
TEST_F(EngateTest, OnlyATrailerPointTouchingATruckHitchCouples) {
    // The trailers stand far from the truck and 10 m from each other, so no real contact happens
    // and every trigger call is the one made by hand below.
    VehicleTrailer* t = Trailer({0, 0.2f, -30});
    VehicleTrailer* other = Trailer({10, 0.2f, -30});
    VehicleController* v = Truck({0, 0.2f, 0});
    tw.Step();
    // 1. The other collider carries no Engate (the truck's bodywork).
    Pin(*t)->OnTriggerEnter(*v->transform().Find("Colliders/Box0")->GetComponent<Collider>());
    // 2. This one is a truck hitch: it never acts.
    v->transform().Find("Hitch")->GetComponent<Engate>()->OnTriggerEnter(
        *Pin(*t)->GetComponent<Collider>());
    // 3. Two trailer points.
    Pin(*t)->OnTriggerEnter(*Pin(*other)->GetComponent<Collider>());
    // 4. A hitch with no controller on it or above it.
    GameObject* loose = w().CreateObject("LooseHitch");
    auto* looseBox = loose->AddComponent<BoxCollider>();
    // Carries an Engate and is no trailer point, so it passes the earlier checks and fails only
    // for want of a vehicle controller.
    loose->AddComponent<Engate>();
    Pin(*t)->OnTriggerEnter(*looseBox);
    tw.Step();
    EXPECT_FALSE(t->attached);
    EXPECT_FALSE(other->attached);
    // Drag still at zero shows that none of the refused contacts began a snap and gave up halfway.
    EXPECT_EQ(t->GetComponent<Rigidbody>()->drag, 0);
    // And the real one does.
    Pin(*t)->OnTriggerEnter(*HitchCollider(*v));
    EXPECT_TRUE(t->attached);
}

TEST_F(EngateTest, TwoTrailersTouchingDoNothing) {
    VehicleTrailer* a = Trailer({0, 0.2f, 0});
    // Kingpin to kingpin: the second trailer turned round, its nose against the first's.
    auto def = content::FindVehicleDefinition("semi_trailer_2axle");
    // The trailers face each other: a kingpin k ahead of the first origin has its partner at 10.05
    // - k. The distance is picked so that the two meet.
    GameObject* o = w().Instantiate(content::MakeTrailerPrefab(*def, 5000), {0, 0.2f, 10.05f},
                                    glm::angleAxis(glm::radians(180.f), Vector3(0, 1, 0)));
    o->tag = "Trailer";
    VehicleTrailer* b = o->GetComponent<VehicleTrailer>();
    // The points start inside each other; the bodies push apart in the following steps.
    ASSERT_LT(glm::distance(a->transform().Find("Kingpin")->position(),
                            b->transform().Find("Kingpin")->position()),
              0.2f);
    // The pins overlap from the start, so the trigger contact comes from the physics here and not
    // from a call by hand.
    tw.Step(3);
    EXPECT_FALSE(a->attached);
    EXPECT_FALSE(b->attached);
}

TEST_F(EngateTest, DragIsZeroHalfASecondAfterTheSnapWhateverItWas) {
    VehicleTrailer* t = Trailer({0, 0.2f, -20});
    VehicleController* v = Truck({0, 0.2f, 0});
    // Unusual starting values show that the later zero is written outright: the earlier 3 and 0.7
    // are not put back.
    t->GetComponent<Rigidbody>()->drag = 3;
    v->rigidbody()->drag = 0.7f;
    tw.Step();
    Pin(*t)->Engatar(*v->transform().Find("Hitch"), *v);
    // 0.4 s is inside the half second and still has the raised drag; the next 0.2 s makes 0.6 s,
    // just past it.
    tw.StepSeconds(0.4f);
    EXPECT_EQ(v->rigidbody()->drag, Engate::kSnapDrag);
    tw.StepSeconds(0.2f);
    EXPECT_EQ(t->GetComponent<Rigidbody>()->drag, 0);
    EXPECT_EQ(v->rigidbody()->drag, 0);
}

TEST_F(EngateTest, ATruckWithoutABodyOnlyRaisesTheTrailersDrag) {
    VehicleTrailer* t = Trailer({0, 0.2f, -20});
    GameObject* truck = w().CreateObject("BodilessTruck");
    // Only a controller and no Rigidbody, so the snap has one body's drag to raise and must not
    // depend on the other.
    auto* c = truck->AddComponent<VehicleController>();
    GameObject* hitch = w().CreateObject("Hitch", &truck->transform());
    hitch->transform().localPosition = Vector3(0, 1.2f, -2);
    tw.Step();
    ASSERT_TRUE(Pin(*t)->Engatar(hitch->transform(), *c));
    EXPECT_EQ(t->GetComponent<Rigidbody>()->drag, Engate::kSnapDrag);
    EXPECT_NEAR(
        glm::distance(t->transform().Find("Kingpin")->position(), hitch->transform().position()), 0,
        1e-3f);
    tw.StepSeconds(0.6f);
    EXPECT_EQ(t->GetComponent<Rigidbody>()->drag, 0);
}

TEST_F(EngateTest, TellsTheOrbitCameraAndClearsItWhenTheTrailerGoes) {
    GameObject* rig = w().CreateObject("CameraRig");
    auto* cam = rig->AddComponent<VehicleCameraController>();
    VehicleTrailer* t = Trailer({0, 0.2f, -20});
    VehicleController* v = Truck({0, 0.2f, 0});
    // Forced off so that the later true can only come from the coupling.
    cam->mouseOrbit.isTrailerAttached = false;
    // The pin finds the camera by itself in this first frame; the test never assigns it. The
    // camera rig was created before the trailer.
    tw.Step();
    EXPECT_EQ(Pin(*t)->vehicleCamera.get(), cam);
    Pin(*t)->Engatar(*v->transform().Find("Hitch"), *v);
    EXPECT_TRUE(cam->mouseOrbit.isTrailerAttached);
    EXPECT_EQ(cam->mouseOrbit.trailer.get(), &t->transform());
    EXPECT_FLOAT_EQ(cam->mouseOrbit.trailerMinDistance, t->minCameraDistance);
    // The starting orbit distance is 0.8 times the trailer's own minimum, so a value taken from
    // another trailer would show.
    EXPECT_FLOAT_EQ(cam->mouseOrbit._distance, t->minCameraDistance * 0.8f);

    // The trailer is destroyed while still coupled. After the next frame the camera must hold no
    // pointer to it and have its distance back at zero.
    w().Destroy(&t->gameObject());
    tw.Step();
    EXPECT_FALSE(cam->mouseOrbit.isTrailerAttached);
    EXPECT_EQ(cam->mouseOrbit.trailer.get(), nullptr);
    EXPECT_EQ(cam->mouseOrbit._distance, 0);
}

TEST_F(EngateTest, CouplesWithoutACameraController) {
    VehicleTrailer* t = Trailer({0, 0.2f, -20});
    VehicleController* v = Truck({0, 0.2f, 0});
    tw.Step();
    // Confirms that there is no camera to tell, so the coupling below really runs without one.
    EXPECT_EQ(Pin(*t)->vehicleCamera.get(), nullptr);
    EXPECT_TRUE(content::CoupleTrailer(*v, *t));  // the templates' helper runs the same snap
    EXPECT_TRUE(t->attached);
    EXPECT_EQ(t->GetComponent<Rigidbody>()->drag, Engate::kSnapDrag);
}

TEST(TrailerFake, RollsItsWheelsForwardByTheDistanceAndRetagsItself) {
    test::TestWorld tw(0.02f);
    GameObject* o = tw.world().CreateObject("Fake");
    o->tag = "Trailer";
    auto* fake = o->AddComponent<TrailerFake>();
    GameObject* wheel = tw.world().CreateObject("Wheel", &o->transform());
    fake->rodas = {&wheel->transform(), nullptr};  // empty entries are skipped
    fake->raioRoda = 0.5f;
    // The first frame retags the object and gives a position to measure from, before any movement.
    tw.Step();
    EXPECT_EQ(o->tag, "Ghost");
    for (float dz : {0.1f, -0.1f}) {  // forward, then backward: both roll forward
        Quaternion before = wheel->transform().localRotation;
        // 0.1 m in a 0.02 s frame is 5 m/s. The backward move gives +5 as well, so the measured
        // speed has no sign.
        o->transform().Translate(Vector3(0, 0, dz));
        tw.Step();
        EXPECT_NEAR(fake->velocidadeAtual, 5.f, 1e-3f);
        // The rotation added by this frame alone, in the wheel's own axes; the second pass would
        // otherwise include the first one's turn.
        Quaternion turn = glm::inverse(before) * wheel->transform().localRotation;
        float expected = 0.1f / (0.5f * 2 * 3.14159265f) * 360;  // about 11.46 degrees
        EXPECT_NEAR(glm::degrees(glm::angle(turn)), expected, 0.05f);
        // The angle has no direction, so the axis is checked too: close to +x means a forward
        // roll.
        EXPECT_GT(glm::axis(turn).x, 0.99f);
    }
}

TEST(TrailerFake, WithNoWheelsItStillMeasuresSpeed) {
    test::TestWorld tw(0.02f);
    GameObject* o = tw.world().CreateObject("Fake");
    auto* fake = o->AddComponent<TrailerFake>();
    tw.Step();
    // The move is 0.5 m long (0.3 and 0.4 at right angles), so 0.5 / 0.02 gives 25 m/s: speed
    // counts sideways movement too.
    o->transform().Translate(Vector3(0.3f, 0, 0.4f));
    tw.Step();
    EXPECT_NEAR(fake->velocidadeAtual, 25.f, 1e-3f);
}

}  // namespace
}  // namespace boleia
