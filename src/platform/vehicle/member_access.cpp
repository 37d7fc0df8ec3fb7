// Member access by name over MemberTable: fields first, then properties, exact types only.
#include "platform/vehicle/member_access.h"

namespace boleia {

// Finds members by name in the table an object's class publishes and runs the accessors stored
// there. Calls in MemberAccess narrow the target with Reflect, then look up an entry or method and
// invoke it on that object. The lookups are linear and return the first match, so of two entries
// with the same name and kind the later one is out of reach.
const MemberTable::Entry* MemberTable::FindEntry(std::string_view name, bool property) const {
    for (const Entry& e : entries_)
        if (e.isProperty == property && e.name == name) return &e;
    return nullptr;
}

// Arity is part of the key, so one name can have both a no-argument and an int form.
const MemberTable::Method* MemberTable::FindMethod(std::string_view name, int arity) const {
    for (const Method& m : methods_)
        if (m.arity == arity && m.name == name) return &m;
    return nullptr;
}

namespace {
// Null, dead and table-less objects all end as nullptr here, and the aliveness test comes before
// the cast.
const MemberReflection* Reflect(const Object* target) {
    if (!target || !target->IsAlive()) return nullptr;
    return dynamic_cast<const MemberReflection*>(target);
}

template <class T>
T Read(const Object* target, std::string_view name, T fallback) {
    const MemberReflection* r = Reflect(target);
    if (!r) return fallback;
    // A field of that name and type, else a readable property of that name and type.
    for (bool property : {false, true}) {
        const MemberTable::Entry* e = r->Members().FindEntry(name, property);
        if (!e) continue;
        // The variant must hold exactly T: GetInt on a float field skips it, tries a property of
        // that name, then gives the fallback.
        if (auto* a = std::get_if<MemberTable::Accessor<T>>(&e->accessor)) return a->get(*r);
    }
    return fallback;
}

template <class T>
bool Write(Object* target, std::string_view name, T value) {
    // Reflect takes and returns const; the cast only restores the access the caller's non-const
    // target already had.
    auto* r = const_cast<MemberReflection*>(Reflect(target));
    if (!r) return false;
    for (bool property : {false, true}) {
        const MemberTable::Entry* e = r->Members().FindEntry(name, property);
        if (!e) continue;
        auto* a = std::get_if<MemberTable::Accessor<T>>(&e->accessor);
        // An empty setter counts as no match, so writing a read-only property returns false.
        if (a && a->set) {
            a->set(*r, value);
            return true;
        }
    }
    return false;
}
}  // namespace

namespace MemberAccess {
float GetFloat(const Object* t, std::string_view n, float f) {
    return Read<float>(t, n, f);
}
int GetInt(const Object* t, std::string_view n, int f) {
    return Read<int>(t, n, f);
}
bool GetBool(const Object* t, std::string_view n, bool f) {
    return Read<bool>(t, n, f);
}
bool SetFloat(Object* t, std::string_view n, float v) {
    return Write<float>(t, n, v);
}
bool SetInt(Object* t, std::string_view n, int v) {
    return Write<int>(t, n, v);
}
bool SetBool(Object* t, std::string_view n, bool v) {
    return Write<bool>(t, n, v);
}

bool Call(Object* target, std::string_view name) {
    auto* r = const_cast<MemberReflection*>(Reflect(target));
    if (!r) return false;
    const MemberTable::Method* m = r->Members().FindMethod(name, 0);
    if (!m) return false;
    m->call0(*r);
    return true;
}

bool Call(Object* target, std::string_view name, int argument) {
    auto* r = const_cast<MemberReflection*>(Reflect(target));
    if (!r) return false;
    const MemberTable::Method* m = r->Members().FindMethod(name, 1);
    if (!m) return false;
    m->call1(*r, argument);
    return true;
}

// Ignores types, so true does not promise that a given getter or setter will match.
bool Has(const Object* target, std::string_view name) {
    const MemberReflection* r = Reflect(target);
    if (!r) return false;
    const MemberTable& t = r->Members();
    return t.FindEntry(name, false) || t.FindEntry(name, true) || t.FindMethod(name, 0) ||
           t.FindMethod(name, 1);
}
}  // namespace MemberAccess

}  // namespace boleia
