// Every member that the on-foot, photo-mode, hands and small-scene behaviours name is
// reachable by that name on the real offline world: with a truck placed, the driver stepped
// out, the cab view's hands shown and the photo mode on.
#include <gtest/gtest.h>

#include "character/EnterExit.h"
#include "character/ModoDrone.h"
#include "controls/VehicleCameraController.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle_controller.h"
#include "support/member_table.h"
#include "support/offline_world.h"
#include "support/test_world.h"

namespace boleia {
namespace {

using test::BehaviourMembers;

// Checks that a fixed list of behaviour members and HUD button paths can be looked up by name in a
// running offline world. The table pairs a behaviour's type name with its member names, and the
// fixture steps the world into a state where those behaviours exist. The first test switches the
// photo mode on, turns the table into references and expects the list of unreachable ones to be
// empty. The second builds HUD paths by hand and passes them to the same lookup.
const std::vector<BehaviourMembers>& Table() {
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    // The strings are lookup keys: odd spellings such as "radiousCheck" and "rightHandDefaulRot"
    // must match the names the world exposes, so a rename has to be made on both sides.
    static const std::vector<BehaviourMembers> table = {
        {"CharacterControl",
         {"walkingSpeed",
          "runningSpeed",
          "normalSpeed",
          "crouchSpeed",
          "gravity",
          "jumpHeight",
          "turnSpeed",
          "lookSpeed",
          "lookXLimit",
          "crouchScale",
          "playerScale",
          "playerCamera",
          "cameraPivot",
          "orbitDistance",
          "orbitHeight",
          "cameraSmooth",
          "firstPersonHeight",
          "orbitX",
          "orbitY",
          "thirdPerson",
          "RunAxis",
          "LookAxis",
          "characterController",
          "moveDirection",
          "rotationX",
          "canMove",
          "isRunning"}},
        {"Footsteps",
         {"footstep_sound", "characterControl", "control", "Volum_min", "Volum_max",
          "accumulated_Distance", "step_Distance"}},
        {"PlayerAnimation", {"animator", "controller", "dancing", "CurrentState"}},
        {"EnterExit", {"Player", "PointTruck", "buttonEnter", "distanceToActivate", "driver"}},
        {"InputMobile", {"joyStick", "TouchField", "fps"}},
        {"FreeCam", {"cam",
                     "pivotCam",
                     "movementSpeed",
                     "fastMovementSpeed",
                     "freeLookSensitivity",
                     "joystick",
                     "TouchField",
                     "LookAxis",
                     "rotationX",
                     "rotationY",
                     "rotationZ",
                     "moveSpeed",
                     "lookSpeed",
                     "lookXLimit",
                     "zoomSpeed",
                     "minFov",
                     "maxFov",
                     "detectCollision",
                     "distanceCheck",
                     "radiousCheck",
                     "smoothSpeed",
                     "cameraLayerMask",
                     "maxZRotation",
                     "rotationStep"}},
        {"ModoDrone", {"cameraVeiculo", "personagem", "ultimoDesativado", "modoFotoAtivo"}},
        {"hands",
         {"anim",
          "ikWeightLeft1",
          "ikWeightRight1",
          "leftIkTarget",
          "leftIkTarget2",
          "leftIkTarget3",
          "leftIkTarget4",
          "leftIkTarget5",
          "rightIkTarget",
          "rightIkTarget2",
          "rightIkTarget3",
          "rightIkTarget4",
          "rightIkTarget5",
          "hintLeft",
          "hintRight",
          "steerangle",
          "multiplicadorVolante",
          "rightHandAngle",
          "leftHandAngle",
          "rightHandDefaulRot",
          "rightHandDefaultPos",
          "leftHandDefaulRot",
          "leftHandDefaultPos",
          "rightHandDefaulRot3",
          "rightHandDefaultPos3",
          "leftHandDefaulRot3",
          "leftHandDefaultPos3",
          "rightHandDefaulRot5",
          "rightHandDefaultPos5",
          "leftHandDefaulRot5",
          "leftHandDefaultPos5"}},
        {"Billboard", {"billboardType", "lockX", "lockY", "lockZ", "originalRotation"}},
        {"Rotation", {"axis", "rotationSpeed", "axisVector"}},
        {"CDRotation", {"speed"}},
        {"RandomMovement", {"agent", "range", "centrePoint"}},
        {"SpawnPointsGizmoDrawer", {"spawner"}},
    };
    return table;
}

struct OfflineWorldOnFoot : ::testing::Test {
    test::TestWorld t{0.02f};

