// Luzes: one lamp of a truck or trailer. Every physics step it reads the vehicle controller
// (beams, brake input, direction, indicator mode) and swaps the lamp's mesh between its lit and
// unlit material; a head lamp also switches and shapes its real spot light (low beam: wide and
// softer, high beam: narrow and stronger). Turn signals blink on a one-second cycle of the
// lamp's own (lit for the first half) and click once per lit half through `indicatorSound`.
//
// Lamps carry no network code: on a remote copy the truck sync writes the controller's values
// and the lamps follow them.
#pragma once

#include <memory>
#include <string>

#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_trailer.h"

namespace boleia {

class Luzes : public Behaviour {
public:
    // What the lamp shows; scripts read and set it by number.
    enum class LightType {
        HeadLight = 0,          // low or high beam on
        BrakeLight = 1,         // brake input at least 0.1
        ReverseLight = 2,       // direction -1
        IndicatorE = 3,         // left signal: mode Left or All, lit half of the blink
        IndicatorD = 4,         // right signal: mode Right or All, lit half of the blink
        ParkLight = 5,          // low beam on
        HighBeamHeadLight = 6,  // high beam on
        External = 7,           // never lit
    };

    static constexpr float kBrakeLit = 0.1f;  // brake input from which the brake lamp shows

    Ref<VehicleController> carController;  // found at start when empty
    Ref<VehicleTrailer> _TruckTrailer;     // trailer lamps: the trailer they belong to
    Ref<MeshRenderer> mesh;
    std::shared_ptr<Material> on, off;  // lit and unlit material
    Ref<Light> luzReal;                 // head lamps: the real spot light
    float lIntensity = 2;
    float hIntensity = 3.5f;
    float lSpotAngle = 70;  // degrees, full cone
    float hSpotAngle = 40;
    bool isTrailer = false;
    LightType lightType = LightType::HeadLight;
    IndicatorsOn indicatorsOn = IndicatorsOn::Off;  // the controller's mode at the last step
    Ref<AudioSource> indicatorSound;                // the turn signal's click
    float localIndicatorTimer = 0;                  // s, 0..1: this lamp's blink clock

    // The driving package's clip name for the turn-signal click (read from its settings).
    static std::string indicatorClip();

    // Shows `active` on the mesh; head lamps also follow the beams with their real light.
    void Luz(bool active);
    // The lamp's state by type without the blink.
    bool IsAtiva() const;
    // Only swaps the material.
    void AplicarVisualSync(bool onState);
    // What the mesh shows now (true: the lit material).
    bool lit() const { return lit_; }

    void Start() override;
    void FixedUpdate() override;

    BOLEIA_FIELDS(Luzes, carController, _TruckTrailer, mesh, on, off, luzReal, lIntensity,
                  hIntensity, lSpotAngle, hSpotAngle, isTrailer, lightType, indicatorsOn,
                  indicatorSound, localIndicatorTimer, indicatorClip(), lit())

private:
    void IndicatorStep();
    void SoundStep(bool phase);
    void StopSound();
    bool lit_ = false;
};

}  // namespace boleia
