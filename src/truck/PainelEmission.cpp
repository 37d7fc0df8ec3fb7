// PainelEmission: instrument-panel glow on and off.
#include "truck/PainelEmission.h"

namespace boleia {

// Switches the emission keyword of the panel materials and remembers the state in on_, which
// Update compares with the beams so that it touches the materials only on a change.
void PainelEmission::AtivarEmission() {
    on_ = true;
    for (auto& m : paineis)
        if (m && m->HasProperty("_EmissionColor")) m->EnableKeyword("_EMISSION");
}

void PainelEmission::DesativarEmission() {
    on_ = false;
    for (auto& m : paineis)
        if (m && m->HasProperty("_EmissionColor")) m->DisableKeyword("_EMISSION");
}

void PainelEmission::Start() {
    DesativarEmission();
}

void PainelEmission::Update() {
    const VehicleController* c = carController.get();
    // Without a controller, the last switch made by an event stands.
    if (!c) return;
    const bool want = c->lowBeamHeadLightsOn || c->highBeamHeadLightsOn;
    if (want != on_) want ? AtivarEmission() : DesativarEmission();
}

}  // namespace boleia
