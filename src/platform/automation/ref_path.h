// REF paths: how scripts, dumps and tests name things in a running world.
//
//   Behaviour.field[2].sub/child   the first live instance of a behaviour, then a field
//                                   (into records and lists), then child steps
//   #Tag/child                      the first object with that tag
//   **/name                         any object, depth-first
//   RootName/child/#0/*/**          a scene root by name; steps: a child name, * any child,
//                                   #k the k-th child, ** any descendant
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/world.h"

namespace boleia {

struct RefResult {
    GameObject* object = nullptr;     // the object named, if the REF names one
    std::optional<FieldValue> field;  // the field value, if the REF ends in a field
    std::string error;                // why nothing matched
    bool ok() const { return error.empty(); }
};

RefResult ResolveRef(World& world, std::string_view ref);

// "Root/child/grandchild" of an object, as `dump` prints it.
std::string ObjectPath(const GameObject& object);

// Splits a script line into words; double quotes group blanks, \" and \\ escape.
std::vector<std::string> SplitWords(std::string_view line, std::string* error);

}  // namespace boleia
