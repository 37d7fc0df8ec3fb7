// AntenaPx: a cable or hose drawn as a tube along the cubic Bézier curve through four points
// (start, two control points, end), sampled every `resolution` of the curve: floor(1 /
// resolution) points from t = 0 on, the end point itself not among them.
#pragma once

#include <vector>

#include "truck/TubeRenderer.h"

namespace boleia {

class AntenaPx : public Behaviour {
public:
    Ref<Transform> startPoint, controlPointStart, controlPointEnd, endPoint;
    Ref<TubeRenderer> tube;
    Vector3 A{0}, B{0}, C{0}, D{0};  // the four points' world positions this frame
    float resolution = 0.1f;
    int loops = 0;
    std::vector<Vector3> pontos;

    // The curve at t: (1 − t)³A + 3(1 − t)²tB + 3(1 − t)t²C + t³D.
    static Vector3 Bezier(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d,
                          float t);

    void Start() override;
    void LateUpdate() override;

    BOLEIA_FIELDS(AntenaPx, startPoint, controlPointStart, controlPointEnd, endPoint, tube, A, B, C,
                  D, resolution, loops, pontos)
};

}  // namespace boleia
