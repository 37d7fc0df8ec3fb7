// UIFinancas: the finance panel — the balance and the latest movements as rows.
#pragma once

#include "platform/ui/ui.h"

namespace boleia {

class UIFinancas : public Behaviour {
public:
    Ref<GameObject> painelFinancas;
    Ref<Text> textoSaldo;
    Ref<Text> textoTituloLancamentos;
    Ref<Text> textoSemLancamentos;
    Ref<Transform> content;
    Prefab botaoFinancasModelo;  // one row: children "Descricao", "Data", "Valor" with texts
    int quantidadeMaximaNaTela = 10;
    std::string prefixoSaldo = "SALDO: R$";
    std::string prefixoValor = "Valor: R$";
    Color corEntrada{0.2f, 1, 0.4f, 1};
    Color corSaida{1, 0.25f, 0.25f, 1};

    void AbrirPainel();
    void FecharPainel();
    void AtualizarTudo();
    void AtualizarSaldo(float saldo);
    void AtualizarHistorico();

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

    BOLEIA_FIELDS(UIFinancas, painelFinancas, textoSaldo, textoTituloLancamentos,
                  textoSemLancamentos, content, botaoFinancasModelo, quantidadeMaximaNaTela,
                  prefixoSaldo, prefixoValor, corEntrada, corSaida)
};

}  // namespace boleia
