// EnterExit: the door between driving and walking.
#include "character/EnterExit.h"

#include <array>
#include <cmath>

#include "character/CharacterControl.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_settings.h"

namespace boleia {

// Switches the player between driving the truck and walking beside it. SetEnterExit finds the door
// point and driver model, and has to run first: without PointTruck, Exit, CanEnter and FixedUpdate
// do nothing. Update turns the key into Exit or Enter according to onFoot, and those two undo each
// other: walker, driver model, vehicle control and on-screen controls change together. FixedUpdate
// keeps the enter button in step with CanEnter and brings back a fallen walker, using the same
// FreeSpotNear search as Exit.
void EnterExit::SetEnterExit() {
    GameObject* truck = world().FindWithTag("Truck");
    if (!truck) return;
    PointTruck = nullptr;
    // Looks at direct children only, and the last match wins; the driver model below may sit at
    // any depth.
    for (Transform* child : truck->transform().children())
        if (child->gameObject().name == "EnterPoint") PointTruck = child;
    // The cab's driver model ("Driver"); the truck's animated parts point at the same object.
    Transform* d = truck->transform().FindDescendant("Driver");
    driver = d ? &d->gameObject() : nullptr;
    if (!PointTruck) Log::Warning("[ENTEREXIT] " + truck->name + " has no \"EnterPoint\"");
}

bool EnterExit::Fits(const Vector3& feet) const {
    const CharacterController* cc = Player ? Player->GetComponent<CharacterController>() : nullptr;
    // With the fallback sizes the sphere centres lie 0.43, 0.9 and 1.45 above the feet, and
    // together they cover heights 0.08 to 1.8 without a gap.
    float r = cc ? cc->radius : 0.35f, h = cc ? cc->height : 1.8f;
    int mask = kAllLayers;
    // Leaves out the walker's own layer so its own collider does not block the spot; other objects
    // on that layer are ignored as well.
    if (Player) mask &= ~(1 << Player->layer);
    // Three spheres up the capsule, a little above the ground so the floor does not count.
    for (float y : {r + 0.08f, h * 0.5f, h - r})
        if (Physics::CheckSphere(feet + Vector3(0, y, 0), r, mask, QueryTriggerInteraction::Ignore))
            return false;
    return true;
}

Vector3 EnterExit::FreeSpotNear(const Vector3& door) const {
    if (Fits(door)) return door;
    // Searches outwards, so a spot on a nearer ring wins. Rings run from 0.5 to 8 in steps of 0.5,
    // each with 16 directions 22.5 degrees apart, which makes at most 256 tries.
    for (float ring = 0.5f; ring <= 8.01f; ring += 0.5f)
        for (int k = 0; k < 16; ++k) {
            float a = 6.2831853f * float(k) / 16;
            Vector3 p = door + Vector3(std::cos(a), 0, std::sin(a)) * ring;
            // Stand on whatever is under the spot (a kerb, a yard), if anything is near.
            RaycastHit hit;
            int mask = kDefaultRaycastLayers;
            if (Player) mask &= ~(1 << Player->layer);
            // The ray starts 1.5 above the spot and reaches 4 down, so ground from 1.5 above to
            // 2.5 below door height is found. The feet go 0.02 above the hit; with no hit the spot
            // keeps the door's height.
            if (Physics::Raycast(p + Vector3(0, 1.5f, 0), Vector3(0, -1, 0), hit, 4, mask,
                                 QueryTriggerInteraction::Ignore))
                p.y = hit.point.y + 0.02f;
            if (Fits(p)) return p;
        }
    Log::Warning("[ENTEREXIT] no free spot near the door; the walker stands at the door");
    return door;
}

void EnterExit::ShowControls(bool walking) {
    for (auto& g : driveControls)
        if (g) g->SetActive(!walking);
    for (auto& g : footControls)
        if (g) g->SetActive(walking);
    if (cameraVeiculo) cameraVeiculo->SetActive(!walking);
}

void EnterExit::Exit() {
    if (!Player || !PointTruck) return;
    Vector3 at = FreeSpotNear(PointTruck->position());
    Player->SetActive(true);
    Player->transform().SetPosition(at);
    // Facing the way the truck faces, so a camera behind the walker looks along its side.
    if (Transform* truck = PointTruck->parent()) {
        Vector3 fwd = truck->forward();
        fwd.y = 0;
        // When the truck points almost straight up or down there is no usable heading, and the
        // walker keeps its old one.
        if (glm::length(fwd) > 1e-3f)
            Player->transform().SetEulerAngles({0, glm::degrees(std::atan2(fwd.x, fwd.z)), 0});
    }
    if (auto* c = Player->GetComponent<CharacterControl>()) {
        // Clears speed left over from the last walk, which would otherwise carry into the first
        // step.
        c->moveDirection = Vector3(0);
        c->orbitX = Player->transform().eulerAngles().y;
    }
    if (driver) driver->SetActive(false);
    if (auto* v = VehicleSceneManager::ActivePlayerVehicle(world())) v->canControl = false;
    onFoot = true;
    ShowControls(true);
}

void EnterExit::Enter() {
    if (driver) driver->SetActive(true);
    if (auto* v = VehicleSceneManager::ActivePlayerVehicle(world())) v->canControl = true;
    if (Player) Player->SetActive(false);
    // CanEnter is false once the walker is inactive, so FixedUpdate would hide the button too;
    // this hides it at once.
    if (buttonEnter) buttonEnter->SetActive(false);
    onFoot = false;
    ShowControls(false);
}

bool EnterExit::CanEnter() const {
    // The walker is inactive while driving, which alone keeps the button hidden then.
    if (!Player || !PointTruck || !Player->activeInHierarchy()) return false;
    // Height counts in this distance, and a walker exactly at the limit can still enter.
    return glm::length(Player->transform().position() - PointTruck->position()) <=
           distanceToActivate;
}

void EnterExit::FixedUpdate() {
    if (!PointTruck) return;
    if (buttonEnter) {
        bool show = CanEnter();
        // Calls SetActive only when the state changes, not on every physics step.
        if (buttonEnter->activeSelf() != show) buttonEnter->SetActive(show);
    }
    // Off the map: back beside the truck.
    if (Player && Player->activeInHierarchy() &&
        Player->transform().position().y < PointTruck->position().y - fallDepth) {
        Log::Warning("[ENTEREXIT] the walker fell off the map; back to the truck");
        Player->transform().SetPosition(FreeSpotNear(PointTruck->position()));
        // Without this the falling speed would carry on from the new place.
        if (auto* c = Player->GetComponent<CharacterControl>()) c->moveDirection = Vector3(0);
    }
}

void EnterExit::Update() {
    Input* in = Input::Get();
    // An empty key name turns the keyboard switch off; Enter and Exit can still be called
    // directly.
    if (!in || enterExitKey.empty() || !in->GetKeyDown(enterExitKey)) return;
    if (onFoot) {
        // The return that follows keeps one key press from doing both: Enter gives back control,
        // so a slow truck would pass the test below and put the player out again in the same
        // frame.
        if (CanEnter()) Enter();
        return;
    }
    auto* v = VehicleSceneManager::ActivePlayerVehicle(world());
    // Getting out needs a vehicle under control and a speed below 5; at exactly 5 the key does
    // nothing.
    if (v && v->canControl && v->speed < 5) Exit();
}

}  // namespace boleia
