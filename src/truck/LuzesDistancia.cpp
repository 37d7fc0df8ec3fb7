// LuzesDistancia: lights near the target on, the rest off.
#include "truck/LuzesDistancia.h"

#include <glm/geometric.hpp>

#include "core/GameNames.h"

namespace boleia {

void LuzesDistancia::FindCamera() {
    if (GameObject* cam = world().FindWithTag(names::kMainCamera)) alvo = &cam->transform();
}

void LuzesDistancia::Start() {
    FindCamera();
}

void LuzesDistancia::Update() {
    if (!alvo) FindCamera();  // a camera that comes later (the driving rig) is found then
    if (!alvo) return;
    const Vector3 from = alvo->position();
    for (Ref<Light>& l : luzes) {
        if (!l) continue;
        GameObject& go = l->gameObject();
        const bool near = glm::distance(go.transform().position(), from) < distanciaMax;
        if (go.activeSelf() != near) go.SetActive(near);
    }
}

}  // namespace boleia
