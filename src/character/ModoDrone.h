// ModoDrone: the photo mode's switch. Entering turns off whichever camera was in use (the
// vehicle camera, or the walker's "Camera"), freezes the truck and the on-foot input; leaving
// turns that camera back on and restores the truck's control and the on-foot input as they
// were before (a walker's truck stays without control).
#pragma once

#include "platform/core/world.h"

namespace boleia {

class ScreenshotTaker;

class ModoDrone : public Behaviour {
public:
    Ref<GameObject> cameraVeiculo;     // the vehicle camera object
    Ref<GameObject> personagem;        // the walking character
    Ref<GameObject> ultimoDesativado;  // the camera object it turned off
    bool modoFotoAtivo = false;
    Ref<ScreenshotTaker> screenshot;  // hides the HUD from pictures while the mode is on

    void EntrarSairModoFoto();
    void EntrarModoFoto();
    void SairModoFoto();

    BOLEIA_FIELDS(ModoDrone, cameraVeiculo, personagem, ultimoDesativado, modoFotoAtivo)

private:
    bool hadControl_ = true;    // the truck's control when the mode began
    bool inputEnabled_ = true;  // the on-foot input's switch when the mode began
};

}  // namespace boleia
