// DashboardGauges: needles, gear digits and warning lamps read from the vehicle controller.
#include "truck/DashboardGauges.h"

#include <algorithm>
#include <cmath>

namespace boleia {

namespace {

// Turns the vehicle controller's state into needle angles and material swaps on the panel. Awake
// has to run first: it looks up the parts and pairs the gear segments and lamps with a lit and an
// unlit material. LateUpdate then refreshes the public readouts, turns the needles, draws the gear
// and sets the lamps. A part that was not found leaves an empty reference, which SetNeedle and Set
// skip, so the readouts stay current even without a panel.
std::shared_ptr<Material> Glow(const char* name, Color color, float glow) {
    auto m = Material::Create("Standard");
    m->name = name;
    m->SetColor(color);
    if (glow > 0) {
        m->SetColor("_EmissionColor", {color.r * glow, color.g * glow, color.b * glow, 1});
        m->EnableKeyword("_EMISSION");
    }
    return m;
}

}  // namespace

std::string DashboardGauges::GearLabel(const VehicleController& c) {
    // Reverse is tested before neutral, so a direction below 0 shows R even while NGear is set.
    // Gear 0 outside neutral reads 1.
    if (c.direction < 0 || c.currentGear < 0) return "R";
    if (c.NGear) return "N";
    return std::to_string(std::max(1, c.currentGear));
}

uint8_t DashboardGauges::SegmentsOf(char c) {
    // Bits a b c d e f g = 0..6: a top, b top right, c bottom right, d bottom, e bottom left,
    // f top left, g middle.
    static constexpr uint8_t kDigits[10] = {0x3f, 0x06, 0x5b, 0x4f, 0x66,
                                            0x6d, 0x7d, 0x07, 0x7f, 0x6f};
    if (c >= '0' && c <= '9') return kDigits[c - '0'];
    if (c == 'R') return 0x50;  // e, g: a small r
    if (c == 'N') return 0x54;  // c, e, g: a small n
    return 0;
}

void DashboardGauges::Awake() {
    if (!carController) carController = GetComponent<VehicleController>();
    Transform* panel = transform().FindDescendant("Painel");
    if (!panel) return;
    speedNeedle_ = panel->Find("MostradorVelocidade/Ponteiro");
    rpmNeedle_ = panel->Find("MostradorGiros/Ponteiro");
    fuelNeedle_ = panel->Find("MostradorCombustivel/Ponteiro");

    const Color dark{0.05f, 0.06f, 0.05f, 1};
    auto segOn = Glow("PainelDigito", {1.0f, 0.55f, 0.1f, 1}, 2.5f);
    auto segOff = Glow("PainelApagado", dark, 0);
    auto bind = [&](Lamp& lamp, Transform* t, std::shared_ptr<Material> on,
                    std::shared_ptr<Material> off) {
        if (!t) return;
        lamp.renderer = t->gameObject().GetComponent<MeshRenderer>();
        lamp.on = std::move(on);
        lamp.off = std::move(off);
        // Has to agree with lit = false: Set skips a lamp whose state is unchanged, so it would
        // not apply the unlit material later.
        if (MeshRenderer* r = lamp.renderer.get()) r->SetSharedMaterial(lamp.off);
    };
    // Tens take slots 0 to 6 and units 7 to 13, the indexing ShowGear relies on: segment g of the
    // units is 1 * 7 + 6 = 13.
    for (int digit = 0; digit < 2; ++digit)
        for (int s = 0; s < 7; ++s)
            bind(segments_[size_t(digit * 7 + s)],
                 panel->Find(std::string(digit == 0 ? "Marcha/Dezena/S" : "Marcha/Unidade/S") +
                             char('0' + s)),
                 segOn, segOff);
    auto green = Glow("PainelSeta", {0.1f, 0.9f, 0.2f, 1}, 2.5f);
    auto blue = Glow("PainelFarolAlto", {0.15f, 0.35f, 1.0f, 1}, 2.5f);
    bind(left_, panel->Find("LuzSetaEsquerda"), green, segOff);
    bind(right_, panel->Find("LuzSetaDireita"), green, segOff);
    bind(lowBeam_, panel->Find("LuzFarolBaixo"), green, segOff);
    bind(highBeam_, panel->Find("LuzFarolAlto"), blue, segOff);
}

void DashboardGauges::Set(Lamp& lamp, bool on) {
    MeshRenderer* r = lamp.renderer.get();
    if (!r || lamp.lit == on) return;
    lamp.lit = on;
    r->SetSharedMaterial(on ? lamp.on : lamp.off);
}

void DashboardGauges::SetNeedle(const Ref<Transform>& needle, float fraction) const {
    Transform* t = needle.get();
    if (!t) return;
    // With a sweep of 240, a fraction of 0 gives -120, 0.5 gives 0 and 1 gives 120; readings
    // beyond the scale stop at its end.
    const float angle = (std::clamp(fraction, 0.f, 1.f) - 0.5f) * sweepDeg;
    t->SetLocalEulerAngles({0, 0, -angle});  // clockwise as the value grows
}

void DashboardGauges::ShowGear(const std::string& label) {
    if (label == shownGear_) return;
    shownGear_ = label;
    // "12" splits into '1' and '2'; "R" has no tens, and the space put there lights no segment.
    const char tens = label.size() >= 2 ? label[label.size() - 2] : ' ';
    const char units = label.empty() ? ' ' : label.back();
    for (int digit = 0; digit < 2; ++digit) {
        const uint8_t bits = SegmentsOf(digit == 0 ? tens : units);
        for (int s = 0; s < 7; ++s) Set(segments_[size_t(digit * 7 + s)], (bits >> s) & 1);
    }
}

void DashboardGauges::LateUpdate() {
    VehicleController* c = carController.get();
    if (!c) return;
    speedKmh = c->speed;
    rpm = c->engineRunning ? c->engineRPM : 0;
    fuelFraction = c->fuelTankCapacity > 0 ? c->fuelTank / c->fuelTankCapacity : 0;
    gear = GearLabel(*c);
    // The floor of 1 keeps a zero maximum from dividing by zero.
    SetNeedle(speedNeedle_, speedKmh / std::max(1.f, maxSpeedKmh));
    SetNeedle(rpmNeedle_, rpm / std::max(1.f, maxRpm));
    SetNeedle(fuelNeedle_, fuelFraction);
    ShowGear(gear);
    // At 1.5 Hz a cycle lasts 0.67 s with its first half lit: time 0.2 gives 0.3, lit, and 0.5
    // gives 0.75, dark.
    const bool blinkOn = std::fmod(time().time * blinkHz, 1.0) < 0.5;
    const IndicatorsOn i = c->indicatorsOn;
    Set(left_, blinkOn && (i == IndicatorsOn::Left || i == IndicatorsOn::All));
    Set(right_, blinkOn && (i == IndicatorsOn::Right || i == IndicatorsOn::All));
    Set(lowBeam_, c->lowBeamHeadLightsOn && !c->highBeamHeadLightsOn);
    Set(highBeam_, c->highBeamHeadLightsOn);
}

}  // namespace boleia
