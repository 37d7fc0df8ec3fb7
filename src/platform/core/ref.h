// Object and Ref<T>: every engine object carries a shared life token; a Ref reads the token,
// so it turns empty the moment its target is destroyed ("if it still exists" is `if (ref)`).
#pragma once

#include <memory>
#include <string>

namespace boleia {

class Object;

struct LifeToken {
    Object* target = nullptr;  // null once the object is destroyed
};

// Base of GameObject and Component.
class Object {
public:
    Object() : life_(std::make_shared<LifeToken>(LifeToken{this})) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() { life_->target = nullptr; }

    const std::shared_ptr<LifeToken>& Life() const { return life_; }
    bool IsAlive() const { return life_->target != nullptr && !destroyed_; }

protected:
    void MarkDead() {
        destroyed_ = true;
        life_->target = nullptr;
    }

private:
    friend class World;
    std::shared_ptr<LifeToken> life_;
    bool destroyed_ = false;
};

// A weak handle to an Object (or a subclass). Copyable, comparable. Costs:
//   - size: one std::shared_ptr (two pointers, 16 bytes on 64-bit);
//   - reading (get, ->, bool, ==): two dependent loads and a null test, no search and no lock;
//   - making one from a pointer, copying or dropping one: an atomic count change on the
//     token's control block (take `const Ref&` in code that copies many);
//   - every Object pays one heap allocation for its token at construction; the token outlives
//     the object until its last Ref lets go.
// Main thread only, like the objects it points to.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) {  // NOLINT: implicit on purpose, like assigning a reference in a scene
        if (target) life_ = static_cast<const Object*>(target)->Life();
    }
    template <class U>
    requires std::is_base_of_v<T, U> Ref(const Ref<U>& other) : Ref(other.get()) {}

    T* get() const {
        if (!life_ || !life_->target) return nullptr;
        return static_cast<T*>(life_->target);
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& other) const { return get() == other.get(); }
    bool operator==(const T* other) const { return get() == other; }
    void reset() { life_.reset(); }

private:
    std::shared_ptr<LifeToken> life_;
};

}  // namespace boleia
