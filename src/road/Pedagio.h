// Pedagio: a toll plaza. Each lane has a payment zone and a barrier arm; a vehicle that stands
// almost still in a lane's zone gets the payment panel with its axles (its own wheels and the
// trailer's, two to an axle, rounded up) and the toll; paying opens that lane's barrier and
// debits the ledger. The plaza's exit zone (PedagioCloseTrigger) closes every barrier again.
//
// Barrier angles are the arm's local Euler angles in degrees. Each movement takes
// 1 / openSpeed seconds and follows the shortest way round.
#pragma once

#include <functional>
#include <vector>

#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/ui/ui.h"

namespace boleia {

class Pedagio : public Behaviour {
public:
    enum class EixoRotacao { X = 0, Y = 1, Z = 2 };

    // One lane; its place in `cancelas` is its index.
    struct Cancelas {
        Ref<Collider> trigger;   // the payment zone (a trigger); none: the lane never charges
        Ref<Transform> cancela;  // the arm that turns
        float angle = -90;       // open angle, degrees, on eixoRotacao
        EixoRotacao eixoRotacao = EixoRotacao::X;
        BOLEIA_RECORD(trigger, cancela, angle, eixoRotacao)
    };

    // Added by the plaza to each lane's payment zone: reports a stop of the player's vehicle
    // (tagged "Truck", body slower than 0.5 units/s) once per stop, and its leaving.
    class TriggerInternoPedagio : public Behaviour {
    public:
        int index = -1;
        std::function<void(int)> onEnterTrigger;
        std::function<void()> onExitTrigger;
        Ref<Rigidbody> ultimoRB;  // the body last reported, so a stop is reported once

        void OnTriggerStay(Collider& other) override;
        void OnTriggerExit(Collider& other) override;
        bool WantsFrameHooks() const override { return false; }
        BOLEIA_FIELDS(TriggerInternoPedagio, index, onEnterTrigger, onExitTrigger, ultimoRB)
    };

    static constexpr float kVelocidadeParada = 0.5f;  // units per second: "stopped"

    std::vector<Cancelas> cancelas;
    float valorPedagio = 25;  // reais per axle
    float openSpeed = 2;      // barrier movements take 1 / openSpeed seconds
    Ref<GameObject> painelPagamentoUI;
    Ref<Button> botaoPagamento;
    Ref<Text> valorTexto;
    std::vector<bool> cancelasAbertas;  // per lane: opened by a payment, not closed since
    int cancelaAtivaIndex = -1;         // the lane whose payment panel is open

    void AtivarPagamento(int index);
    void DesativarPainel();
    int ContarRodas() const;
    int ContarEixos() const;  // ContarRodas() x 0.5 rounded up
    float CalcularValorPedagio() const;
    void PagarPedagio();
    Routine AbrirCancela(int lane);
    Routine FecharCancela(int lane, float destino);
    void FecharTodasCancelas();
    // The closed angle of a lane: 0 for an X arm that opens to 90, else 90.
    static float AnguloFechado(const Cancelas& lane);

    void Start() override;

    BOLEIA_FIELDS(Pedagio, cancelas, valorPedagio, openSpeed, painelPagamentoUI, botaoPagamento,
                  valorTexto, cancelasAbertas, cancelaAtivaIndex)
};

}  // namespace boleia
