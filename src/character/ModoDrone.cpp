// ModoDrone: into and out of the photo mode.
#include "character/ModoDrone.h"

#include "character/InputMobile.h"
#include "controls/ScreenshotTaker.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_settings.h"

namespace boleia {

namespace {
// Entering records each state just before changing it, and leaving puts the records back, so the
// two must alternate; EntrarSairModoFoto does this by flipping modoFotoAtivo. A second entry in a
// row would record the already frozen values.
InputMobile* OnFootInput(GameObject* character) {
    return character ? character->GetComponentInChildren<InputMobile>(true) : nullptr;
}
}  // namespace

void ModoDrone::EntrarSairModoFoto() {
    modoFotoAtivo = !modoFotoAtivo;
    if (modoFotoAtivo)
        EntrarModoFoto();
    else
        SairModoFoto();
}

void ModoDrone::EntrarModoFoto() {
    modoFotoAtivo = true;
    // Cleared first, so that when no camera is found active, leaving does not turn on one
    // remembered from an earlier session.
    ultimoDesativado = nullptr;
    if (cameraVeiculo && cameraVeiculo->activeSelf()) {
        cameraVeiculo->SetActive(false);
        ultimoDesativado = cameraVeiculo;
    } else if (personagem && personagem->activeSelf()) {
        if (Transform* cam = personagem->transform().Find("Camera")) {
            cam->gameObject().SetActive(false);
            ultimoDesativado = &cam->gameObject();
        }
    }
    if (auto* v = VehicleSceneManager::ActivePlayerVehicle(world())) {
        hadControl_ = v->canControl;
        v->canControl = false;
    }
    if (InputMobile* input = OnFootInput(personagem.get())) {
        inputEnabled_ = input->enabled();
        input->SetEnabled(false);
    }
    if (screenshot) screenshot->hideHud = true;
}

void ModoDrone::SairModoFoto() {
    modoFotoAtivo = false;
    if (ultimoDesativado) ultimoDesativado->SetActive(true);
    ultimoDesativado = nullptr;
    // Judged at the moment of leaving, since the recorded control belongs to a driver and must not
    // reach the truck of someone on foot.
    bool walking = personagem && personagem->activeSelf();
    if (auto* v = VehicleSceneManager::ActivePlayerVehicle(world()); v && !walking)
        v->canControl = hadControl_;
    // Restores the recorded switch instead of forcing true, so input that was already off stays
    // off.
    if (InputMobile* input = OnFootInput(personagem.get())) input->SetEnabled(inputEnabled_);
    if (screenshot) screenshot->hideHud = false;
}

}  // namespace boleia
