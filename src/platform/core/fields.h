// Field registry: each behaviour lists its public fields once (BOLEIA_FIELDS), and the
// automation driver, `dump` and tests read them by name as FieldValues.
//
// What a listed value reads as: numbers, bools, strings and enums as themselves; object
// handles as the object; vectors, std::arrays and math vectors as lists; records (types with
// BOLEIA_RECORD) as their fields, also through a pointer or a shared_ptr (none reads as null);
// a wrapper with FieldValueOf() as what that returns; anything else as null. A getter listed with
// its call, `Preview()`, reads as its result under the name `Preview` — for values the behaviour
// computes or keeps class-wide behind a function.
//
// Writing goes through the same list: AssignField (set-field in scripts) walks it with
// references and sets the field of that name from a text. Numbers, bools ("true", "false"),
// strings and enums (by number) can be set; objects, lists, records, getters and constants
// cannot, and a refusal says why.
#pragma once

#include <array>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/ref.h"

namespace boleia {

struct FieldValue {
    enum class Kind { Null, Bool, Number, String, Object, List, Record };
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string text;  // String; for Object the object's name
    Object* object = nullptr;
    std::vector<FieldValue> items;                           // List
    std::vector<std::pair<std::string, FieldValue>> fields;  // Record

    // The destructor is defined below the class: defining it here would need
    // std::pair<std::string, FieldValue> complete while that pair is still being instantiated
    // (clang refuses that; gcc does not mind).
    FieldValue() = default;
    FieldValue(const FieldValue&) = default;
    FieldValue(FieldValue&&) noexcept = default;
    FieldValue& operator=(const FieldValue&) = default;
    FieldValue& operator=(FieldValue&&) noexcept = default;
    ~FieldValue();

    const FieldValue* Find(std::string_view name) const;
    std::string ToString() const;  // how `dump` and expectations print it
};

inline FieldValue::~FieldValue() = default;

inline const FieldValue* FieldValue::Find(std::string_view name) const {
    for (auto& [n, v] : fields)
        if (n == name) return &v;
    return nullptr;
}

class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;
    virtual void Field(std::string_view name, FieldValue value) = 0;

    // Splits "a, b, c" (the stringified macro arguments) and reflects each value.
    template <class... Args>
    void Visit(const char* names, const Args&... values) {
        std::string_view rest(names);
        (VisitOne(rest, values), ...);
    }

private:
    template <class T>
    void VisitOne(std::string_view& rest, const T& value);
};

class RecordVisitor;
struct Prefab;

namespace detail {
// The next name of a stringified "a, b, c" list, blanks trimmed; consumes it from `rest`.
std::string_view NextFieldName(std::string_view& rest);
}  // namespace detail

// Sets the listed field called `name` from `text`, walking the same one-line list as
// FieldVisitor but with references (BOLEIA_FIELDS's AssignField builds one).
class FieldAssigner {
public:
    FieldAssigner(std::string_view name, std::string_view text) : name_(name), text_(text) {}

    template <class... Args>
    void Visit(const char* names, Args&&... values) {
        std::string_view rest(names);
        (VisitOne(rest, std::forward<Args>(values)), ...);
    }
    // True when the field was set; else *error says why ("no field 'x' in Type", ...).
    bool Finish(const char* typeName, std::string* error) const;

    // Why a listed field was not set; Finish words it (no text is built per field type).
    enum class Refusal {
        None,
        Getter,
        Constant,
        NotBool,
        NotWhole,
        NotEnum,
        OutOfRange,
        NotNumber,
        Object,
        List,
        Record,
        Other,
    };

private:
    template <class T>
    void VisitOne(std::string_view& rest, T&& value);
    template <class T>
    bool Assign(T& target);
    bool Refuse(Refusal why) {
        why_ = why;
        return false;
    }

    std::string_view name_, text_;
    bool found_ = false, assigned_ = false;
    Refusal why_ = Refusal::None;
    long long min_ = 0;  // the range, for OutOfRange
    unsigned long long max_ = 0;
};

// Reflection of one value. Records (plain structs) provide VisitFields via BOLEIA_RECORD.
template <class T>
FieldValue Reflect(const T& value);

std::string ObjectDisplayName(const Object* object);  // defined with GameObject

