// LinhasReboque: the far ends of the tractor's air and electric lines. Coupled, each end sits
// on the trailer's front face at its connection point (the trailer's "ConexoesReboque", one
// `espacamentoM` apart sideways); uncoupled, the ends hang back on the tractor where the
// model put them. AntenaPx draws each line from the cab to its end.
#pragma once

#include <vector>

#include "platform/vehicle/vehicle_controller.h"

namespace boleia {

class LinhasReboque : public Behaviour {
public:
    Ref<VehicleController> carController;
    std::vector<Ref<Transform>> pontosFinais;          // the lines' end points
    std::vector<Ref<Transform>> pontosControleFinais;  // their last control points
    float espacamentoM = 0.3f;                         // between neighbouring connections, sideways
    float afastamentoM = 0.5f;                         // control point ahead of the trailer's face
    float quedaM = 0.35f;                              // and below the connection: the hose sags

    void Start() override;
    void Update() override;

    BOLEIA_FIELDS(LinhasReboque, carController, pontosFinais, pontosControleFinais, espacamentoM,
                  afastamentoM, quedaM)

private:
    std::vector<Vector3> restEnd_, restControl_;
    bool coupled_ = false;
    Ref<Transform> connection_;
    const VehicleTrailer* connectionOf_ = nullptr;
};

}  // namespace boleia
