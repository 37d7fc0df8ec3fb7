// Small generated pictures of the cargo kinds, for the offer list and the job panel.
#pragma once

#include <memory>

#include "jobs/SistemaFrete.h"

namespace boleia::content {

inline constexpr int kCargoIconSide = 64;  // pixels

// A 64x64 picture for a cargo kind: a coloured tile with a drawing of the load (grain heap,
// crates, meat, bottles, logs, rubble, people, boxes); the car kinds get a small car badge.
std::shared_ptr<render::Image> MakeCargoIcon(SistemaFrete::TipoCarga tipo,
                                             TipoCaminhao veiculo = TipoCaminhao::Reboque);

}  // namespace boleia::content
