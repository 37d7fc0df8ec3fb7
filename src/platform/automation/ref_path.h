// REF paths: how scripts, dumps and tests name things in a running world.
//
//   Behaviour.field[2].sub/child   the first live instance of a behaviour (an active one if
//                                   any), then a field (into records and lists; a map's entries
//                                   by key), then child steps
//   Behaviour/child                 the object of that first live instance
//   Behaviour[k].field, Behaviour[k]/child
//                                   the k-th live instance (from 0), active or not, in scene
//                                   order: roots in creation order, each object before its
//                                   children, depth-first
//   #Tag/child                      the first object with that tag
//   **/name                         any object, depth-first
//   RootName/child/#0/*/**          a scene root by name; steps: a child name, * any child,
//                                   #k the k-th child, ** any descendant
//
// Precedence: a bare first step names a scene root when one has that name (the object
// "SistemaFrete" that holds the freight system stays that root), else a behaviour's first
// live instance. A first step with '.' or '[' always names a behaviour. So `Radar` can differ
// from `Radar[0]` only when the first radar in scene order is inactive and another is not.
// Cost: every behaviour root scans all objects; fine for scripts and tests, not for frames.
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

// For writing: the live instance that "Behaviour.field" or "Behaviour[k].field" names, and the
// field's name in *field. Null with *error when there is no such instance, or when the REF is
// not a behaviour's own field (child steps, or a path into a record or a list).
Component* ResolveBehaviourField(World& world, std::string_view ref, std::string* field,
                                 std::string* error);

// "Root/child/grandchild" of an object, as `dump` prints it.
std::string ObjectPath(const GameObject& object);

// Splits a script line into words; double quotes group blanks, \" and \\ escape.
std::vector<std::string> SplitWords(std::string_view line, std::string* error);

}  // namespace boleia
