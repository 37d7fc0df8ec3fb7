// VehicleTrailer: joint binding, brakes, legs and resistance of a towed trailer.
#include "platform/vehicle/vehicle_trailer.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/vehicle/vehicle_controller.h"

namespace boleia {

void VehicleTrailer::Awake() {
    if (!joint) joint = GetComponent<ConfigurableJoint>();
    if (joint && !attached) joint->SetEnabled(false);
    SetLegsDown(!attached);
}

void VehicleTrailer::AttachTrailer(VehicleController& controller) {
    if (!joint) joint = GetComponent<ConfigurableJoint>();
    Rigidbody* truck = controller.GetComponent<Rigidbody>();
    if (!joint || !truck) {
        Log::Error("VehicleTrailer '" + gameObject().name +
                   "': attaching needs a ConfigurableJoint here and a Rigidbody on the truck");
        return;
    }
    if (carController && carController.get() != &controller) DetachTrailer();
    joint->connectedBody = truck;
    joint->SetEnabled(true);
    attached = true;
    carController = &controller;
    controller.attachedTrailer = this;
    controller.trailerCoupled = true;
    SetLegsDown(false);
    if (Rigidbody* rb = GetComponent<Rigidbody>()) rb->WakeUp();
}

void VehicleTrailer::DetachTrailer() {
    if (joint) {
        joint->connectedBody = nullptr;
        joint->SetEnabled(false);
    }
    if (VehicleController* c = carController.get()) {
        if (c->attachedTrailer.get() == this) c->attachedTrailer = nullptr;
        c->trailerCoupled = false;
    }
    attached = false;
    carController = nullptr;
    SetLegsDown(true);
}

void VehicleTrailer::SetLegsDown(bool down) {
    legsDown_ = down;
    if (GameObject* l = legs.get()) l->SetActive(down);
}

void VehicleTrailer::Update() {
    if (!attached) return;
    VehicleController* c = carController.get();
    if (!c) {
        DetachTrailer();  // the truck is gone
        return;
    }
    bool key = false;
    if (Input* in = Input::Get(); in && c->canControl && !c->externalInputs)
        key = in->GetKeyDown("T");
    if (key || detachRequested) {
        detachRequested = false;
        DetachTrailer();
    }
}

void VehicleTrailer::FixedUpdate() {
    Rigidbody* rb = GetComponent<Rigidbody>();
    if (!rb || rb->isKinematic) return;
    VehicleController* c = attached ? carController.get() : nullptr;
    for (TrailerWheel& w : wheels) {
        WheelCollider* wc = w.wheelCollider.get();
        if (!wc) continue;
        wc->motorTorque = 0;
        wc->steerAngle = 0;
        wc->brakeTorque =
            c ? brakeTorque * std::max(c->brakeInput, c->handbrakeInput) : parkingBrakeTorque;
    }
    Vector3 v = rb->velocity();
    float vm = glm::length(v);
    // Parked on its legs with the brakes on, a trailer stands: once it has barely moved for a
    // second it sleeps, until a coupling or a knock wakes it. Awake, the tyre and leg contacts
    // never balance exactly, and it crept some 4 cm/s and turned a few degrees a minute.
    if (!c && legsDown_ && vm < kParkedSpeedMs &&
        glm::length(rb->angularVelocity()) < kParkedTurnRadS) {
        parkedSeconds_ += time().fixedDeltaTime;
        if (parkedSeconds_ >= kParkedSettleSeconds && !rb->IsSleeping()) rb->Sleep();
    } else {
        parkedSeconds_ = 0;
    }
    if (vm > 0.05f) {
        float drag = 0.5f * 1.2f * aeroDragArea * vm * vm;
        float rolling = rollingResistance * rb->mass * 9.81f * std::min(vm, 1.f);
        rb->AddForce(-v / vm * (drag + rolling));
    }
}

void VehicleTrailer::LateUpdate() {
    for (TrailerWheel& w : wheels) PlaceWheelModel(w.wheelCollider.get(), w.wheelModel.get());
}

}  // namespace boleia
