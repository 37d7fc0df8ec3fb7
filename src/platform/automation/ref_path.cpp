// REF path resolution over the live object tree and the field registry.
#include "platform/automation/ref_path.h"

#include <cctype>
#include <charconv>

namespace boleia {

namespace {

// Turns a textual reference into a live object or a field's value. The reference is cut at its
// slashes; the first step picks the starting objects by wildcard, tag, scene-root name or
// component type, and the remaining steps descend through the children, backtracking when a branch
// fails. A first step with a field part is walked through the component's registered fields
// instead. Lookups run afresh over the live tree and keep no state between calls, and failures
// come back as error text.
std::vector<std::string> SplitSteps(std::string_view ref) {
    std::vector<std::string> steps;
    size_t start = 0;
    int bracket = 0;
    for (size_t i = 0; i <= ref.size(); ++i) {
        if (i < ref.size() && ref[i] == '[') ++bracket;
        if (i < ref.size() && ref[i] == ']') --bracket;
        // The extra pass at i == ref.size() flushes the last step, so an empty reference still
        // yields one empty step. Slashes inside brackets do not split.
        if (i == ref.size() || (ref[i] == '/' && bracket == 0)) {
            steps.emplace_back(ref.substr(start, i - start));
            start = i + 1;
        }
    }
    return steps;
}

// The whole text must be a number: "2x" fails because parsing stops at the x, and "-1" parses but
// is rejected by the range test. *out may already be overwritten when this returns false.
bool ParseIndex(std::string_view text, int* out) {
    if (text.empty()) return false;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
    return ec == std::errc() && p == text.data() + text.size() && *out >= 0;
}

// A component reference stands for the object that carries it. Other kinds of value and null
// references give null.
GameObject* AsObject(const FieldValue& v) {
    if (v.kind != FieldValue::Kind::Object || !v.object) return nullptr;
    if (auto* go = dynamic_cast<GameObject*>(v.object)) return go;
    if (auto* c = dynamic_cast<Component*>(v.object)) return &c->gameObject();
    return nullptr;
}

// Walks "field[2].sub" through a component's fields.
bool WalkField(const Component& component, std::string_view path, FieldValue* out,
               std::string* error) {
    // The component's fields are wrapped in a made-up record, so the loop treats the component and
    // a nested record alike. For "wheels[2].radius" it finds the list, takes its third item, skips
    // the dot and looks up radius there.
    detail::Collector collector;
    component.VisitFields(collector);
    FieldValue current;
    current.kind = FieldValue::Kind::Record;
    current.fields = std::move(collector.fields);
    size_t i = 0;
    // An empty path skips the loop and yields the record of all collected fields.
    while (i < path.size()) {
        if (path[i] == '.') {
            ++i;
            continue;
        }
        if (path[i] == '[') {
            size_t close = path.find(']', i);
            int index = 0;
            if (close == std::string_view::npos ||
                !ParseIndex(path.substr(i + 1, close - i - 1), &index)) {
                *error = "bad index in '" + std::string(path) + "'";
                return false;
            }
            if (current.kind != FieldValue::Kind::List || index >= int(current.items.size())) {
                *error = "index [" + std::to_string(index) + "] out of range (" +
                         std::to_string(current.items.size()) + " items)";
                return false;
            }
            // The item lives inside current, so it is copied out first; assigning it directly
            // would overwrite the value being read from.
            FieldValue next = current.items[size_t(index)];
            current = std::move(next);
            i = close + 1;
            continue;
        }
        size_t end = path.find_first_of(".[", i);
        std::string_view name = path.substr(i, end == std::string_view::npos ? path.npos : end - i);
        const FieldValue* found =
            current.kind == FieldValue::Kind::Record ? current.Find(name) : nullptr;
        // Only component references can be stepped through; a reference to a GameObject has no
        // fields here and ends in the "no field" error.
        if (!found && current.kind == FieldValue::Kind::Object) {
            // Step through an object reference into that component's own fields.
            if (auto* c = dynamic_cast<Component*>(current.object)) {
                detail::Collector inner;
                c->VisitFields(inner);
                FieldValue record;
                record.kind = FieldValue::Kind::Record;
                record.fields = std::move(inner.fields);
                current = std::move(record);
                // Looked up after the move, because found must point into the record current now
                // holds.
                found = current.Find(name);
            }
        }
        if (!found) {
            *error = "no field '" + std::string(name) + "' in " + component.TypeName();
            return false;
        }
        // found points into current, so the same copy-then-move is needed here.
        FieldValue next = *found;
        current = std::move(next);
        i = end == std::string_view::npos ? path.size() : end;
    }
    *out = std::move(current);
    return true;
}

// Live instances below `node` in scene order (the object, its components, then its children
// depth-first), active or not.
void CollectBehaviours(GameObject& node, std::string_view typeName, std::vector<Component*>& out) {
    // A dead object hides its whole subtree, even children that are still alive.
    if (!node.IsAlive()) return;
    for (auto& c : node.components())
        if (c->IsAlive() && typeName == c->TypeName()) out.push_back(c.get());
    for (Transform* child : node.transform().children())
        CollectBehaviours(child->gameObject(), typeName, out);
}

// An instance index counts positions in this list. It is rebuilt per call, so the same index can
// mean another instance once objects appear, die or move in the tree.
std::vector<Component*> LiveBehaviours(World& world, std::string_view typeName) {
    std::vector<Component*> all;
    for (GameObject* r : world.RootObjects()) CollectBehaviours(*r, typeName, all);
    return all;
}

// A behaviour root: "Type", "Type[k]", optionally followed by ".field...".
struct BehaviourRoot {
    std::string type;
    int index = -1;          // -1: the first live instance
    // A view into the text that was parsed, which must outlive this struct.
    std::string_view field;  // after the '.', empty for none
    bool hasField = false;
};

// "Door[2].angle" gives type "Door", index 2 and field "angle": end first marks the bracket, then
// moves past its partner to the dot. "Door" and "Door[2]" return early with hasField false.
bool ParseBehaviourRoot(std::string_view root, BehaviourRoot* out, std::string* error) {
    size_t end = root.find_first_of(".[");
    out->type = std::string(root.substr(0, end));
    if (out->type.empty()) {
        *error = "no behaviour named in '" + std::string(root) + "'";
        return false;
    }
    if (end == std::string_view::npos) return true;
    if (root[end] == '[') {
        size_t close = root.find(']', end);
        if (close == std::string_view::npos ||
            !ParseIndex(root.substr(end + 1, close - end - 1), &out->index)) {
            *error = "bad instance index in '" + std::string(root) + "'";
            return false;
        }
        end = close + 1;
        if (end == root.size()) return true;
        if (root[end] != '.') {
            *error = "'.' or '/' expected after " + std::string(root.substr(0, end));
            return false;
        }
    }
    // Also reached for "Door.", where hasField is true and the field is empty; callers have to
    // tell that apart from no field at all.
    out->hasField = true;
    out->field = root.substr(end + 1);
    return true;
}

// The k-th live instance in scene order; without an index the first active one, else the
// first inactive one.
Component* FindBehaviourInstance(World& world, const BehaviourRoot& root, std::string* error) {
    // An explicit index counts inactive instances too, so "Door[0]" can be an inactive one while
    // plain "Door" prefers an active one.
    std::vector<Component*> all = LiveBehaviours(world, root.type);
    if (root.index < 0) {
        for (Component* c : all)
            if (c->gameObject().activeInHierarchy()) return c;
        if (all.empty()) *error = "no live " + root.type;
        return all.empty() ? nullptr : all.front();
    }
    if (root.index < int(all.size())) return all[size_t(root.index)];
    *error = root.type + "[" + std::to_string(root.index) + "] out of range (" +
             std::to_string(all.size()) + " live)";
    return nullptr;
}

// First object matching steps[i..] below `node` (node itself already matched step i-1).
GameObject* MatchSteps(GameObject& node, const std::vector<std::string>& steps, size_t i) {
    // All steps are used up, so the node itself is the answer. This is also how a trailing "**"
    // matches zero levels.
    if (i == steps.size()) return &node;
    const std::string& step = steps[i];
    const auto& children = node.transform().children();
    if (step == "**") {
        // Zero or more levels: try the rest here, then in every descendant.
        if (GameObject* found = MatchSteps(node, steps, i + 1)) return found;
        // Passing i rather than i + 1 keeps the wildcard in force below this child, so the search
        // reaches any depth.
        for (Transform* child : children)
            if (GameObject* found = MatchSteps(child->gameObject(), steps, i)) return found;
        return nullptr;
    }
    if (step == "*") {
        for (Transform* child : children)
            if (GameObject* found = MatchSteps(child->gameObject(), steps, i + 1)) return found;
        return nullptr;
    }
    int index = 0;
    // "#2" is the third child. A step such as "#abc" is no index and falls through to the
    // comparison by name, whereas an index past the end fails without trying names.
    if (step.size() > 1 && step[0] == '#' && ParseIndex(std::string_view(step).substr(1), &index)) {
        if (index < int(children.size()))
            return MatchSteps(children[size_t(index)]->gameObject(), steps, i + 1);
        return nullptr;
    }
    // Goes on to the next sibling of the same name when the rest does not match below this one:
    // with two children "Wheel", "Wheel/Bolt" is found even if only the second has a Bolt.
    for (Transform* child : children)
        if (child->gameObject().name == step)
            if (GameObject* found = MatchSteps(child->gameObject(), steps, i + 1)) return found;
    return nullptr;
}

}  // namespace

// On failure error is set and object stays null. field is filled only when the reference consists
// of a single step that names a field.
RefResult ResolveRef(World& world, std::string_view ref) {
    RefResult result;
    std::vector<std::string> steps = SplitSteps(ref);
    if (steps.empty() || steps[0].empty()) {
        result.error = "empty REF";
        return result;
    }
    const std::string& root = steps[0];
    std::vector<GameObject*> starts;
    // The first step is consumed by choosing the starts, so matching goes on from the second.
    size_t next = 1;

    if (root == "**") {
        // Matching starts at step 0 here, since MatchSteps has to handle the wildcard itself. A
        // lone "**" yields the first scene root.
        for (GameObject* r : world.RootObjects())
            if (GameObject* found = MatchSteps(*r, steps, 0)) {
                result.object = found;
                return result;
            }
        result.error = "nothing matches '" + std::string(ref) + "'";
        return result;
    } else if (root[0] == '#') {
        std::string tag = root.substr(1);
        GameObject* found = world.FindWithTag(tag);
        // The fallback scan asks only for a live object with the tag, not whether it is active.
        if (!found)
            for (auto& o : world.objects())
                if (o->IsAlive() && o->tag == tag) {
                    found = o.get();
                    break;
                }
        if (!found) {
            result.error = "no object tagged '" + tag + "'";
            return result;
        }
        starts.push_back(found);
    } else {
        // A bare name is a scene root's first; a dotted or indexed root is always a behaviour.
        if (root.find_first_of(".[") == std::string::npos)
            for (GameObject* r : world.RootObjects())
                if (r->name == root) starts.push_back(r);
        // Scene roots win: a behaviour type is tried only if no root has this name. All roots of
        // the name were collected, so a later one can match where the first does not.
        if (starts.empty()) {
            BehaviourRoot parsed;
            if (!ParseBehaviourRoot(root, &parsed, &result.error)) return result;
            Component* behaviour = FindBehaviourInstance(world, parsed, &result.error);
            if (!behaviour) {
                // A bare name could have meant either, so the message about a missing behaviour is
                // replaced by one covering both.
                if (!parsed.hasField && parsed.index < 0)
                    result.error = "no scene root or behaviour named '" + root + "'";
                return result;
            }
            if (!parsed.hasField) {
                starts.push_back(&behaviour->gameObject());
            } else {
                FieldValue value;
                if (!WalkField(*behaviour, parsed.field, &value, &result.error)) return result;
                if (steps.size() == 1) {
                    // Taken before value is moved away. For a plain value such as a number, object
                    // is null while error stays empty, so a null object alone does not mean
                    // failure here.
                    result.object = AsObject(value);
                    result.field = std::move(value);
                    return result;
                }
                GameObject* object = AsObject(value);
                if (!object) {
                    result.error = root + " is not an object";
                    return result;
                }
                starts.push_back(object);
            }
        }
    }
    // With a single step, MatchSteps returns the start itself.
    for (GameObject* start : starts)
        if (GameObject* found = MatchSteps(*start, steps, next)) {
            result.object = found;
            return result;
        }
    result.error = "nothing matches '" + std::string(ref) + "'";
    return result;
}

// Finds the component and hands back the field's name; whether such a field exists is not checked
// here. *field is written only on success.
Component* ResolveBehaviourField(World& world, std::string_view ref, std::string* field,
                                 std::string* error) {
    BehaviourRoot parsed;
    if (ref.find('/') != std::string_view::npos || !ParseBehaviourRoot(ref, &parsed, error) ||
        !parsed.hasField) {
        // A message from the parser is kept, and the general one is added only if error is still
        // empty. The caller must therefore pass in an empty string.
        if (error->empty())
            error->append("'").append(ref).append("' is not Behaviour.field or Behaviour[k].field");
        return nullptr;
    }
    if (parsed.field.empty() || parsed.field.find_first_of(".[") != std::string_view::npos) {
        error->assign("'").append(ref).append(
            "': only a behaviour's own field can be set, not a part of a record or a list");
        return nullptr;
    }
    Component* behaviour = FindBehaviourInstance(world, parsed, error);
    if (!behaviour) return nullptr;
    *field = std::string(parsed.field);
    return behaviour;
}

// Builds the path from the object upwards, putting each parent's name in front. Only names are
// used, so siblings with equal names get the same path.
std::string ObjectPath(const GameObject& object) {
    std::string path = object.name;
    for (const Transform* t = object.transform().parent(); t; t = t->parent())
        path = t->gameObject().name + "/" + path;
    return path;
}

// A blank line and an unclosed quote both give an empty list; only *error tells them apart. error
// may be null.
std::vector<std::string> SplitWords(std::string_view line, std::string* error) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i >= line.size()) break;
        std::string word;
        // A quote counts only at the start of a word: ab"c d" splits into ab"c and d". An empty
        // pair of quotes yields an empty word.
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                // The backslash escapes only a quote or another backslash; before anything else it
                // stays in the word, so "C:\dir" comes through unchanged.
                if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
                    word += line[i++];
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    word += c;
                }
            }
            if (!closed) {
                if (error) *error = "unclosed double quote";
                return {};
            }
        } else {
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
                word += line[i++];
        }
        words.push_back(std::move(word));
    }
    return words;
}

}  // namespace boleia
