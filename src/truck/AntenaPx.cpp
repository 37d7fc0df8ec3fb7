// AntenaPx: a tube along a Bézier curve between four points, rebuilt after every frame.
#include "truck/AntenaPx.h"

#include <cmath>

namespace boleia {

Vector3 AntenaPx::Bezier(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d,
                         float t) {
    // Repeated linear interpolation (de Casteljau).
    const Vector3 ab = glm::mix(a, b, t), bc = glm::mix(b, c, t), cd = glm::mix(c, d, t);
    return glm::mix(glm::mix(ab, bc, t), glm::mix(bc, cd, t), t);
}

void AntenaPx::Start() {
    loops = resolution > 0 ? int(std::floor(1 / resolution + 1e-4f)) : 0;
    pontos.assign(size_t(std::max(loops, 0)), Vector3(0));
}

void AntenaPx::LateUpdate() {
    if (!startPoint || !controlPointStart || !controlPointEnd || !endPoint) return;
    A = startPoint->position();
    B = controlPointStart->position();
    C = controlPointEnd->position();
    D = endPoint->position();
    for (int i = 0; i < loops; ++i) pontos[size_t(i)] = Bezier(A, B, C, D, float(i) * resolution);
    if (TubeRenderer* t = tube.get()) {
        t->_positions = pontos;
        t->Rebuild();
    }
}

}  // namespace boleia
