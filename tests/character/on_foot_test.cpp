// The driver on foot: the edge cases of walking, the door, the photo cameras, the screen
// controls and the wandering walker's navigation.
#include <gtest/gtest.h>

#include "character/CharacterControl.h"
#include "character/EnterExit.h"
#include "character/Footsteps.h"
#include "character/FreeCam.h"
#include "character/InputMobile.h"
#include "character/ModoDrone.h"
#include "character/NavAreas.h"
#include "character/OnFootInput.h"
#include "character/PlayerAnimation.h"
#include "character/SceneBehaviours.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_settings.h"
#include "support/test_world.h"

namespace boleia {
namespace {

// The walker has a layer of its own so that an overlap test can leave out the walker's capsule and
// report only other colliders.
constexpr int kWalkerLayer = 13;

// The box is 1 m thick and centred at -0.5, so its top lies at y = 0. The default size reaches 100
// m from the origin along x and z.
GameObject* Ground(World& w, Vector3 size = {200, 1, 200}, Vector3 at = {0, -0.5f, 0}) {
    GameObject* g = w.CreateObject("Chao");
    g->transform().localPosition = at;
    g->AddComponent<BoxCollider>()->size = size;
    return g;
}

// The position is the centre of the box, so a face lies half the size away from it.
GameObject* Wall(World& w, const char* name, Vector3 at, Vector3 size) {
    GameObject* g = w.CreateObject(name);
    g->transform().localPosition = at;
    g->AddComponent<BoxCollider>()->size = size;
    return g;
}

// Plain pointers to objects that belong to the world, valid only while that world and the walker
// exist.
struct Walker {
    GameObject* go;
    CharacterControl* control;
    CharacterController* capsule;
    Camera* camera;
};

// Builds a walker whose origin is at its feet: a 1.8 m capsule centred 0.9 m up. It starts 5 cm
// above the ground and needs a few steps to settle. The camera is a child named Camera, which the
// photo mode test looks up by that name.
Walker MakeWalker(World& w, Vector3 at = {0, 0.05f, 0}) {
    GameObject* go = w.CreateObject("Personagem");
    go->tag = "Player";
    go->layer = kWalkerLayer;
    go->transform().localPosition = at;
    auto* cc = go->AddComponent<CharacterController>();
    cc->radius = 0.3f;
    cc->height = 1.8f;
    cc->center = {0, 0.9f, 0};
    auto* c = go->AddComponent<CharacterControl>();
    c->characterController = cc;
    GameObject* eye = w.CreateObject("Camera", &go->transform());
    c->playerCamera = eye->AddComponent<Camera>();
    c->cameraPivot = &go->transform();
    return {go, c, cc, c->playerCamera.get()};
}

// [SECTION] CharacterControl

TEST(CharacterControlTest, ThirdPersonDeadZoneNeitherMovesNorTurns) {
    struct Case {
        Vector2 axis;
        bool moves;
    } cases[] = {{{0.1f, 0}, false},  {{0, 0.1f}, false}, {{0.07f, 0.07f}, false},
                 {{0, -0.1f}, false}, {{0.11f, 0}, true}, {{0, 1}, true}};
    for (const Case& k : cases) {
        test::TestWorld tw(0.02f);
        Ground(tw.world());
        Walker w = MakeWalker(tw.world());
        w.control->thirdPerson = true;
        w.control->orbitX = 90;  // the camera looks along +X: a forward push turns the body
        tw.Step(20);             // settled on the ground
        Vector3 p0 = w.go->transform().position();
        float yaw0 = w.go->transform().eulerAngles().y;
        w.control->RunAxis = k.axis;
        tw.Step(10);
        Vector3 d = w.go->transform().position() - p0;
        float moved = glm::length(Vector2(d.x, d.z));
        // The remainder brings the difference into -180 to 180 degrees, so a turn from 359 to 1
        // counts as 2 and not as 358.
        float turned = std::abs(std::remainder(w.go->transform().eulerAngles().y - yaw0, 360.f));
        if (k.moves) {
            EXPECT_GT(moved, 0.1f) << k.axis.x << "," << k.axis.y;
            EXPECT_GT(turned, 1) << k.axis.x << "," << k.axis.y;
        } else {
            EXPECT_LT(moved, 1e-3f) << k.axis.x << "," << k.axis.y;
            EXPECT_LT(turned, 1e-3f) << k.axis.x << "," << k.axis.y;
        }
    }
}

// Calls Step directly with a held look input, so the angles run into their stops. In third person
// a negative look raises orbitY to 70 and a positive one lowers it to -40, so the range is uneven.
// In first person rotationX stops at lookXLimit on both sides.
TEST(CharacterControlTest, PitchStopsAtTheLimitsOfEachView) {
    test::TestWorld tw(0.02f);
    Walker w = MakeWalker(tw.world());
    tw.Step();
    w.control->thirdPerson = true;
    w.control->LookAxis = {0, -50};  // look down hard, many frames
    for (int i = 0; i < 30; ++i) w.control->Step(0.02f);
    EXPECT_FLOAT_EQ(w.control->orbitY, 70);
    w.control->LookAxis = {0, 50};
    for (int i = 0; i < 30; ++i) w.control->Step(0.02f);
    EXPECT_FLOAT_EQ(w.control->orbitY, -40);
    w.control->thirdPerson = false;
    w.control->LookAxis = {0, 40};
    for (int i = 0; i < 5; ++i) w.control->Step(0.02f);
    EXPECT_FLOAT_EQ(w.control->rotationX, -w.control->lookXLimit);
    w.control->LookAxis = {0, -40};
    for (int i = 0; i < 5; ++i) w.control->Step(0.02f);
    EXPECT_FLOAT_EQ(w.control->rotationX, w.control->lookXLimit);
}

// Jump does not ask whether the walker is on the ground. It overwrites the vertical speed with
// jumpHeight, which serves as a speed here, so the speed of the fall is lost and not added in.
TEST(CharacterControlTest, JumpInTheAirStillSetsTheUpwardSpeedAndGravityPullsBack) {
    test::TestWorld tw(0.02f);
    Ground(tw.world());
    Walker w = MakeWalker(tw.world(), {0, 5, 0});  // high up: falling
    tw.Step(5);
    EXPECT_FALSE(w.capsule->isGrounded());
    EXPECT_LT(w.control->moveDirection.y, 0);
    w.control->Jump();
    EXPECT_FLOAT_EQ(w.control->moveDirection.y, w.control->jumpHeight);
    tw.Step();
    // One step of 0.02 s at 20 m/s² takes off 0.4 m/s.
    EXPECT_LT(w.control->moveDirection.y, w.control->jumpHeight);  // 20 m/s² at once
    ASSERT_TRUE(tw.StepUntil([&] { return w.capsule->isGrounded(); }, 300));
    EXPECT_NEAR(w.go->transform().position().y, 0, 0.1f);
}

// Run, Walk, Crouch and Stand write walkingSpeed themselves, so the last call decides the speed.
// The running flag is separate: Run sets it only while the stick is pushed.
TEST(CharacterControlTest, RunWalkAndCrouchSetTheSpeeds) {
    test::TestWorld tw(0.02f);
    Walker w = MakeWalker(tw.world());
    tw.Step();
    w.control->Run();  // standing still: speed changes, the running flag does not
    EXPECT_FLOAT_EQ(w.control->walkingSpeed, 11.5f);
    EXPECT_FALSE(w.control->isRunning);
    w.control->RunAxis = {0, 1};
    w.control->Run();
    EXPECT_TRUE(w.control->isRunning);
    w.control->Walk();
    EXPECT_FALSE(w.control->isRunning);
    EXPECT_FLOAT_EQ(w.control->walkingSpeed, 7.5f);
    w.control->Crouch();
    EXPECT_FLOAT_EQ(w.control->walkingSpeed, 4);
    // Crouching halves the height scale of the whole object and Stand must put it back to one.
    EXPECT_EQ(w.go->transform().localScale, Vector3(1, 0.5f, 1));
    w.control->Stand();
    EXPECT_EQ(w.go->transform().localScale, Vector3(1));
    EXPECT_FLOAT_EQ(w.control->walkingSpeed, 7.5f);
}

// The wall is 2 m deep and centred at z = 3, so its near face is at z = 2. A capsule of 0.3 m
// radius should stop at about 1.7. The upper bound allows 5 cm of overlap, and the lower one
// proves that the walker got to the wall.
TEST(CharacterControlTest, BuildingsStopTheWalker) {
    test::TestWorld tw(0.02f);
    Ground(tw.world());
    Wall(tw.world(), "Predio", {0, 5, 3}, {20, 10, 2});
    Walker w = MakeWalker(tw.world());
    tw.Step(10);
    w.control->RunAxis = {0, 1};  // first person, straight at the wall
    tw.StepSeconds(2);
    EXPECT_LT(w.go->transform().position().z, 2 - 0.3f + 0.05f);
    EXPECT_GT(w.go->transform().position().z, 1.4f);
}

// [SECTION] PlayerAnimation and Footsteps

TEST(PlayerAnimationTest, StatesFollowMovementRunningAndDance) {
    test::TestWorld tw;
    Walker w = MakeWalker(tw.world());
    auto* pa = w.go->AddComponent<PlayerAnimation>();
    auto* anim = w.go->AddComponent<Animator>();
    for (const char* p : {"Idle", "Walk", "Dance", "Run"})
        anim->AddParameter(p, AnimatorParameterType::Bool);
    pa->animator = anim;
    pa->controller = w.control;
    // The walker is held in place while RunAxis keeps its value, so the test shows that the
    // animation follows the input and not the distance covered.
    w.control->canMove = false;
    struct Case {
        Vector2 axis;
        bool running, dance;
        int state;
        const char* on;
    } cases[] = {{{0, 0}, false, false, 0, "Idle"},
                 {{0, 0.5f}, false, false, 1, "Walk"},
                 {{0.2f, 0}, true, false, 3, "Run"},
                 {{0, 0}, false, true, 2, "Dance"},
                 {{0, 1}, false, true, 1, "Walk"}};
    for (const Case& c : cases) {
        w.control->RunAxis = c.axis;
        w.control->isRunning = c.running;
        pa->dancing = c.dance;
        tw.Step();
        EXPECT_EQ(pa->CurrentState, c.state);
        for (const char* p : {"Idle", "Walk", "Dance", "Run"})
            EXPECT_EQ(anim->GetBool(p), std::string(p) == c.on) << p;
        if (glm::length(c.axis) > 0.1f) {
            EXPECT_FALSE(pa->dancing);  // moving ends a dance
        }
    }
}

TEST(FootstepsTest, StepsComeAtTheIntervalAndFasterWhileRunning) {
    test::TestWorld tw(0.02f);
    Ground(tw.world());
    Walker w = MakeWalker(tw.world());
    GameObject* feet = tw.world().CreateObject("Passos", &w.go->transform());
    auto* steps = feet->AddComponent<Footsteps>();
    steps->characterControl = w.capsule;
    steps->control = w.control;
    steps->step_Distance = 0.5f;
    w.control->walkingSpeed = 2;
    tw.Step(10);
    w.control->RunAxis = {0, 1};
    tw.StepSeconds(3.0f);
    int walking = steps->stepsPlayed;
    EXPECT_NEAR(walking, 5, 1);  // a step every 0.5 s (plus the frame that passes it)
    // Run also raises walkingSpeed from the 2 set above. The shorter interval is worked out from
    // the running state, so step_Distance keeps its value.
    w.control->Run();
    int before = steps->stepsPlayed;
    tw.StepSeconds(3.0f);
    EXPECT_NEAR(steps->stepsPlayed - before, 9, 1);  // 0.3 s apart
    EXPECT_FLOAT_EQ(steps->step_Distance, 0.5f);     // the interval itself never changes
    w.control->RunAxis = {0, 0};
    tw.Step(3);
    EXPECT_FLOAT_EQ(steps->accumulated_Distance, 0);  // standing resets the count
}

// [SECTION] Screen controls

TEST(JoystickTest, DirectionIsTheTouchOverTheAreaDoubledAndCappedAtOne) {
    const Vector2 centre(100, 100), size(200, 200);
    struct Case {
        Vector2 touch, dir;
    } cases[] = {{{100, 100}, {0, 0}},
                 {{200, 100}, {1, 0}},
                 {{150, 100}, {0.5f, 0}},
                 {{100, 50}, {0, 0.5f}},
                 {{100, 150}, {0, -0.5f}},
                 {{400, 100}, {1, 0}},
                 {{300, 300}, {0.70710677f, -0.70710677f}}};
    for (const Case& c : cases) {
        Vector2 d = Joystick::DirectionFor(c.touch, centre, size);
        EXPECT_NEAR(d.x, c.dir.x, 1e-5f);
        EXPECT_NEAR(d.y, c.dir.y, 1e-5f);
    }
}

TEST(TouchLookAreaTest, ReleasingStopsTheLookAtOnce) {
    test::TestWorld tw;
    auto* area = tw.world().CreateObject("AreaOlhar")->AddComponent<TouchLookArea>();
    area->sensitivity = 0.5f;
    tw.Step();
    // With a sensitivity of 0.5 the drag (10, -4) becomes (5, 2).
    area->AddDrag({10, -4});
    EXPECT_EQ(area->TouchDist(), Vector2(5, 2));  // canvas y down: a drag up looks up
    // No new drag comes in before this step, so the old one must not carry over and keep the view
    // turning.
    tw.Step();
    EXPECT_EQ(area->TouchDist(), Vector2(0));
}

TEST(InputMobileTest, KeysOverrideTheStickAndTheLookComesFromTheArea) {
    test::TestWorld tw;
    Walker w = MakeWalker(tw.world());
    w.control->canMove = false;
    auto* in = w.go->AddComponent<InputMobile>();
    in->fps = w.control;
    GameObject* stickObject = tw.world().CreateObject("Joystick");
    auto* stick = stickObject->AddComponent<Joystick>();
    in->joyStick = stick;
    stick->Direction = {0.3f, 0.4f};
    tw.Step();
    EXPECT_EQ(w.control->RunAxis, Vector2(0.3f, 0.4f));
    tw.input().QueueKey("W", true);
    // The test asks only for a forward push above zero, not for a full 1.
    tw.Step(3);
    EXPECT_EQ(w.control->RunAxis.x, 0);
    EXPECT_GT(w.control->RunAxis.y, 0);
    tw.input().QueueKey("W", false);
    tw.Step();
    EXPECT_EQ(w.control->RunAxis, Vector2(0.3f, 0.4f));
}

// [SECTION] EnterExit

struct DoorWorld {
    test::TestWorld tw{0.02f};
    Walker w;
    EnterExit* door;
    GameObject* enter;
    GameObject* truck;
    VehicleController* vehicle;

