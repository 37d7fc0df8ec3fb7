// Retrovisor: the two rear-view mirrors, each drawn by its own camera into a small texture
// that the mirror glass shows. Cheap by design: 320 × 180 pixels in 16-bit colour with a
// 16-bit depth buffer, no HDR, multisampling or depth texture, only the chosen layers, drawn
// by hand on alternate frames and at most fpsPorRetrovisor times per second each. With
// sempreAtiva the cameras instead draw every frame by themselves and nothing is drawn by hand.
// The world's quality level caps the hand rate further (RenderSettings::RenderTextureDue: the
// low-power level redraws each mirror at most 10 times a second).
#pragma once

#include <memory>

#include "platform/core/world.h"

#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/render_texture.h"

namespace boleia {

class Retrovisor : public Behaviour {
public:
    Ref<Camera> cameraEsquerda, cameraDireita;
    std::shared_ptr<Material> materialEsquerdo, materialDireito;  // the glass; optional
    int largura = 320, altura = 180;                              // texture size, pixels
    int fpsPorRetrovisor = 15;                                    // renders per second each
    float velocidadeMinimaRender = 1;                             // kept for the scene; unused
    bool sempreAtiva = false;
    bool renderizarAoIniciar = true;
    uint32_t camadasRetrovisor = 0xffffffffu;  // layers the mirrors show
    std::shared_ptr<RenderTexture> rtEsquerda, rtDireita;
    double proximoEsquerda = 0, proximoDireita = 0;  // next render, unscaled seconds
    bool alternar = false;                           // true: the left mirror's turn

    // Hand renders made so far (the headless renderer draws nothing, the count still grows).
    int rendersEsquerda() const { return rendersLeft_; }
    int rendersDireita() const { return rendersRight_; }

    void OnEnable() override;
    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

    BOLEIA_FIELDS(Retrovisor, cameraEsquerda, cameraDireita, materialEsquerdo, materialDireito,
                  largura, altura, fpsPorRetrovisor, velocidadeMinimaRender, sempreAtiva,
                  renderizarAoIniciar, camadasRetrovisor, rtEsquerda, rtDireita, proximoEsquerda,
                  proximoDireita, alternar, rendersEsquerda(), rendersDireita())

private:
    void Prepare(Camera* camera, std::shared_ptr<RenderTexture>& texture, Material* glass);
    void RenderByHand(Camera* camera, bool left);
    Routine RenderOnStart();
    int rendersLeft_ = 0, rendersRight_ = 0;
    // When each mirror was last drawn, unscaled seconds (long ago until the first draw).
    double lastLeftSeconds_ = -1e9, lastRightSeconds_ = -1e9;
};

}  // namespace boleia
