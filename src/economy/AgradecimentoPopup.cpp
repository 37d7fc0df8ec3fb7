// AgradecimentoPopup: shown until its gift is received; Fechar pays 100000 and only then stores
// the mark, so quitting with the popup open keeps the gift for the next start.
#include "economy/AgradecimentoPopup.h"

#include "core/Prefs.h"
#include "economy/DinheiroManager.h"

namespace boleia {

void AgradecimentoPopup::Start() {
    // Data set aside as damaged belonged to a player who has started before: the first-start
    // gift is not theirs to take again.
    if (Prefs().GetInt(key, 0) == 0 && Prefs().DamagedCopy().has_value()) {
        Prefs().SetInt(key, 1);
        Prefs().Save();
    }
    if (Prefs().GetInt(key, 0) != 0) {
        if (GameObject* popup = painelAgradecimento.get()) popup->SetActive(false);
        return;
    }
    MostrarAgradecimento();
}

void AgradecimentoPopup::MostrarAgradecimento() {
    if (GameObject* popup = painelAgradecimento.get()) popup->SetActive(true);
}

void AgradecimentoPopup::Fechar() {
    if (GameObject* popup = painelAgradecimento.get()) popup->SetActive(false);
    if (Prefs().GetInt(key, 0) != 0) return;  // received already: one gift per player
    DinheiroManager* ledger = DinheiroManager::Instance.get();
    if (!ledger) return;  // nothing to pay into: the gift waits for the next start
    ledger->Adicionar(100000, "Premio");
    Prefs().SetInt(key, 1);
    Prefs().Save();
}

}  // namespace boleia
