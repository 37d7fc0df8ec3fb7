// Member access by name: read and write fields and properties of an exact type and call
// operations without arguments, with a fallback when the name (or its type) is missing.
//
// A class lists its members once in a MemberTable; MemberAccess works on any Object that
// implements MemberReflection, so a caller never needs the concrete class.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/core/ref.h"

namespace boleia {

class MemberReflection;

class MemberTable {
public:
    template <class T>
    struct Accessor {
        std::function<T(const MemberReflection&)> get;
        std::function<void(MemberReflection&, T)> set;  // empty: read-only property
    };
    using AnyAccessor = std::variant<Accessor<bool>, Accessor<int>, Accessor<float>>;
    struct Entry {
        std::string name;
        AnyAccessor accessor;
        bool isProperty = false;
    };
    struct Method {
        std::string name;
        int arity = 0;  // 0, or 1 for an int argument
        std::function<void(MemberReflection&)> call0;
        std::function<void(MemberReflection&, int)> call1;
    };

    // Public fields: read and write.
    template <class C, class T>
    MemberTable& Field(std::string name, T C::*member) {
        Accessor<T> a;
        a.get = [member](const MemberReflection& s) { return static_cast<const C&>(s).*member; };
        a.set = [member](MemberReflection& s, T v) { static_cast<C&>(s).*member = v; };
        entries_.push_back({std::move(name), a, false});
        return *this;
    }
    // Properties: a getter and an optional setter.
    template <class C, class T>
    MemberTable& Property(std::string name, T (C::*getter)() const,
                          void (C::*setter)(T) = nullptr) {
        Accessor<T> a;
        a.get = [getter](const MemberReflection& s) {
            return (static_cast<const C&>(s).*getter)();
        };
        if (setter) a.set = [setter](MemberReflection& s, T v) { (static_cast<C&>(s).*setter)(v); };
        entries_.push_back({std::move(name), a, true});
        return *this;
    }
    template <class C>
    MemberTable& Method0(std::string name, void (C::*method)()) {
        methods_.push_back({std::move(name), 0,
                            [method](MemberReflection& s) { (static_cast<C&>(s).*method)(); },
                            nullptr});
        return *this;
    }
    template <class C>
    MemberTable& Method1(std::string name, void (C::*method)(int)) {
        methods_.push_back({std::move(name), 1, nullptr, [method](MemberReflection& s, int v) {
                                (static_cast<C&>(s).*method)(v);
                            }});
        return *this;
    }

    const Entry* FindEntry(std::string_view name, bool property) const;
    const Method* FindMethod(std::string_view name, int arity) const;
    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
    std::vector<Method> methods_;
};

// Implemented by classes whose members can be reached by name.
class MemberReflection {
public:
    virtual ~MemberReflection() = default;
    virtual const MemberTable& Members() const = 0;
};

// Each function accepts any object; a missing member, a member of another type, or an
// object without a member table gives the fallback (reads) or does nothing (writes, calls).
namespace MemberAccess {
float GetFloat(const Object* target, std::string_view name, float fallback);
int GetInt(const Object* target, std::string_view name, int fallback);
bool GetBool(const Object* target, std::string_view name, bool fallback);
bool SetFloat(Object* target, std::string_view name, float value);  // true when written
bool SetInt(Object* target, std::string_view name, int value);
bool SetBool(Object* target, std::string_view name, bool value);
bool Call(Object* target, std::string_view name);                // no-argument operation
bool Call(Object* target, std::string_view name, int argument);  // one int argument
bool Has(const Object* target, std::string_view name);
}  // namespace MemberAccess

}  // namespace boleia
