// DashboardGauges: the cab's instruments follow the vehicle controller each frame — the
// speedometer, rev counter and fuel needles, the gear on a seven-segment display ("R", "N",
// "1".."12"), and the warning lamps: left and right indicators (blinking with the lamps, 1.5
// Hz), low beam and high beam.
//
// The parts are found by name below the vehicle's "Painel" on Awake:
//   "MostradorVelocidade/Ponteiro", "MostradorGiros/Ponteiro", "MostradorCombustivel/Ponteiro"
//       needles, turned about their local Z (0 degrees points straight up);
//   "Marcha/Dezena/S0".."S6", "Marcha/Unidade/S0".."S6"
//       segments a to g of the two gear digits;
//   "LuzSetaEsquerda", "LuzSetaDireita", "LuzFarolBaixo", "LuzFarolAlto"  the lamps.
// A segment or lamp shows its lit material when on and the unlit one when off (both made
// once per instance).
#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/core/world.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/vehicle/vehicle_controller.h"

namespace boleia {

class DashboardGauges : public Behaviour {
public:
    Ref<VehicleController> carController;  // empty: the one on the same object
    float maxSpeedKmh = 140;               // full sweep of the speedometer
    float maxRpm = 3000;                   // full sweep of the rev counter
    float sweepDeg = 240;                  // needle travel from zero to full, centred on up
    float blinkHz = 1.5f;

    // Readouts of the last frame, as the needles and display show them.
    float speedKmh = 0;
    float rpm = 0;
    float fuelFraction = 0;  // 0 empty .. 1 full
    std::string gear;        // "R", "N" or the forward gear's number

    // The gear's label for a controller state: "R" in reverse, "N" in neutral, else the gear.
    static std::string GearLabel(const VehicleController& c);
    // Segments a..g (bit 0 = a) that draw `c` (a digit, 'R', 'N', or ' ' for none).
    static uint8_t SegmentsOf(char c);

    void Awake() override;
    void LateUpdate() override;

    BOLEIA_FIELDS(DashboardGauges, carController, maxSpeedKmh, maxRpm, sweepDeg, blinkHz, speedKmh,
                  rpm, fuelFraction, gear)

private:
    struct Lamp {
        Ref<MeshRenderer> renderer;
        std::shared_ptr<Material> on, off;
        bool lit = false;
    };
    void SetNeedle(const Ref<Transform>& needle, float fraction) const;
    static void Set(Lamp& lamp, bool on);
    void ShowGear(const std::string& label);

    Ref<Transform> speedNeedle_, rpmNeedle_, fuelNeedle_;
    std::array<Lamp, 14> segments_{};  // tens digit, then units
    Lamp left_, right_, lowBeam_, highBeam_;
    std::string shownGear_ = "?";
};

}  // namespace boleia