namespace detail {
template <class T>
concept HasVisitFields = requires(const T& t, FieldVisitor& v) {
    t.VisitFields(v);
};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsArray : std::false_type {};
template <class T, size_t N>
struct IsArray<std::array<T, N>> : std::true_type {};
template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct IsMap : std::false_type {};
template <class K, class V, class C, class A>
struct IsMap<std::map<K, V, C, A>> : std::true_type {};
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};
// A wrapper that reads as the value it holds (a replicated value reads as its value).
template <class T>
concept HasReflectedValue = requires(const T& t) {
    t.ReflectedValue();
};

struct Collector : FieldVisitor {
    std::vector<std::pair<std::string, FieldValue>> fields;
    void Field(std::string_view name, FieldValue value) override {
        fields.emplace_back(std::string(name), std::move(value));
    }
};
}  // namespace detail

template <class T>
FieldValue Reflect(const T& value) {
    FieldValue out;
    if constexpr (std::is_same_v<T, bool>) {
        out.kind = FieldValue::Kind::Bool;
        out.boolean = value;
    } else if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>) {
        out.kind = FieldValue::Kind::Number;
        out.number = static_cast<double>(value);
    } else if constexpr (std::is_convertible_v<T, std::string_view>) {
        out.kind = FieldValue::Kind::String;
        out.text = std::string(std::string_view(value));
    } else if constexpr (detail::IsRef<T>::value) {
        Object* target = value.get();
        if (target) {
            out.kind = FieldValue::Kind::Object;
            out.object = target;
            out.text = ObjectDisplayName(target);
        }
    } else if constexpr (std::is_pointer_v<T> &&
                         std::is_base_of_v<Object, std::remove_cv_t<std::remove_pointer_t<T>>>) {
        if (value) {
            out.kind = FieldValue::Kind::Object;
            out.object = const_cast<Object*>(static_cast<const Object*>(value));
            out.text = ObjectDisplayName(out.object);
        }
    } else if constexpr (std::is_pointer_v<T> &&
                         detail::HasVisitFields<std::remove_cv_t<std::remove_pointer_t<T>>>) {
        if (value) return Reflect(*value);  // a record behind a pointer; none is null
    } else if constexpr (detail::IsSharedPtr<T>::value) {
        if (value) return Reflect(*value);  // shared records read as the record; none is null
    } else if constexpr (detail::IsVector<T>::value || detail::IsArray<T>::value) {
        out.kind = FieldValue::Kind::List;
        for (const auto& item : value) out.items.push_back(Reflect(item));
    } else if constexpr (detail::IsMap<T>::value) {
        // A record named by its keys: `trailerPorCliente.3` is the entry of key 3.
        out.kind = FieldValue::Kind::Record;
        for (const auto& [key, item] : value) {
            if constexpr (std::is_arithmetic_v<typename T::key_type>)
                out.fields.emplace_back(std::to_string(key), Reflect(item));
            else
                out.fields.emplace_back(std::string(key), Reflect(item));
        }
    } else if constexpr (std::is_same_v<T, Prefab>) {
        if (value) {  // a template reads as its name; an empty one as null
            out.kind = FieldValue::Kind::String;
            out.text = value.name;
        }
    } else if constexpr (std::is_same_v<T, Vector2> || std::is_same_v<T, Vector3> ||
                         std::is_same_v<T, Vector4>) {
        out.kind = FieldValue::Kind::List;
        for (int i = 0; i < T::length(); ++i) out.items.push_back(Reflect(value[i]));
    } else if constexpr (std::is_same_v<T, Quaternion>) {
        out.kind = FieldValue::Kind::List;
        for (float c : {value.x, value.y, value.z, value.w}) out.items.push_back(Reflect(c));
    } else if constexpr (std::is_same_v<T, Color>) {
        out.kind = FieldValue::Kind::List;
        for (float c : {value.r, value.g, value.b, value.a}) out.items.push_back(Reflect(c));
    } else if constexpr (detail::HasReflectedValue<T>) {
        return Reflect(value.ReflectedValue());
    } else if constexpr (detail::HasVisitFields<T>) {
        detail::Collector collector;
        value.VisitFields(collector);
        out.kind = FieldValue::Kind::Record;
        out.fields = std::move(collector.fields);
    } else {
        out.kind = FieldValue::Kind::Null;  // not inspectable (callbacks, handles)
    }
    return out;
}

