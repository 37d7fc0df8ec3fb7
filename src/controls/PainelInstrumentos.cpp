// PainelInstrumentos: speed, gear, engine speed, fuel and the speed limit, read every frame.
#include "controls/PainelInstrumentos.h"

#include <algorithm>
#include <cmath>

#include "platform/vehicle/vehicle_controller.h"

namespace boleia {

namespace {
// Each LateUpdate fetches the active player vehicle once and derives the readouts from it; without
// one they fall back to zeros, "N" and empty bars, while the limit sign keeps working. Text goes
// through SetText, which writes a label only when its string changed.
void SetText(Text* label, std::string value) {
    if (label && label->text != value) label->text = std::move(value);
}
}  // namespace

std::string PainelInstrumentos::TextoMarcha(const VehicleController& v, float paradoAbaixoKmh) {
    // Neutral wins over direction, and reverse is settled before the max below raises gear 0 to 1.
    if (v.NGear) return "N";
    if (v.direction < 0 || v.currentGear < 0) return "R";
    std::string gear = std::to_string(std::max(1, v.currentGear));
    if (!v.automaticGear && !v.semiAutomaticGear) return gear;
    // With the default 3 km/h, gear 3 reads "D" at 2.9 and "D3" at 3.0.
    return std::abs(v.speed) < paradoAbaixoKmh ? "D" : "D" + gear;
}

void PainelInstrumentos::LateUpdate() {
    const VehicleController* v = VehicleController::ActivePlayerVehicle(world());
    int kmh = v ? int(std::lround(v->speed)) : 0;
    SetText(velocimetro.get(), std::to_string(kmh) + " km/h");
    SetText(marcha.get(), v ? TextoMarcha(*v, paradoAbaixoKmh) : "N");
    float rpm = v && v->engineRunning ? v->engineRPM : 0;
    SetText(rotacao.get(), std::to_string(int(std::lround(rpm))) + " rpm");
    if (Image* bar = barraRotacao.get())
        bar->fillAmount = v ? std::clamp(rpm / std::max(1.f, v->maxEngineRPM), 0.f, 1.f) : 0;
    // The tank bar divides by at least 1, so a zero capacity cannot divide by zero.
    float litres = v ? v->fuelTank : 0;
    SetText(combustivel.get(), std::to_string(int(std::lround(litres))) + " L");
    if (Image* bar = barraCombustivel.get())
        bar->fillAmount = v ? std::clamp(litres / std::max(1.f, v->fuelTankCapacity), 0.f, 1.f) : 0;

    bool limited = limiteVelocidadeKmh > 0;
    if (GameObject* sign = placaLimite.get()) {
        if (sign->activeSelf() != limited) sign->SetActive(limited);
        if (limited)
            if (Text* value = sign->GetComponentInChildren<Text>(true))
                SetText(value, std::to_string(limiteVelocidadeKmh));
    }
    // Compares the rounded speed, so colour and number agree: at limit 80, 80.4 stays normal, 80.6
    // shows 81 and changes.
    if (Text* speed = velocimetro.get())
        speed->color = limited && kmh > limiteVelocidadeKmh ? corAcimaDoLimite : corNormal;
}

}  // namespace boleia
