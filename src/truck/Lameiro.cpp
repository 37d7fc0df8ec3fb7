// Lameiro: a mud-flap mesh bent to its markers.
#include "truck/Lameiro.h"

#include <vector>

namespace boleia {

std::shared_ptr<Mesh> Lameiro::MakeFlapMesh(Vector3 size) {
    const Vector3 h = size * 0.5f;
    // A (front, -z): 0 top left, 2 top right, 4 bottom right, 6 bottom left; B behind each.
    std::vector<Vector3> v = {{-h.x, h.y, -h.z},  {-h.x, h.y, h.z},  {h.x, h.y, -h.z},
                              {h.x, h.y, h.z},    {h.x, -h.y, -h.z}, {h.x, -h.y, h.z},
                              {-h.x, -h.y, -h.z}, {-h.x, -h.y, h.z}};
    // Clockwise seen from outside on every face.
    std::vector<uint32_t> i = {
        0, 2, 4, 0, 4, 6,  // front (A)
        1, 7, 5, 1, 5, 3,  // back (B)
        0, 1, 3, 0, 3, 2,  // top
        6, 4, 5, 6, 5, 7,  // bottom
        0, 6, 7, 0, 7, 1,  // left
        2, 3, 5, 2, 5, 4,  // right
    };
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "Lameiro";
    mesh->SetVertices(std::move(v));
    mesh->SetTriangles(std::move(i));
    mesh->RecalculateNormals();
    return mesh;
}

void Lameiro::LateUpdate() {
    if (!lameiroMesh || lameiroMesh->vertexCount() != 8) return;
    const Ref<Transform>* order[8] = {&A1, &B1, &A2, &B2, &A3, &B3, &A4, &B4};
    const Matrix4 toLocal = transform().worldToLocalMatrix();
    bool changed = false;
    for (int k = 0; k < 8; ++k) {
        const Transform* marker = order[k]->get();
        if (!marker) return;
        const Vector3 p = Vector3(toLocal * Vector4(marker->position(), 1));
        if (p != posicoes[size_t(k)]) changed = true;
        posicoes[size_t(k)] = p;
    }
    if (!changed) return;  // a flap at rest keeps its uploaded mesh
    lameiroMesh->SetVertices(std::vector<Vector3>(posicoes.begin(), posicoes.end()));
    lameiroMesh->RecalculateNormals();
}

}  // namespace boleia
