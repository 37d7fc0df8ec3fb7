// Member tables: REFs built from a behaviour's member list, and the ones a world cannot reach.
#include "support/member_table.h"

#include "platform/automation/ref_path.h"

namespace boleia::test {

std::vector<std::string> MemberRefs(const std::vector<BehaviourMembers>& table) {
    std::vector<std::string> refs;
    for (const BehaviourMembers& row : table)
        for (const std::string& member : row.members) refs.push_back(row.behaviour + "." + member);
    return refs;
}

std::vector<std::string> UnreachableRefs(World& world, const std::vector<std::string>& refs) {
    std::vector<std::string> missing;
    for (const std::string& ref : refs) {
        RefResult r = ResolveRef(world, ref);
        if (!r.ok()) missing.push_back(ref + ": " + r.error);
    }
    return missing;
}

}  // namespace boleia::test
