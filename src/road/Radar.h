// Radar: a speed camera watching a stretch of road through its trigger zone. The player's
// vehicle (tagged "Truck", with its vehicle controller) entering faster than 110 % of the limit
// is fined by how far it went over (up to 20 % "Média" R$ 130,16; up to 50 % "Grave" R$ 195,23;
// above "Gravíssima" R$ 880,41), photographed in black and white through camRadar and shown the
// notice for 6 s. A paired camera (outroRadarProximo) that is showing a fine keeps this one
// quiet, so one passage through a pair is fined once.
#pragma once

#include <memory>
#include <string>

#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/image.h"
#include "platform/ui/ui.h"
#include "road/ZoneVisitors.h"

namespace boleia {

class Radar : public Behaviour {
public:
    // A fine's grade by the excess over the limit, per cent (boundaries belong to the lower).
    struct Gravidade {
        const char* natureza;
        float valor;
    };
    static Gravidade Classificar(float velocidadeKmh, float limiteKmh);
    // Whether this speed is fined at all: above 110 % of the limit.
    static bool Multavel(float velocidadeKmh, float limiteKmh);

    static constexpr int kLadoFoto = 256;  // photo side, pixels
    static constexpr float kSegundosAviso = 6;

    float velocidade = 60;  // limit, km/h
    Ref<GameObject> painelMulta;
    Ref<Text> textoValorMulta;
    Ref<Text> textoVelocidadeAtual;
    Ref<Text> textoVelocidadeDaVia;
    Ref<Text> textoNaturezaMulta;
    Ref<Camera> camRadar;
    Ref<Image> imagemTruck;
    Ref<Radar> outroRadarProximo;
    bool multou = false;

    Routine TirarFotoPB();
    // The grey picture of what camRadar sees: rendered off-screen at kLadoFoto square and read
    // back; headless (nothing rendered) a plain grey picture of the same size.
    render::Image FotografarPB();

    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    void OnDisable() override;
    BOLEIA_FIELDS(Radar, velocidade, painelMulta, textoValorMulta, textoVelocidadeAtual,
                  textoVelocidadeDaVia, textoNaturezaMulta, camRadar, imagemTruck,
                  outroRadarProximo, multou)

private:
    void Multar(float velocidadeKmh);
    ZoneVisitors inside_;
    int showing_ = 0;
};

}  // namespace boleia
