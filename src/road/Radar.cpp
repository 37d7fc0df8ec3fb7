// Radar: grading, fining and the black-and-white photo of a speed camera.
#include "road/Radar.h"

#include "core/GameNames.h"
#include "economy/DinheiroManager.h"
#include "platform/core/log.h"
#include "platform/format/format.h"
#include "platform/render/render_texture.h"
#include "platform/render/texture.h"
#include "platform/vehicle/vehicle_controller.h"

namespace boleia {

bool Radar::Multavel(float velocidadeKmh, float limiteKmh) {
    return velocidadeKmh > limiteKmh * 1.1f;
}

Radar::Gravidade Radar::Classificar(float velocidadeKmh, float limiteKmh) {
    // In double: 72 over 60 is exactly 20 %, not a hair above it.
    double excesso = (double(velocidadeKmh) - limiteKmh) / limiteKmh * 100.0;
    excesso = std::round(excesso * 1e4) / 1e4;
    if (excesso <= 20) return {"Média", 130.16f};
    if (excesso <= 50) return {"Grave", 195.23f};
    return {"Gravíssima", 880.41f};
}

void Radar::OnTriggerEnter(Collider& other) {
    GameObject* truck = TaggedVehicle(other, names::kTruck);
    if (!truck || !inside_.Enter(*truck)) return;
    auto* controller = truck->GetComponent<VehicleController>();
    if (!controller) return;
    if (Radar* pair = outroRadarProximo.get(); pair && pair->multou) return;
    if (!Multavel(controller->speed, velocidade)) return;
    Multar(controller->speed);
}

void Radar::OnTriggerExit(Collider& other) {
    if (GameObject* truck = TaggedVehicle(other, names::kTruck)) inside_.Exit(*truck);
}

void Radar::Multar(float velocidadeKmh) {
    Gravidade g = Classificar(velocidadeKmh, velocidade);
    if (Text* t = textoValorMulta.get()) t->text = Format("R$ {0:F2}", g.valor);
    if (Text* t = textoVelocidadeAtual.get()) t->text = Format("{0:F1} km/h", velocidadeKmh);
    if (Text* t = textoVelocidadeDaVia.get()) t->text = Format("{0:F1} km/h", velocidade);
    if (Text* t = textoNaturezaMulta.get()) t->text = g.natureza;
    if (DinheiroManager* ledger = DinheiroManager::Instance.get())
        ledger->Remover(g.valor, "Multa de Velocidade");
    StartRoutine(TirarFotoPB());
}

render::Image Radar::FotografarPB() {
    render::Image photo;
    Camera* cam = camRadar.get();
    if (cam) {
        auto target = std::make_shared<RenderTexture>(kLadoFoto, kLadoFoto, 24);
        target->name = "FotoRadar";
        std::shared_ptr<RenderTexture> normal = cam->targetTexture;
        cam->targetTexture = target;
        cam->Render();
        std::string error;
        if (!target->ReadPixels(&photo, &error)) photo = {};
        cam->targetTexture = normal;  // the camera's own output again
        target->Release();
    }
    if (!photo.Valid()) {
        // Nothing rendered (no window): a plain mid-grey picture of the same size.
        photo.width = photo.height = kLadoFoto;
        photo.rgba.assign(size_t(kLadoFoto) * kLadoFoto * 4, 128);
    }
    for (size_t i = 0; i + 3 < photo.rgba.size(); i += 4) {
        float grey =
            0.299f * photo.rgba[i] + 0.587f * photo.rgba[i + 1] + 0.114f * photo.rgba[i + 2];
        auto g = uint8_t(std::clamp(grey + 0.5f, 0.f, 255.f));
        photo.rgba[i] = photo.rgba[i + 1] = photo.rgba[i + 2] = g;
        photo.rgba[i + 3] = 255;
    }
    return photo;
}

Routine Radar::TirarFotoPB() {
    multou = true;
    // After this frame's poses are drawn: the photo shows the vehicle where the player saw it.
    co_await EndOfFrame{};
    render::Image photo = FotografarPB();
    if (Image* shown = imagemTruck.get()) {
        // Uploaded now where there is a window; kept in memory (and uploaded on first use)
        // where there is none.
        std::string error;
        std::shared_ptr<render::Texture> texture = render::Texture::FromImage(photo, &error);
        shown->texture = texture ? texture : render::Texture::Deferred(std::move(photo), {});
        shown->color = Color::White();
    }
    ++showing_;
    if (GameObject* p = painelMulta.get()) p->SetActive(true);
    co_await WaitSeconds{kSegundosAviso};
    --showing_;
    if (GameObject* p = painelMulta.get()) p->SetActive(false);
    multou = false;
}

void Radar::OnDisable() {
    if (showing_ > 0)
        if (GameObject* p = painelMulta.get()) p->SetActive(false);
    showing_ = 0;
    multou = false;
}

}  // namespace boleia
