// Vehicle kinds: what a vehicle is (TipoCaminhao), which kinds a depot serves (TiposPermitidos)
// and the component that declares the kind of a vehicle template (TipoCaminhaoInfo).
//
// The freight system names these SistemaFrete::TipoCaminhao and SistemaFrete::TiposPermitidos;
// they live at namespace scope so the catalog and the templates can use them before it exists,
// and SistemaFrete aliases them (`using TipoCaminhao = boleia::TipoCaminhao;`).
#pragma once

#include <optional>
#include <string_view>

#include "platform/core/object.h"

namespace boleia {

// Stored as an int in saved data and network calls: the values never change.
enum class TipoCaminhao : int {
    Reboque = 0,       // tractor unit pulling a trailer; also the kind of an undeclared vehicle
    Cacamba = 1,       // dump truck
    Carroceria = 2,    // flat-bed or box truck
    Onibus = 3,        // bus
    Carro = 4,         // car
    CarroReboque = 5,  // car pulling a small trailer
};
inline constexpr int kTipoCaminhaoCount = 6;

// Bit n stands for TipoCaminhao value n.
enum class TiposPermitidos : int {
    Nenhum = 0,
    Reboque = 1,
    Cacamba = 2,
    Carroceria = 4,
    Onibus = 8,
    Carro = 16,
    CarroReboque = 32,
    Todos = 63,
};

constexpr TiposPermitidos operator|(TiposPermitidos a, TiposPermitidos b) {
    return TiposPermitidos(int(a) | int(b));
}
constexpr TiposPermitidos operator&(TiposPermitidos a, TiposPermitidos b) {
    return TiposPermitidos(int(a) & int(b));
}
constexpr TiposPermitidos BitDe(TipoCaminhao tipo) {
    return TiposPermitidos(1 << int(tipo));
}
constexpr bool Permite(TiposPermitidos set, TipoCaminhao tipo) {
    return (int(set) & int(BitDe(tipo))) != 0;
}

// "Reboque", "Cacamba", ... as the enum spells them (data files use these names).
std::string_view NomeTipoCaminhao(TipoCaminhao tipo);
std::optional<TipoCaminhao> ParseTipoCaminhao(std::string_view name);

// On every drivable vehicle template: the kind the freight and ride systems read.
class TipoCaminhaoInfo : public Component {
public:
    TipoCaminhao tipo = TipoCaminhao::Reboque;

    // The kind of `vehicle` (its own TipoCaminhaoInfo), Reboque when it declares none.
    static TipoCaminhao TipoDe(const GameObject* vehicle);

    bool WantsFrameHooks() const override { return false; }
    BOLEIA_FIELDS(TipoCaminhaoInfo, tipo)
};

}  // namespace boleia
