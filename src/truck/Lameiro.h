// Lameiro: a mud flap whose eight corners follow eight marker points: its mesh's vertices are,
// in order, A1, B1, A2, B2, A3, B3, A4, B4 in this object's space, set after every frame. The
// A markers hold the flap's front face, the B markers its back face.
#pragma once

#include <array>
#include <memory>

#include "platform/core/world.h"

#include "platform/render/mesh.h"

namespace boleia {

class Lameiro : public Behaviour {
public:
    std::shared_ptr<Mesh> lameiroMesh;  // 8 vertices; this flap's own
    Ref<Transform> A1, A2, A3, A4, B1, B2, B3, B4;
    std::array<Vector3, 8> posicoes{};

    // A box mesh of eight shared corners in the order above (front face A: top left, top
    // right, bottom right, bottom left), for a flap of `size` centred on the origin.
    static std::shared_ptr<Mesh> MakeFlapMesh(Vector3 size);

    void LateUpdate() override;

    BOLEIA_FIELDS(Lameiro, lameiroMesh, A1, A2, A3, A4, B1, B2, B3, B4, posicoes)
};

}  // namespace boleia