template <class T>
void FieldVisitor::VisitOne(std::string_view& rest, const T& value) {
    std::string_view name = detail::NextFieldName(rest);
    if (name.ends_with("()")) name.remove_suffix(2);  // a getter: its name, its result
    Field(name, Reflect(value));
}

// [SECTION] Writing
namespace detail {
// Parsers for AssignField; false when the whole text is not one such value.
bool ParseWhole(std::string_view text, long long* out);
bool ParseReal(std::string_view text, double* out);
}  // namespace detail

template <class T>
void FieldAssigner::VisitOne(std::string_view& rest, T&& value) {
    std::string_view listed = detail::NextFieldName(rest);
    const bool getter = listed.ends_with("()");
    if (getter) listed.remove_suffix(2);
    if (found_ || listed != name_) return;
    found_ = true;
    using Target = std::remove_reference_t<T>;
    if (getter) {
        Refuse(Refusal::Getter);
    } else if constexpr (!std::is_lvalue_reference_v<T> || std::is_const_v<Target>) {
        Refuse(Refusal::Constant);
    } else {
        assigned_ = Assign(value);
    }
}

template <class T>
bool FieldAssigner::Assign(T& target) {
    if constexpr (std::is_same_v<T, bool>) {
        if (text_ != "true" && text_ != "false") return Refuse(Refusal::NotBool);
        target = text_ == "true";
        return true;
    } else if constexpr (std::is_enum_v<T> || std::is_integral_v<T>) {
        using Number = typename std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>,
                                                   std::type_identity<T>>::type;
        long long whole = 0;
        if (!detail::ParseWhole(text_, &whole))
            return Refuse(std::is_enum_v<T> ? Refusal::NotEnum : Refusal::NotWhole);
        min_ = (long long)std::numeric_limits<Number>::min();
        max_ = (unsigned long long)std::numeric_limits<Number>::max();
        if (whole < min_ || (whole > 0 && (unsigned long long)whole > max_))
            return Refuse(Refusal::OutOfRange);
        target = static_cast<T>(static_cast<Number>(whole));
        return true;
    } else if constexpr (std::is_floating_point_v<T>) {
        double real = 0;
        if (!detail::ParseReal(text_, &real)) return Refuse(Refusal::NotNumber);
        target = static_cast<T>(real);
        return true;
    } else if constexpr (std::is_same_v<T, std::string>) {
        target = std::string(text_);
        return true;
    } else if constexpr (detail::IsRef<T>::value || std::is_pointer_v<T>) {
        return Refuse(Refusal::Object);
    } else if constexpr (detail::IsVector<T>::value || detail::IsArray<T>::value ||
                         std::is_same_v<T, Vector2> || std::is_same_v<T, Vector3> ||
                         std::is_same_v<T, Vector4> || std::is_same_v<T, Quaternion> ||
                         std::is_same_v<T, Color>) {
        return Refuse(Refusal::List);
    } else if constexpr (detail::IsMap<T>::value || detail::HasVisitFields<T> ||
                         detail::IsSharedPtr<T>::value) {
        return Refuse(Refusal::Record);
    } else {
        return Refuse(Refusal::Other);
    }
}

}  // namespace boleia

// Inside a Component subclass: names the class and lists its inspectable fields.
// AssignField walks the same list with references, so the list stays the only one.
#define BOLEIA_FIELDS(Class, ...)                                                                 \
public:                                                                                           \
    static constexpr const char* kTypeName = #Class;                                              \
    const char* TypeName() const override {                                                       \
        return #Class;                                                                            \
    }                                                                                             \
    void VisitFields(::boleia::FieldVisitor& visitor) const override {                            \
        __VA_OPT__(visitor.Visit(#__VA_ARGS__, __VA_ARGS__);)                                     \
        (void)visitor;                                                                            \
    }                                                                                             \
    bool AssignField(std::string_view name, std::string_view text, std::string* error) override { \
        ::boleia::FieldAssigner assigner(name, text);                                             \
        __VA_OPT__(assigner.Visit(#__VA_ARGS__, __VA_ARGS__);)                                    \
        return assigner.Finish(#Class, error);                                                    \
    }

// Inside a plain record (nested data class): lists its fields for inspection.
#define BOLEIA_RECORD(...)                                    \
    void VisitFields(::boleia::FieldVisitor& visitor) const { \
        visitor.Visit(#__VA_ARGS__, __VA_ARGS__);             \
    }
