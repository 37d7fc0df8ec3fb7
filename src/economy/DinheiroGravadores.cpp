// DinheiroGravadores: exact comparison with the code; every right press pays again.
#include "economy/DinheiroGravadores.h"

#include "economy/DinheiroManager.h"

namespace boleia {

void DinheiroGravadores::MoneyDev() {
    InputField* field = Field.get();
    if (!field || !Key.Matches(field->text())) return;
    if (DinheiroManager* ledger = DinheiroManager::Instance.get())
        ledger->Adicionar(Valor, "Recebido");
}

}  // namespace boleia
