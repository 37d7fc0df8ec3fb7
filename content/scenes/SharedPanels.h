// Pieces that several scenes share: the ledger, the balance label, the finance panel.
#pragma once

#include "content/kit/UiKit.h"
#include "economy/UIFinancas.h"
#include "platform/ui/ui.h"

namespace boleia {

// The money ledger (the first scene that holds one keeps it for the whole run).
void AddMoneyLedger(World& world);
// "R$ 20.000" in a pill, anchored at the canvas's top-right corner.
GameObject* AddBalanceLabel(Transform* canvas);
// The finance panel filling `parent`: balance line, movements list and creator-code field.
UIFinancas* AddFinancePanel(Transform* parent, bool withCreatorCode);
// The template of one history row.
Prefab FinanceRowTemplate();

}  // namespace boleia
