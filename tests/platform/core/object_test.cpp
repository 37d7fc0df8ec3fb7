// The hierarchy look-ups of a Transform: path steps and the depth-first search by name.
#include <gtest/gtest.h>

#include "platform/core/world.h"

namespace boleia {
namespace {

// Root
//   A
//     B
//       X      <- first X depth-first: A's whole subtree comes before C
//     Hidden   (inactive)
//       Y
//   C
//     X
//   Root       (a child sharing the root's name)
struct Tree {
    World world;
    GameObject* root = world.CreateObject("Root");
    GameObject* a = Add("A", root);
    GameObject* b = Add("B", a);
    GameObject* deepX = Add("X", b);
    GameObject* hidden = Add("Hidden", a);
    GameObject* y = Add("Y", hidden);
    GameObject* c = Add("C", root);
    GameObject* shallowX = Add("X", c);
    GameObject* namesake = Add("Root", root);
    Tree() { hidden->SetActive(false); }
    GameObject* Add(const char* name, GameObject* parent) {
        return world.CreateObject(name, &parent->transform());
    }
};

struct DescendantCase {
    const char* name;
    GameObject* Tree::*expected;  // null: nothing found
};

class FindDescendant : public ::testing::TestWithParam<DescendantCase> {};

TEST_P(FindDescendant, SearchesDepthFirstAndTheFirstMatchWins) {
    Tree tree;
    const DescendantCase& c = GetParam();
    Transform* found = tree.root->transform().FindDescendant(c.name);
    GameObject* want = c.expected ? tree.*c.expected : nullptr;
    EXPECT_EQ(found, want ? &want->transform() : nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindDescendant,
    ::testing::Values(DescendantCase{"X", &Tree::deepX},  // deeper, but under the earlier child
                      DescendantCase{"C", &Tree::c},      // a direct child
                      DescendantCase{"Y", &Tree::y},      // under an inactive object
                      DescendantCase{"Root",
                                     &Tree::namesake},  // the object itself is not looked at
                      DescendantCase{"", nullptr}, DescendantCase{"Nada", nullptr}),
    [](const ::testing::TestParamInfo<DescendantCase>& info) {
        return std::string(*info.param.name ? info.param.name : "Empty");
    });

TEST(FindDescendantFromALeaf, FindsNothing) {
    Tree tree;
    EXPECT_EQ(tree.deepX->transform().FindDescendant("X"), nullptr);
}

}  // namespace
}  // namespace boleia
