// EnterExit: leaving the truck at its door point and climbing back in. Leaving puts the
// walking character at the door (or, when the door is blocked, at the nearest free spot),
// hides the driver in the cab and takes driving control away; entering gives it back. The
// enter button shows only within distanceToActivate of the door. A walker who falls off the
// map is brought back to the truck.
#pragma once

#include <string>
#include <vector>

#include "platform/core/world.h"

namespace boleia {

class EnterExit : public Behaviour {
public:
    Ref<GameObject> Player;       // the walking character
    Ref<Transform> PointTruck;    // the truck's door point ("EnterPoint")
    Ref<GameObject> buttonEnter;  // the enter button
    float distanceToActivate = 1.2f;
    Ref<GameObject> driver;  // the driver model in the cab

    // What else changes between driving and walking (scene values).
    Ref<GameObject> cameraVeiculo;               // the vehicle camera rig: off while walking
    std::vector<Ref<GameObject>> driveControls;  // shown while driving
    std::vector<Ref<GameObject>> footControls;   // shown while walking
    float fallDepth = 40;  // m below the door point that counts as off the map
    std::string enterExitKey = "F";
    bool onFoot = false;

    void SetEnterExit();
    void Exit();
    void Enter();
    // Where a walker leaving at `door` stands: the door itself when the capsule fits there,
    // else the nearest free spot around it (up to 8 m); the door when nothing is free.
    Vector3 FreeSpotNear(const Vector3& door) const;
    bool CanEnter() const;  // on foot and within distanceToActivate of the door

    void FixedUpdate() override;
    void Update() override;

    BOLEIA_FIELDS(EnterExit, Player, PointTruck, buttonEnter, distanceToActivate, driver,
                  cameraVeiculo, fallDepth, enterExitKey, onFoot, CanEnter())

private:
    bool Fits(const Vector3& feet) const;
    void ShowControls(bool walking);
};

}  // namespace boleia
