// VehicleLamps: lamp glow and headlight beams following the controller's lights and inputs.
#include "truck/VehicleLamps.h"

#include <cmath>
#include <string>

#include "platform/render/mesh_renderer.h"

namespace boleia {

// Lights a vehicle's lamps by switching emission on materials, and steers its spot lights, from a
// controller's state. Awake has Own give each lamp group one material copy shared by its matching
// renderers, so other users of the original stay unaffected. Own leaves the group dark with lit
// false, which Set relies on to touch the material only on a change. LateUpdate then picks the
// controller and passes each group its wanted state; a group without a material is ignored.
void VehicleLamps::Own(Group& g, const char* materialName, const char* side) {
    for (MeshRenderer* r : gameObject().GetComponentsInChildren<MeshRenderer>(true)) {
        Material* m = r->sharedMaterial();
        if (!m || m->name != materialName) continue;
        if (side && r->gameObject().name.find(side) == std::string::npos) continue;
        if (!g.material) g.material = Material::Copy(*m);
        r->SetSharedMaterial(g.material);
    }
    if (g.material) {
        g.material->DisableKeyword("_EMISSION");
        g.lit = false;
    }
}

void VehicleLamps::Set(Group& g, bool on) {
    if (!g.material || g.lit == on) return;
    g.lit = on;
    if (on)
        g.material->EnableKeyword("_EMISSION");
    else
        g.material->DisableKeyword("_EMISSION");
}

void VehicleLamps::Awake() {
    if (!carController) carController = GetComponent<VehicleController>();
    if (!trailer) trailer = GetComponent<VehicleTrailer>();
    Own(head_, "Farol");
    Own(tail_, "Lanterna");
    Own(reverse_, "Re");
    // Both indicators use the same material name, so part of the object's name tells the sides
    // apart.
    Own(left_, "Seta", "Esquerd");
    Own(right_, "Seta", "Direit");
    for (Light* l : gameObject().GetComponentsInChildren<Light>(true))
        if (l->type == LightType::Spot) beams_.push_back(l);
}

void VehicleLamps::LateUpdate() {
    VehicleController* c = carController.get();
    // A coupled trailer without a controller of its own follows the one of the vehicle pulling it.
    if (!c && trailer && trailer->attached) c = trailer->carController.get();
    if (!c) {
        Set(tail_, false);
        Set(left_, false);
        Set(right_, false);
        return;
    }
    bool beams = c->lowBeamHeadLightsOn || c->highBeamHeadLightsOn;
    Set(head_, beams);
    // High beam wins when both flags are set.
    const bool high = c->highBeamHeadLightsOn;
    for (Ref<Light>& l : beams_) {
        if (!l) continue;
        if (l->enabled() != beams) l->SetEnabled(beams);
        if (!beams) continue;
        l->range = high ? highBeamRangeM : lowBeamRangeM;
        l->intensity = high ? highBeamIntensity : lowBeamIntensity;
        l->spotAngle = high ? highBeamSpotAngle : lowBeamSpotAngle;
        // Aimed down by the beam's pitch, keeping the lamp's own outward turn.
        Transform& t = l->transform();
        const Vector3 e = t.localEulerAngles();
        const float pitch = high ? highBeamPitchDeg : lowBeamPitchDeg;
        if (std::abs(e.x - pitch) > 1e-3f) t.SetLocalEulerAngles({pitch, e.y, e.z});
    }
    // Tail and brake light are one group, so braking shows no change while the beams are on.
    Set(tail_, beams || c->brakeInput > 0.1f);
    Set(reverse_, c->direction < 0);
    // On for the first half of each 1/blinkHz period. Both sides use this one clock and so flash
    // together under All.
    bool blinkOn = std::fmod(time().time * blinkHz, 1.0) < 0.5;
    IndicatorsOn i = c->indicatorsOn;
    Set(left_, blinkOn && (i == IndicatorsOn::Left || i == IndicatorsOn::All));
    Set(right_, blinkOn && (i == IndicatorsOn::Right || i == IndicatorsOn::All));
}

}  // namespace boleia
