#include "jobs/PassengerPose.h"

namespace boleia {

void PassengerPose::SetBool(std::string_view parameter, bool value) {
    if (parameter != "Sitting") return;
    Sitting = value;
    Aplicar();
}

bool PassengerPose::GetBool(std::string_view parameter) const {
    return parameter == "Sitting" && Sitting;
}

void PassengerPose::Aplicar() {
    // Joints turn about X; a negative angle swings a limb forward (+Z is the figure's front).
    auto girar = [](const Ref<Transform>& junta, float grausX) {
        if (Transform* t = junta.get()) t->SetLocalEulerAngles({grausX, 0, 0});
    };
    if (Transform* q = quadril.get()) q->localPosition = {0, Sitting ? 0.06f : alturaQuadril, 0};
    girar(coxaEsquerda, Sitting ? -90.f : 0.f);
    girar(coxaDireita, Sitting ? -90.f : 0.f);
    girar(canelaEsquerda, Sitting ? 90.f : 0.f);
    girar(canelaDireita, Sitting ? 90.f : 0.f);
    girar(bracoEsquerdo, Sitting ? -40.f : 0.f);
    girar(bracoDireito, Sitting ? -40.f : 0.f);
}

}  // namespace boleia
