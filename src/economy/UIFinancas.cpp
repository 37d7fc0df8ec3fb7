// UIFinancas: rebuilds the history rows from the ledger whenever it changes.
#include "economy/UIFinancas.h"

#include <algorithm>

#include "economy/DinheiroManager.h"
#include "platform/format/format.h"

namespace boleia {

// Subscribes to both ledger events and then refreshes once, since changes made while the panel was
// disabled were not delivered to it.
void UIFinancas::OnEnable() {
    DinheiroManager::OnSaldoAlterado.Subscribe(this, [this](float s) { AtualizarSaldo(s); });
    DinheiroManager::OnHistoricoAlterado.Subscribe(this, [this] { AtualizarHistorico(); });
    AtualizarTudo();
}

void UIFinancas::OnDisable() {
    DinheiroManager::OnSaldoAlterado.Unsubscribe(this);
    DinheiroManager::OnHistoricoAlterado.Unsubscribe(this);
    AtualizarTudo();
}

void UIFinancas::Start() {
    AtualizarTudo();
}

void UIFinancas::AbrirPainel() {
    if (GameObject* panel = painelFinancas.get()) panel->SetActive(true);
    AtualizarTudo();
}

void UIFinancas::FecharPainel() {
    if (GameObject* panel = painelFinancas.get()) panel->SetActive(false);
}

// Without a ledger the balance shows as 0 and AtualizarHistorico only clears the old rows.
void UIFinancas::AtualizarTudo() {
    DinheiroManager* ledger = DinheiroManager::Instance.get();
    AtualizarSaldo(ledger ? ledger->saldo : 0);
    AtualizarHistorico();
}

void UIFinancas::AtualizarSaldo(float saldo) {
    if (Text* t = textoSaldo.get()) t->text = prefixoSaldo + FormatNumber(saldo, "N2");
}

// Rebuilds the list from nothing instead of patching it. Every child of content is destroyed, so
// the title and the "no entries" label must be placed outside it.
void UIFinancas::AtualizarHistorico() {
    Transform* list = content.get();
    if (!list || !botaoFinancasModelo) return;
    const auto& rows = list->children();
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) Destroy(&(*it)->gameObject());
    DinheiroManager* ledger = DinheiroManager::Instance.get();
    if (!ledger) return;
    if (Text* title = textoTituloLancamentos.get()) title->text = "Últimos lançamentos:";
    // ObterHistorico returns a copy, so the rows are built from a snapshot independent of the
    // ledger's own vector.
    std::vector<DinheiroManager::Transacao> history = ledger->ObterHistorico();
    if (history.empty()) {
        if (Text* none = textoSemLancamentos.get()) {
            none->gameObject().SetActive(true);
            none->text = "Nenhum lançamento.";
        }
        return;
    }
    // Hides the label that an earlier refresh with an empty history may have turned on.
    if (Text* none = textoSemLancamentos.get()) none->gameObject().SetActive(false);
    // The inner max matters: a negative limit cast to size_t would become huge and show
    // everything. With 20 records and a limit of 10, the ten newest appear, as history is newest
    // first.
    size_t shown = std::min(history.size(), size_t(std::max(0, quantidadeMaximaNaTela)));
    for (size_t i = 0; i < shown; ++i) {
        const auto& record = history[i];
        GameObject* row = world().Instantiate(botaoFinancasModelo, list);
        // Finds a row's text by child name. A missing child or Text component gives null, and that
        // part of the row is skipped.
        auto textOf = [&](const char* name) -> Text* {
            Transform* child = row->transform().Find(name);
            return child ? child->gameObject().GetComponent<Text>() : nullptr;
        };
        if (Text* d = textOf("Descricao")) d->text = record.descricao;
        if (Text* d = textOf("Data")) d->text = "Data: " + record.dataHora;
        if (Text* v = textOf("Valor")) {
            // Stored amounts are positive in both directions, so the sign and the colour come from
            // entrada: a debit of 500 is written with "-" in corSaida.
            v->text = prefixoValor + " " + (record.entrada ? "+" : "-") +
                      FormatNumber(record.valor, "N2");
            v->color = record.entrada ? corEntrada : corSaida;
        }
    }
}

}  // namespace boleia