    void SetUp() override {
        // A fatal assertion in SetUp makes GoogleTest skip the test body, so the tests can rely on
        // the truck, the camera rig, the door and the HUD being there.
        ASSERT_NE(test::LoadOfflineWorldWithAVehicle(t), nullptr);
        World& w = t.world();
        auto* rig = w.FindObjectOfType<VehicleCameraController>();
        ASSERT_NE(rig, nullptr);
        rig->mode = VehicleCameraController::Mode::AttachTo;  // the cab view shows the hands
        // The mode is set while the driver is still seated, and these frames let the rig act on it
        // before Exit() is called.
        t.Step(2);
        auto* door = w.FindObjectOfType<EnterExit>();
        ASSERT_NE(door, nullptr);
        // Called directly, not through the HUD's Exit button, so a fault in the button's path
        // cannot stop the fixture. The steps that follow let the change to walking take effect.
        door->Exit();
        t.Step(2);
        auto* modo = w.FindObjectOfType<ModoDrone>();
        ASSERT_NE(modo, nullptr);
        // Both tests address controls by paths that start at this canvas.
        ASSERT_TRUE(w.Find("HudCanvas"));
        t.Step();
    }
};

TEST_F(OfflineWorldOnFoot, EveryNamedMemberIsReachableByItsName) {
    // The photo mode's flying camera lives only while the mode is on.
    GameObject* photo = t.world().Find("HudCanvas/ControlesAPe/ModoFotoAPe");
    ASSERT_NE(photo, nullptr);
    // The press itself is asserted, so a button that refuses it fails here and not later as a long
    // list of unreachable FreeCam members.
    ASSERT_TRUE(photo->GetComponent<Button>()->Press());
    t.Step();
    // Comparing with an empty vector, instead of testing for emptiness, makes a failure print the
    // names that could not be reached.
    EXPECT_EQ(test::UnreachableRefs(t.world(), test::MemberRefs(Table())),
              std::vector<std::string>{});
}

// The photo mode is not switched on here, so the ControlesFoto paths have to resolve while the
// mode is off.
TEST_F(OfflineWorldOnFoot, TheButtonsAreNamedAfterTheirOperations) {
    std::vector<std::string> refs;
    // Each name is appended to its panel's path: "Jump" becomes "HudCanvas/ControlesAPe/Jump".
    for (const char* b : {"Jump", "Run", "Walk", "Crouch", "Stand", "ToggleCameraMode", "Dance",
                          "Enter", "ModoFotoAPe", "JoystickAPe", "AreaOlhar"})
        refs.push_back(std::string("HudCanvas/ControlesAPe/") + b);
    // An entry may hold a path of its own: EntrarSairModoFoto sits one level deeper, under
    // BotoesExtras.
    for (const char* b : {"Exit", "BotoesExtras/EntrarSairModoFoto"})
        refs.push_back(std::string("HudCanvas/ControlesMoveis/") + b);
    for (const char* b : {"IncreaseFov", "DecreaseFov", "RotateZPositive", "RotateZNegative",
                          "ResetRotationZ", "SairModoFoto", "JoystickFoto", "AreaFoto"})
        refs.push_back(std::string("HudCanvas/ControlesFoto/") + b);
    EXPECT_EQ(test::UnreachableRefs(t.world(), refs), std::vector<std::string>{});
}

}  // namespace
}  // namespace boleia
