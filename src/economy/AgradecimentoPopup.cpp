// AgradecimentoPopup: shown once (the mark is stored when shown); Fechar pays 100000.
#include "economy/AgradecimentoPopup.h"

#include "core/Prefs.h"
#include "economy/DinheiroManager.h"

namespace boleia {

void AgradecimentoPopup::Start() {
    if (Prefs().GetInt(key, 0) != 0) {
        if (GameObject* popup = painelAgradecimento.get()) popup->SetActive(false);
        return;
    }
    MostrarAgradecimento();
}

void AgradecimentoPopup::MostrarAgradecimento() {
    if (GameObject* popup = painelAgradecimento.get()) popup->SetActive(true);
    Prefs().SetInt(key, 1);
    Prefs().Save();
}

void AgradecimentoPopup::Fechar() {
    if (GameObject* popup = painelAgradecimento.get()) popup->SetActive(false);
    if (DinheiroManager* ledger = DinheiroManager::Instance.get())
        ledger->Adicionar(100000, "Premio");
}

}  // namespace boleia
