// DinheiroManager: the one keeper of the player's money — balance, a short history, both
// written through to the key-value store on every change, and two class-wide events.
#pragma once

#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/world.h"

namespace boleia {

class DinheiroManager : public Behaviour {
public:
    // One movement of money, newest first in the history.
    struct Transacao {
        std::string descricao;
        float valor = 0;       // always positive; the direction is in entrada
        std::string dataHora;  // local time of creation, "dd/MM/yyyy HH:mm"
        bool entrada = false;  // money in

        Transacao() = default;
        Transacao(std::string descricao, float valor, bool entrada);  // stamps dataHora now
        BOLEIA_RECORD(descricao, valor, dataHora, entrada)
    };

    static inline Ref<DinheiroManager> Instance;
    static inline Event<float> OnSaldoAlterado;  // the new balance, after every change and load
    static inline Event<> OnHistoricoAlterado;   // after every change of the history and load
    static constexpr const char* CHAVE_SALDO = "dinheiro_saldo";
    static constexpr const char* CHAVE_HISTORICO = "dinheiro_historico_";

    float saldoInicial = 20000;  // balance of a player with no saved balance
    int maxHistorico = 20;       // records kept in memory and in the store
    float saldo = 0;             // 0 until loaded
    std::vector<Transacao> historico;

    void Adicionar(float valor, const std::string& descricao);
    bool Remover(float valor, const std::string& descricao);
    float ObterSaldo() const { return saldo; }
    std::vector<Transacao> ObterHistorico() const { return historico; }

    void Salvar();
    void Carregar();
    void LimitarHistorico();

    void Awake() override;
    void Update() override;  // developer key M
    void OnDestroy() override;

    BOLEIA_FIELDS(DinheiroManager, Instance, saldoInicial, maxHistorico, saldo, historico,
                  OnSaldoAlterado, OnHistoricoAlterado, CHAVE_SALDO, CHAVE_HISTORICO)

private:
    void Registrar(const std::string& descricao, float valor, bool entrada);
};

}  // namespace boleia
