// PainelInstrumentos: the driving screen's instrument cluster. Every frame it reads the player's
// vehicle and writes its speed ("72 km/h"), gear, engine speed and fuel into the readouts, and
// shows the speed limit that applies to the road ahead while one is set.
#pragma once

#include <string>

#include "platform/ui/ui.h"

namespace boleia {

class VehicleController;

class PainelInstrumentos : public Behaviour {
public:
    Ref<Text> velocimetro;  // "72 km/h"
    // "D3" moving with an automatic box, "D" stopped in drive, "N", "R", or the gear number
    // with a manual box.
    Ref<Text> marcha;
    Ref<Text> rotacao;            // "1450 rpm"
    Ref<Image> barraRotacao;      // fill: engine speed over its maximum
    Ref<Text> combustivel;        // "380 L"
    Ref<Image> barraCombustivel;  // fill: tank over capacity
    // The speed-limit sign: shown while limiteVelocidadeKmh > 0, its first Text child the limit.
    Ref<GameObject> placaLimite;
    // Speed limit of the road ahead, km/h; 0 when none applies. Written by whatever enforces a
    // limit (a speed camera as it comes into range); the cluster only shows it.
    int limiteVelocidadeKmh = 0;
    Color corNormal = Color::White();
    Color corAcimaDoLimite{1, 0.3f, 0.25f, 1};  // the speed while over the limit
    // Below this speed (km/h) the vehicle counts as stopped, as the automatic box itself counts
    // it (it engages reverse from rest below 3 km/h): an automatic box in drive then reads "D",
    // the way its selector stands, since the gear it holds at rest means nothing to the player
    // (it climbs while the engine revs against the parking brake, steps down one gear at a
    // time after a stop, and up once when the gearbox is chosen).
    float paradoAbaixoKmh = 3;

    // The gear as the cluster writes it.
    static std::string TextoMarcha(const VehicleController& vehicle, float paradoAbaixoKmh = 3);

    void LateUpdate() override;

    BOLEIA_FIELDS(PainelInstrumentos, velocimetro, marcha, rotacao, barraRotacao, combustivel,
                  barraCombustivel, placaLimite, limiteVelocidadeKmh, corNormal, corAcimaDoLimite,
                  paradoAbaixoKmh)
};

}  // namespace boleia
