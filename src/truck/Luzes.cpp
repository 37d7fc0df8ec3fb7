// Luzes: a lamp that shows its vehicle controller's lights, brake, reverse and indicators.
#include "truck/Luzes.h"

#include "core/GameNames.h"
#include "platform/vehicle/vehicle_settings.h"

namespace boleia {

// Turns a vehicle controller's state into the look of one lamp. Start finds the controller;
// FixedUpdate advances the blink clock and picks a path by lamp type: turn signals go through
// IndicatorStep, which also drives the sound, External lamps stay dark and the rest ask IsAtiva.
// The paths meet in Luz, which swaps the material and, for head lamps, sets the real light. The
// controller is only read, except that Start sets its hazard lights in the menu scene.
std::string Luzes::indicatorClip() {
    return VehicleSettings::Get().indicatorClip;
}

void Luzes::Start() {
    if (isTrailer) {
        // The tagged truck is a first choice only: once the trailer is attached and has a
        // controller, FixedUpdate takes that one instead.
        if (!carController)
            if (GameObject* truck = world().FindWithTag(names::kTruck))
                carController = truck->GetComponent<VehicleController>();
        if (!_TruckTrailer) _TruckTrailer = gameObject().GetComponentInParent<VehicleTrailer>();
    } else if (!carController) {
        carController = gameObject().GetComponentInParent<VehicleController>();
    }
    // Showroom trucks stand with their hazard lights blinking.
    if (carController && SceneNameEquals(world().activeScene().name, names::kMenuScene))
        carController->indicatorsOn = IndicatorsOn::All;
}

void Luzes::FixedUpdate() {
    if (isTrailer) {
        if (!_TruckTrailer || !_TruckTrailer->attached) return;  // keeps its last look
        // A coupled trailer shows the truck that pulls it.
        if (_TruckTrailer->carController) carController = _TruckTrailer->carController;
    }
    // An uncoupled trailer's lamp does not get this far, so its clock stands still as well.
    localIndicatorTimer += time().fixedDeltaTime;
    if (localIndicatorTimer >= 1) localIndicatorTimer = 0;
    switch (lightType) {
        case LightType::IndicatorE:
        case LightType::IndicatorD:
            IndicatorStep();
            break;
        case LightType::External:
            Luz(false);
            break;
        default:
            Luz(IsAtiva());
            break;
    }
}

bool Luzes::IsAtiva() const {
    const VehicleController* c = carController.get();
    if (!c) return false;
    switch (lightType) {
        case LightType::HeadLight:
            return c->lowBeamHeadLightsOn || c->highBeamHeadLightsOn;
        case LightType::BrakeLight:
            return c->brakeInput >= kBrakeLit;
        case LightType::ReverseLight:
            return c->direction == -1;
        case LightType::IndicatorE:
        case LightType::IndicatorD:
            return c->indicatorsOn != IndicatorsOn::Off;
        case LightType::ParkLight:
            return c->lowBeamHeadLightsOn;
        case LightType::HighBeamHeadLight:
            return c->highBeamHeadLightsOn;
        case LightType::External:
            return false;
    }
    return false;
}

void Luzes::IndicatorStep() {
    const VehicleController* c = carController.get();
    indicatorsOn = c ? c->indicatorsOn : IndicatorsOn::Off;
    const bool phase = localIndicatorTimer < 0.5f;
    const IndicatorsOn side =
        lightType == LightType::IndicatorE ? IndicatorsOn::Left : IndicatorsOn::Right;
    // All matches both sides, so hazard lights blink left and right lamps alike; with Left, an
    // IndicatorD lamp takes the other branch and stays dark and silent.
    if (indicatorsOn == side || indicatorsOn == IndicatorsOn::All) {
        Luz(phase);
        SoundStep(phase);
    } else {
        Luz(false);
        StopSound();
    }
    if (indicatorsOn == IndicatorsOn::Off) {
        Luz(false);
        StopSound();
    }
}

void Luzes::SoundStep(bool phase) {
    AudioSource* s = indicatorSound.get();
    if (!s) return;
    // Asks for a start only when nothing is playing, as this runs on every physics step of the lit
    // half; the dark half cuts off a clip that still sounds.
    if (phase && !s->isPlaying())
        s->Play();
    else if (!phase && s->isPlaying())
        s->Stop();
}

void Luzes::StopSound() {
    if (AudioSource* s = indicatorSound.get(); s && s->isPlaying()) s->Stop();
}

void Luzes::AplicarVisualSync(bool onState) {
    MeshRenderer* m = mesh.get();
    // Needs both materials, even the one not wanted now, so that lit_ changes only when the mesh
    // can show either state.
    if (!m || !on || !off) return;
    lit_ = onState;
    const std::shared_ptr<Material>& want = onState ? on : off;
    if (m->sharedMaterials.empty() || m->sharedMaterials.front() != want)
        m->SetSharedMaterial(want);
}

void Luzes::Luz(bool active) {
    AplicarVisualSync(active);
    if (lightType != LightType::HeadLight || !luzReal) return;
    const VehicleController* c = carController.get();
    const bool high = c && c->highBeamHeadLightsOn;
    // The real light follows the controller, not `active`: Luz(true) with the beams off lights the
    // mesh alone.
    const bool beams = c && (c->lowBeamHeadLightsOn || high);
    Light* l = luzReal.get();
    if (l->enabled() != beams) l->SetEnabled(beams);
    if (!beams) return;
    // High beam wins when both are on: with the defaults, 3.5 over 40 degrees instead of 2 over
    // 70.
    l->intensity = high ? hIntensity : lIntensity;
    l->spotAngle = high ? hSpotAngle : lSpotAngle;
}

}  // namespace boleia