    DoorWorld() : w(MakeWalker(tw.world())) {
        World& world = tw.world();
        Ground(world);
        truck = world.CreateObject("Caminhao");
        truck->tag = "Truck";
        truck->transform().localPosition = {0, 0, 10};
        auto* rb = truck->AddComponent<Rigidbody>();
        // A kinematic body is not moved by gravity or contacts, so the door point stays where the
        // tests expect it.
        rb->isKinematic = true;
        vehicle = truck->AddComponent<VehicleController>();
        // Makes this truck the player's active vehicle, so that the door has a truck to work with.
        VehicleSceneManager::Of(world).activePlayerVehicle = vehicle;
        GameObject* body = world.CreateObject("Cabine", &truck->transform());
        body->AddComponent<BoxCollider>()->size = {2.5f, 3, 6};
        body->transform().localPosition = {0, 1.5f, 0};
        GameObject* point = world.CreateObject("EnterPoint", &truck->transform());
        // The cab is 2.5 m wide, so its side is at x = -1.25. The door point at -1.8 leaves 0.55
        // m, enough for the walker's 0.3 m radius with 0.25 m to spare.
        point->transform().localPosition = {-1.8f, 0.05f, 1.5f};
        world.CreateObject("Driver", &truck->transform());
        enter = world.CreateObject("Enter");
        door = world.CreateObject("EntrarSair")->AddComponent<EnterExit>();
        door->Player = w.go;
        door->buttonEnter = enter;
        w.go->SetActive(false);
        tw.Step(2);
        // Comes after the truck's children exist and the world has stepped, since this call looks
        // up the door point and the driver.
        door->SetEnterExit();
    }
};

TEST(EnterExitTest, SetEnterExitFindsTheDoorAndTheDriver) {
    DoorWorld d;
    ASSERT_TRUE(d.door->PointTruck);
    EXPECT_EQ(d.door->PointTruck->gameObject().name, "EnterPoint");
    ASSERT_TRUE(d.door->driver);
    EXPECT_EQ(d.door->driver->name, "Driver");
}

// Checks the handover in both directions: walker, driver figure and truck control change together,
// so the player is never in charge of both. With nothing in the way, the walker appears on the
// door point itself.
TEST(EnterExitTest, ExitAndEnterMoveControlBetweenTruckAndWalker) {
    DoorWorld d;
    d.vehicle->canControl = true;
    d.door->Exit();
    EXPECT_TRUE(d.w.go->activeSelf());
    EXPECT_FALSE(d.door->driver->activeSelf());
    EXPECT_FALSE(d.vehicle->canControl);
    EXPECT_NEAR(glm::length(d.w.go->transform().position() - d.door->PointTruck->position()), 0,
                1e-3f);
    d.door->Enter();
    EXPECT_FALSE(d.w.go->activeSelf());
    EXPECT_TRUE(d.door->driver->activeSelf());
    EXPECT_TRUE(d.vehicle->canControl);
}

// The limit itself counts as near enough: 1.2 m shows the button and 1.21 m hides it. The button
// and CanEnter are checked together, so that a visible button is also one that works.
TEST(EnterExitTest, EnterButtonShowsWithinExactly1point2Metres) {
    struct Case {
        float distance;
        bool shown;
    } cases[] = {{0, true}, {1.0f, true}, {1.2f, true}, {1.21f, false}, {5, false}};
    for (const Case& c : cases) {
        DoorWorld d;
        d.door->Exit();
        d.w.control->canMove = false;  // stands where it is put
        // Moves the walker sideways away from the truck, so the cab cannot push it out of place.
        Vector3 at = d.door->PointTruck->position() + Vector3(-c.distance, 0, 0);
        d.w.go->transform().SetPosition(at);
        d.tw.Step();
        EXPECT_EQ(d.enter->activeSelf(), c.shown) << c.distance;
        EXPECT_EQ(d.door->CanEnter(), c.shown) << c.distance;
    }
}

// The door point is covered, so Exit must find another place: more than 0.3 m away but still
// within 3 m. The three test spheres of 0.29 m radius reach from 0.11 to 1.79 m above the feet,
// nearly the whole 1.8 m capsule. They are slightly slimmer than the walker, so touching a wall
// does not count as overlapping it.
TEST(EnterExitTest, ABlockedDoorPutsTheWalkerAtTheNearestFreeSpot) {
    DoorWorld d;
    Vector3 doorAt = d.door->PointTruck->position();
    // The wall is 1.2 m wide and centred 0.2 m outwards, so it spans from 0.8 m outside the door
    // point to 0.4 m on the truck's side.
    Wall(d.tw.world(), "Parede", doorAt + Vector3(-0.2f, 1.5f, 0), {1.2f, 3, 6});
    // Steps once with the wall in place before Exit looks for free space.
    d.tw.Step();
    d.door->Exit();
    Vector3 at = d.w.go->transform().position();
    EXPECT_GT(glm::length(at - doorAt), 0.3f);
    EXPECT_LT(glm::length(at - doorAt), 3.f);
    // Nothing but the ground overlaps the capsule where it stands.
    for (float y : {0.4f, 0.9f, 1.5f})
        EXPECT_FALSE(Physics::CheckSphere(at + Vector3(0, y, 0), 0.29f,
                                          kAllLayers & ~(1 << kWalkerLayer),
                                          QueryTriggerInteraction::Ignore))
            << y;
}

// The start is far outside the 100 m reach of the ground, so nothing would ever stop the fall. The
// walker must come back near the door with its vertical speed cleared, or it would hit the ground
// there at the speed it had gathered.
TEST(EnterExitTest, FallingOffTheMapBringsTheWalkerBackToTheTruck) {
    DoorWorld d;
    d.door->Exit();
    d.w.go->transform().SetPosition({500, -30, 500});  // off the ground, falling
    ASSERT_TRUE(d.tw.StepUntil(
        [&] {
            return glm::length(d.w.go->transform().position() - d.door->PointTruck->position()) < 3;
        },
        400));
    EXPECT_GT(d.w.control->moveDirection.y, -1);  // the fall's speed is gone
}

// [SECTION] Photo mode

TEST(ModoDroneTest, LeavingRestoresExactlyTheControlsThatWereOn) {
    struct Case {
        bool walking, truckControl;
    } cases[] = {{false, true}, {true, false}, {false, false}};
    for (const Case& c : cases) {
        DoorWorld d;
        GameObject* rig = d.tw.world().CreateObject("CameraVeiculo");
        auto* input = d.w.go->AddComponent<InputMobile>();
        auto* modo = d.tw.world().CreateObject("ModoDrone")->AddComponent<ModoDrone>();
        modo->cameraVeiculo = rig;
        modo->personagem = d.w.go;
        d.door->cameraVeiculo = rig;
        if (c.walking) d.door->Exit();
        // Set after Exit, which itself takes control from the truck and would overwrite the case's
        // value.
        d.vehicle->canControl = c.truckControl;
        d.tw.Step();
        modo->EntrarSairModoFoto();
        EXPECT_TRUE(modo->modoFotoAtivo);
        EXPECT_FALSE(d.vehicle->canControl);
        EXPECT_FALSE(input->enabled());
        // On foot the walker's own camera is switched off, in the truck the vehicle's camera rig.
        // The mode remembers which one it was, so that leaving turns the same one on again.
        GameObject* off = c.walking ? &d.w.go->transform().Find("Camera")->gameObject() : rig;
        EXPECT_FALSE(off->activeSelf());
        EXPECT_EQ(modo->ultimoDesativado.get(), off);
        // The same call enters and leaves, depending on modoFotoAtivo.
        modo->EntrarSairModoFoto();
        EXPECT_FALSE(modo->modoFotoAtivo);
        EXPECT_TRUE(off->activeSelf());
        EXPECT_EQ(d.vehicle->canControl, c.truckControl) << c.walking;  // on foot: stays off
        EXPECT_TRUE(input->enabled());
    }
}

// Presses more often than needed, so the values run into their limits: field of view between 15
// and 60, roll between -90 and 90.
TEST(FreeCamTest, ZoomAndRollStopAtTheirLimits) {
    test::TestWorld tw;
    GameObject* go = tw.world().CreateObject("CameraDrone");
    auto* cam = go->AddComponent<Camera>();
    auto* free = go->AddComponent<FreeCam>();
    free->cam = cam;
    cam->fieldOfView = 40;
    for (int i = 0; i < 10; ++i) free->IncreaseFov();
    EXPECT_FLOAT_EQ(cam->fieldOfView, 60);
    for (int i = 0; i < 20; ++i) free->DecreaseFov();
    EXPECT_FLOAT_EQ(cam->fieldOfView, 15);
    std::vector<float> rolls;
    // A press rolls the camera by 10 degrees, so the ninth reaches 90 and the last two must leave
    // it there.
    for (int i = 0; i < 11; ++i) {
        free->RotateZPositive();
        rolls.push_back(free->rotationZ);
    }
    EXPECT_FLOAT_EQ(rolls[0], 10);
    EXPECT_FLOAT_EQ(rolls[8], 90);
    EXPECT_FLOAT_EQ(rolls[10], 90);
    // Going from 90 to -90 takes 18 presses; the other 12 push against the lower limit.
    for (int i = 0; i < 30; ++i) free->RotateZNegative();
    EXPECT_FLOAT_EQ(free->rotationZ, -90);
    free->ResetRotationZ();
    EXPECT_FLOAT_EQ(free->rotationZ, 0);
}

// Flies at 45 degrees into a wall. The part of the move that points into the wall is dropped, and
// what remains is brought back to full speed: 10 m/s x 0.02 s = 0.2 m along x, not the 0.14 m that
// the diagonal share alone would give. In a corner both directions are blocked and the camera does
// not move.
TEST(FreeCamTest, JoystickSlidesAlongAWallAndStopsInACorner) {
    test::TestWorld tw(0.02f);
    World& w = tw.world();
    Wall(w, "Frente", {0, 0, 2}, {20, 20, 1});  // its face at z = 1.5
    GameObject* go = w.CreateObject("CameraDrone");
    go->transform().localPosition = {0, 0, 1.2f};  // 0.3 m from the wall
    auto* free = go->AddComponent<FreeCam>();
    free->rotationY = 45;  // looking diagonally into the wall
    go->transform().SetLocalEulerAngles({0, 45, 0});
    tw.Step();
    // Puts the camera back on its exact start after the world step, so that the distances below
    // come from the one call to FlyWithJoystick.
    go->transform().localPosition = {0, 0, 1.2f};
    free->FlyWithJoystick({0, 1}, 0.02f);
    Vector3 p = go->transform().position();
    EXPECT_NEAR(p.z, 1.2f, 1e-4f);        // not into the wall
    EXPECT_NEAR(p.x, 10 * 0.02f, 1e-3f);  // along it at full speed
    // A second wall across the way: a corner, the camera stays.
    Wall(w, "Lado", {p.x + 1.0f, 0, 0}, {1, 20, 20});  // its face 0.5 m ahead along x
    tw.Step();
    go->transform().localPosition = p;
    free->FlyWithJoystick({0, 1}, 0.02f);
    EXPECT_NEAR(glm::length(go->transform().position() - p), 0, 1e-4f);
    // Without obstacle tests it flies straight on.
    free->detectCollision = false;
    // The same push from the same corner now moves the camera by its full 0.2 m, which shows that
    // the obstacle test alone had held it.
    free->FlyWithJoystick({0, 1}, 0.02f);
    EXPECT_GT(glm::length(go->transform().position() - p), 0.1f);
}

// The wall fills z from 1 to 2 in front of the camera. Ending beyond z = 3 means it went straight
// through, although this test leaves detectCollision as it was.
TEST(FreeCamTest, KeyboardFlyingIgnoresObstacles) {
    test::TestWorld tw(0.02f);
    Wall(tw.world(), "Frente", {0, 0, 1.5f}, {20, 20, 1});
    GameObject* go = tw.world().CreateObject("CameraDrone");
    go->AddComponent<FreeCam>();
    tw.Step();
    tw.input().QueueKey("Up", true);
    tw.StepSeconds(1);
    EXPECT_GT(go->transform().position().z, 3);  // through the wall
}

// [SECTION] Small scene behaviours and navigation

TEST(SceneBehavioursTest, BillboardKeepsItsLockedAxesAndSpinnersTurn) {
    test::TestWorld tw(0.02f);
    World& w = tw.world();
    GameObject* cam = w.CreateObject("MainCamera");
    cam->tag = "MainCamera";
    cam->transform().localPosition = {10, 5, 0};
    GameObject* sign = w.CreateObject("Placa");
    sign->transform().SetEulerAngles({0, 0, 0});
    auto* b = sign->AddComponent<Billboard>();
    b->lockX = true;
    b->lockZ = true;
    GameObject* spin = w.CreateObject("Giro");
    auto* r = spin->AddComponent<Rotation>();
    r->axis = Rotation::Axis::Y;
    GameObject* cd = w.CreateObject("Disco");
    cd->AddComponent<CDRotation>();
    tw.StepSeconds(0.5f);
    Vector3 e = sign->transform().eulerAngles();
    EXPECT_NEAR(e.y, 90, 0.5f);  // turned towards the camera at +X
    EXPECT_NEAR(e.x, 0, 1e-3f);  // but not tipped up towards it
    EXPECT_EQ(r->axisVector, Vector3(0, 1, 0));
    // Half a second gives 45 degrees, so the default spin is 90 degrees per second.
    EXPECT_NEAR(spin->transform().eulerAngles().y, 45, 1);
    // The disc turns the other way, at 100 degrees per second. The remainder brings an angle such
    // as 310 back to -50 for the comparison.
    EXPECT_NEAR(std::remainder(cd->transform().eulerAngles().z, 360.f), -50, 1);
}

// The building covers x from -10 to 10 and z from -2 to 2, and the ground ends 30 m from the
// origin. The first half checks the mesh itself, the second lets an agent wander on it.
TEST(NavigationTest, PathsGoAroundBuildingsAndWanderersKeepChoosingDestinations) {
    test::TestWorld tw(0.02f);
    World& w = tw.world();
    Ground(w, {60, 1, 60});
    Wall(w, "Predio", {0, 5, 0}, {20, 10, 4});
    // The colliders are stepped once before the navigation area is built from the scene.
    tw.Step();
    std::string error;
    ASSERT_TRUE(EnsureNavArea(w, {0, 0, 0}, &error)) << error;
    const NavMesh* mesh = NavigationSystem::Of(w).MeshAt({0, 0, 0});
    ASSERT_NE(mesh, nullptr);
    std::vector<Vector3> corners;
    // A straight line from one side to the other would need just its two ends. More than two
    // corners means that the path bends round the building.
    ASSERT_GT(mesh->FindPath({0, 0, -8}, {0, 0, 8}, corners), 2);  // around, not through
    for (const Vector3& c : corners) EXPECT_FALSE(std::abs(c.x) < 10 && std::abs(c.z) < 2);
    Vector3 on;
    EXPECT_TRUE(mesh->SamplePosition({0, 0.3f, 10}, 1, on));
    EXPECT_NEAR(on.y, 0, 0.3f);
    // The point is 10 m past the ground's edge at z = 30, far more than the 1 m search distance,
    // so the sample has to fail.
    EXPECT_FALSE(mesh->SamplePosition({0, 0.5f, 40}, 1, on));  // off the ground's edge

    GameObject* person = w.CreateObject("Pedestre");
    person->transform().localPosition = {15, 0, 15};
    auto* agent = person->AddComponent<NavMeshAgent>();
    agent->speed = 4;
    auto* wander = person->AddComponent<RandomMovement>();
    wander->range = 12;
    // At 4 m/s the walker can cover up to 80 m in 20 s. With destinations chosen within a range of
    // 12, that leaves time for at least three, and so proves that a new one is picked after an
    // arrival.
    tw.StepSeconds(20);
    EXPECT_GE(wander->destinationsChosen, 3);
    Vector3 p = person->transform().position();
    EXPECT_FALSE(std::abs(p.x) < 10 && std::abs(p.z) < 2);  // never inside the building
}

}  // namespace
}  // namespace boleia
