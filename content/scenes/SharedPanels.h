// Pieces that several scenes share: the ledger, the balance label, the finance panel.
#pragma once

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

namespace palette {
inline constexpr Color kBackground{0.05f, 0.07f, 0.10f, 1};
inline constexpr Color kPanel{0.09f, 0.11f, 0.15f, 0.96f};
inline constexpr Color kCard{0.13f, 0.16f, 0.21f, 1};
inline constexpr Color kAccent{0.98f, 0.66f, 0.10f, 1};  // road-sign amber
inline constexpr Color kBlue{0.16f, 0.42f, 0.78f, 1};
inline constexpr Color kMuted{0.62f, 0.66f, 0.72f, 1};
}  // namespace palette

}  // namespace boleia
