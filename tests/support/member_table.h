// Member tables: the members that a behaviour's description names, checked by REF. A table
// test lists them per behaviour and fails naming every REF that a script could not reach.
#pragma once

#include <string>
#include <vector>

#include "platform/core/world.h"

namespace boleia::test {

// One behaviour's named members, as REF roots and paths: {"SistemaFrete",
// {"pontosDeFrete[0].pontoStart", "painelEntrega/FinalizarFrete"}} checks
// "SistemaFrete.pontosDeFrete[0].pontoStart" and "SistemaFrete.painelEntrega/FinalizarFrete".
struct BehaviourMembers {
    std::string behaviour;             // a REF root: "SistemaFrete", "Radar[2]"
    std::vector<std::string> members;  // field paths, each optionally followed by /child steps
};

// "Behaviour.member" for every member of every row, in table order.
std::vector<std::string> MemberRefs(const std::vector<BehaviourMembers>& table);

// The REFs of `refs` that do not resolve in `world`, each as "REF: why".
std::vector<std::string> UnreachableRefs(World& world, const std::vector<std::string>& refs);

}  // namespace boleia::test
