// Retrovisor: two mirror cameras into small render textures, drawn in turn at a limited rate.
#include "truck/Retrovisor.h"

#include <algorithm>

#include "platform/render/render_settings.h"

namespace boleia {

// Renders two cameras into textures shown on the mirror glass. OnEnable prepares both; with
// sempreAtiva the cameras stay enabled, otherwise LateUpdate gives left and right alternate frames
// and draws through RenderByHand. A mirror is then drawn when its own interval has passed and the
// quality level agrees, which is judged from the time RenderByHand noted at the last draw.
void Retrovisor::Prepare(Camera* camera, std::shared_ptr<RenderTexture>& texture, Material* glass) {
    if (!camera) return;
    camera->allowHDR = false;
    camera->allowMSAA = false;
    camera->cullingMask = camadasRetrovisor;
    camera->fieldOfView = 60;
    camera->nearClipPlane = 0.35f;
    camera->farClipPlane = 100;
    // OnEnable can run more than once, so the earlier texture is released before it is replaced.
    if (texture) texture->Release();
    texture = std::make_shared<RenderTexture>(std::max(1, largura), std::max(1, altura), 16,
                                              RenderTextureFormat::RGB565);
    texture->bilinear = true;
    camera->targetTexture = texture;
    camera->SetEnabled(sempreAtiva);
    if (glass) {
        glass->SetTexture("_BaseMap", texture);
        glass->SetMainTexture(texture);
    }
}

void Retrovisor::OnEnable() {
    Prepare(cameraEsquerda.get(), rtEsquerda, materialEsquerdo.get());
    Prepare(cameraDireita.get(), rtDireita, materialDireito.get());
}

void Retrovisor::Start() {
    StartRoutine(RenderOnStart());
}

Routine Retrovisor::RenderOnStart() {
    if (!renderizarAoIniciar) co_return;
    co_await NextFrame{};
    // These first draws ignore the turn and the rate limits, so neither mirror waits for
    // LateUpdate.
    RenderByHand(cameraEsquerda.get(), true);
    RenderByHand(cameraDireita.get(), false);
}

void Retrovisor::RenderByHand(Camera* camera, bool left) {
    if (!camera) return;
    (left ? lastLeftSeconds_ : lastRightSeconds_) = time().unscaledTime;
    const bool wasEnabled = camera->enabled();
    if (!sempreAtiva) camera->SetEnabled(false);
    camera->Render();
    if (!sempreAtiva && wasEnabled) camera->SetEnabled(true);
    ++(left ? rendersLeft_ : rendersRight_);
}

void Retrovisor::LateUpdate() {
    if (sempreAtiva) return;
    const double now = time().unscaledTime;
    // 20 gives 0.05 s between draws; values below 1 count as 1, which also rules out dividing by
    // zero.
    const double interval = 1.0 / double(std::max(fpsPorRetrovisor, 1));
    // The quality level may hold the mirrors to a slower rate still (the low-power level: 10
    // times a second), whatever fpsPorRetrovisor allows.
    const RenderSettings& quality = RenderSettings::Of(world());
    if (alternar) {
        if (now >= proximoEsquerda && quality.RenderTextureDue(lastLeftSeconds_, now)) {
            RenderByHand(cameraEsquerda.get(), true);
            proximoEsquerda = now + interval;
        }
    } else if (now >= proximoDireita && quality.RenderTextureDue(lastRightSeconds_, now)) {
        RenderByHand(cameraDireita.get(), false);
        proximoDireita = now + interval;
    }
    // The turn passes even when nothing was drawn, so each side is tested every second frame: at
    // 60 frames per second a mirror gets at most 30 draws.
    alternar = !alternar;
}

void Retrovisor::OnDestroy() {
    for (auto* texture : {&rtEsquerda, &rtDireita})
        if (*texture) (*texture)->Release();
}

}  // namespace boleia
