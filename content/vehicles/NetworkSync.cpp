// Network parts of the vehicle and trailer templates.
#include "content/vehicles/NetworkSync.h"

#include <algorithm>

#include "content/kit/SceneKit.h"
#include "online/OnlineObjectManager.h"
#include "platform/net/network_object.h"
#include "platform/net/network_transform.h"
#include "replication/BasicTruckSync.h"
#include "replication/CargaSyncAuto.h"
#include "replication/OnSpawnTruck.h"
#include "replication/PlayerIdentity.h"
#include "replication/PlayerNameUI.h"
#include "replication/TrailerOwnershipColliders.h"
#include "truck/Engate.h"

namespace boleia::content {

namespace {
// Top of the tallest box: where a name tag floats, a little above it.
float RoofHeight(const VehicleDefinition& def) {
    // Starting a metre above the mounts gives a usable height to a definition without boxes. With
    // mountHeight 0.9 and one box centred at y 2 and 2 high, the top is max(1.9, 3.0) = 3.0.
    float top = def.mountHeight + 1;
    for (const BoxPart& b : def.boxes) top = std::max(top, b.center.y + b.size.y * 0.5f);
    return top;
}
}  // namespace

// Reads the finished template: the controller's wheels, OnSpawnTruck, "Hitch" and "MiniMapCamera"
// must already be on the root, since a part added later is not picked up.
void AddVehicleNetworkSync(GameObject& root, const VehicleDefinition& def) {
    // A root that already carries a network object keeps it and does not get a second one.
    if (!root.GetComponent<net::NetworkObject>()) root.AddComponent<net::NetworkObject>();
    root.AddComponent<net::OwnerNetworkTransform>();
    auto* controller = root.GetComponent<VehicleController>();
    auto* sync = root.AddComponent<BasicTruckSync>();
    sync->wheelRadius = def.wheelRadius;
    sync->steerAngleMax = def.maxSteerAngle;
    // Steering decides the list, not drive: an unpowered wheel that does not steer still goes to
    // driveWheels, and a wheel that both steers and drives goes to steerWheels.
    if (controller)
        for (const VehicleWheel& w : controller->wheels)
            (w.steer ? sync->steerWheels : sync->driveWheels).push_back(w.wheelModel);

    auto* online = root.AddComponent<OnlineObjectManager>();
    online->rbCab = root.GetComponent<Rigidbody>();
    // The spawn wiring (camera, minimap, fuel) is the local player's own vehicle's only.
    if (auto* spawn = root.GetComponent<OnSpawnTruck>()) {
        // Starts disabled, and is listed for OnlineObjectManager to switch on; without the listing
        // it would stay off for the owner too.
        spawn->SetEnabled(false);
        online->scriptsToEnable.push_back(spawn);
    }
    // On other players' copies: no coupling point a local trailer could snap onto, no minimap
    // camera.
    if (Transform* hitch = root.transform().Find("Hitch"))
        online->objectsToDisable.push_back(&hitch->gameObject());
    if (Transform* minimap = root.transform().Find("MiniMapCamera"))
        online->objectsToDisable.push_back(&minimap->gameObject());

    root.AddComponent<PlayerIdentity>();
    // Placed in the root's local space: a roof at 3.0 puts the tag at 3.9.
    GameObject* tag =
        kit::ChildAtLocal(&root.transform(), "EtiquetaNome", Vector3(0, RoofHeight(def) + 0.9f, 0));
    tag->AddComponent<PlayerNameUI>();
}

void AddTrailerNetworkSync(GameObject& root, const VehicleDefinition&) {
    root.AddComponent<net::OwnerNetworkTransform>();
    auto* owner = root.AddComponent<TrailerOwnershipColliders>();
    auto* trailer = root.GetComponent<VehicleTrailer>();
    owner->trailer = trailer;
    if (trailer) {
        owner->enableScripts.push_back(trailer);
        for (const TrailerWheel& w : trailer->wheels) owner->rodas.push_back(w.wheelModel);
        // The first wheel's radius stands for the whole trailer. Without wheels, or without a
        // collider on the first one, wheelRadius keeps its default.
        if (!trailer->wheels.empty())
            if (WheelCollider* wc = trailer->wheels.front().wheelCollider.get())
                owner->wheelRadius = wc->radius;
    }
    // The coupling script sits on the "Kingpin" child, not on the root, so it is looked up there
    // and listed beside the trailer component.
    if (Transform* kingpin = root.transform().Find("Kingpin"))
        if (auto* engate = kingpin->GetComponent<Engate>()) owner->enableScripts.push_back(engate);
    // Added even when the body has no "Carga" group; objetosCarga is then empty. Otherwise it
    // lists the direct children in their order under the group.
    auto* carga = root.AddComponent<CargaSyncAuto>();
    if (Transform* loads = root.transform().Find("Carga"))
        for (Transform* t : loads->children()) carga->objetosCarga.push_back(&t->gameObject());
}

}  // namespace boleia::content
