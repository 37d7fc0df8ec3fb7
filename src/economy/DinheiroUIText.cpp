// DinheiroUIText: "R$ " and the balance, grouped ("N0") or plain ("F0").
#include "economy/DinheiroUIText.h"

#include "economy/DinheiroManager.h"
#include "platform/core/log.h"
#include "platform/format/format.h"

namespace boleia {

// Formats the balance it is given rather than reading the ledger, so the event and the direct
// refreshes share it.
void DinheiroUIText::AtualizarTexto(float saldo) {
    Text* label = texto.get();
    if (!label) return;
    label->text = prefixo + FormatNumber(saldo, usarSeparadorMilhar ? "N0" : "F0");
}

void DinheiroUIText::OnEnable() {
    DinheiroManager::OnSaldoAlterado.Subscribe(this, [this](float s) { AtualizarTexto(s); });
    // The event reports only later changes and loads, so the current balance is fetched here.
    if (DinheiroManager* ledger = DinheiroManager::Instance.get()) AtualizarTexto(ledger->saldo);
}

void DinheiroUIText::OnDisable() {
    DinheiroManager::OnSaldoAlterado.Unsubscribe(this);
}

// Second try for a ledger that was not there at OnEnable. If it is still absent, the subscription
// stands and the ledger's load event fills the label.
void DinheiroUIText::Start() {
    DinheiroManager* ledger = DinheiroManager::Instance.get();
    if (!ledger) {
        Log::Warning("DinheiroUIText: no money ledger in the scene yet");
        return;
    }
    AtualizarTexto(ledger->saldo);
}

}  // namespace boleia
