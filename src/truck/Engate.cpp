// Engate: trailer coupling on trigger contact, the drag damping of the snap and the camera
// hand-off.
#include "truck/Engate.h"

#include "controls/VehicleCameraController.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_trailer.h"

namespace boleia {

void Engate::Awake() {
    // The coupling point only ever reports contacts; it must never push the other vehicle.
    if (Collider* own = GetComponent<Collider>()) own->isTrigger = true;
}

void Engate::Start() {
    if (!isTrailer) return;
    vehicleCamera = FindObjectOfType<VehicleCameraController>();
}

void Engate::OnTriggerEnter(Collider& other) {
    Engate* hitch = other.gameObject().GetComponent<Engate>();
    if (!hitch) return;
    if (!isTrailer) return;
    if (hitch->isTrailer) return;  // two trailer points never couple
    VehicleController* truck = other.gameObject().GetComponentInParent<VehicleController>();
    if (!truck) return;
    Engatar(other.transform(), *truck);
}

bool Engate::Engatar(Transform& hitch, VehicleController& truck) {
    VehicleTrailer* trailer = truckTrailer.get();
    if (!isTrailer || !trailer) return false;
    Rigidbody* trailerBody = trailer->GetComponent<Rigidbody>();
    Rigidbody* truckBody = truck.GetComponent<Rigidbody>();
    if (trailerBody) trailerBody->drag = kSnapDrag;
    if (truckBody) truckBody->drag = kSnapDrag;

    Transform& t = trailer->transform();
    t.SetRotation(hitch.rotation());
    t.SetPosition(t.position() - transform().position() + hitch.position());

    if (ConfigurableJoint* joint = cjTrailer.get()) {
        joint->autoConfigureConnectedAnchor = false;
        joint->configuredInWorldSpace = false;
        joint->anchor = t.InverseTransformPoint(transform().position());
        joint->connectedAnchor = truck.transform().InverseTransformPoint(hitch.position());
    }
    trailer->AttachTrailer(truck);
    StartRoutine(ResetarArrasto(trailerBody, truckBody));
    if (VehicleCameraController* camera = vehicleCamera.get()) camera->mouseOrbit.SetTrailer();
    return true;
}

Routine Engate::ResetarArrasto(Ref<Rigidbody> trailerBody, Ref<Rigidbody> truckBody) {
    co_await WaitSeconds{kDragResetSeconds};
    // Back to none at all, not to what the bodies had before the snap.
    if (Rigidbody* rb = trailerBody.get()) rb->drag = 0;
    if (Rigidbody* rb = truckBody.get()) rb->drag = 0;
}

void Engate::CameraTruck() {
    if (VehicleCameraController* camera = vehicleCamera.get()) camera->mouseOrbit.ClearTrailer();
}

void Engate::OnDestroy() {
    if (isTrailer) CameraTruck();
}

}  // namespace boleia
