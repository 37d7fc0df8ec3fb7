// Names of the vehicle kinds and the kind a vehicle declares.
#include "core/TruckTypes.h"

#include <array>

namespace boleia {

namespace {
// Converts vehicle kinds to names and back through one table indexed by the enum's value, so its
// order must follow TipoCaminhao.
constexpr std::array<std::string_view, kTipoCaminhaoCount> kNomes = {
    "Reboque", "Cacamba", "Carroceria", "Onibus", "Carro", "CarroReboque"};
}

std::string_view NomeTipoCaminhao(TipoCaminhao tipo) {
    int i = int(tipo);
    // An int cast to the enum can be out of range: 6 gives an empty name, not a read past the
    // table.
    return i >= 0 && i < kTipoCaminhaoCount ? kNomes[size_t(i)] : std::string_view();
}

std::optional<TipoCaminhao> ParseTipoCaminhao(std::string_view name) {
    for (int i = 0; i < kTipoCaminhaoCount; ++i)
        if (kNomes[size_t(i)] == name) return TipoCaminhao(i);
    return std::nullopt;
}

TipoCaminhao TipoCaminhaoInfo::TipoDe(const GameObject* vehicle) {
    if (!vehicle) return TipoCaminhao::Reboque;
    const auto* info = vehicle->GetComponent<TipoCaminhaoInfo>();
    return info ? info->tipo : TipoCaminhao::Reboque;
}

}  // namespace boleia
