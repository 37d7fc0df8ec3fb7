// Game objects, transforms and components: the engine's object model.
//
// Hooks run in this order: Awake and OnEnable when an object first becomes active
// (deferred while a scene or template is being built, so builders can set fields first),
// Start before the first FixedUpdate/Update, then FixedUpdate, triggers and collisions,
// Update, LateUpdate; OnDisable and OnDestroy on the way out. Destroy takes effect at the
// end of the frame.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/fields.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"

namespace boleia {

class GameObject;
class Transform;
class World;
class Collider;
struct Collision;
struct SceneInfo;

// [SECTION] Component
class Component : public Object {
public:
    ~Component() override = default;

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;
    World& world() const;

    // The enabled switch; only behaviours and some engine components honour it.
    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    bool isActiveAndEnabled() const;

    // Looks only at the owning object's own components (a cast each): cheap, not a search.
    template <class T>
    T* GetComponent() const;
    bool CompareTag(std::string_view tag) const;

    // Hooks. Engine components (Transform, colliders) leave them empty.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnApplicationPause(bool) {}
    virtual void OnApplicationFocus(bool) {}
    virtual void OnApplicationQuit() {}

    // Which hooks the frame loop must call: engine components opt out of per-frame work.
    virtual bool WantsFrameHooks() const { return true; }

    // Inspection: the class name and its registered fields (BOLEIA_FIELDS).
    virtual const char* TypeName() const { return "Component"; }
    virtual void VisitFields(FieldVisitor&) const {}
    // Sets the registered field `name` from `text` (see fields.h); false with *error when
    // there is no such field or it cannot take that value.
    virtual bool AssignField(std::string_view name, std::string_view text, std::string* error) {
        (void)text;
        *error = "no field '" + std::string(name) + "' in " + TypeName();
        return false;
    }

private:
    friend class GameObject;
    friend class World;
    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // OnEnable ran without a matching OnDisable
    bool pendingDestroy_ = false;
};

// [SECTION] Transform
class Transform : public Component {
public:
    Vector3 localPosition{0};
    Quaternion localRotation = QuaternionIdentity();
    Vector3 localScale{1};

    Vector3 position() const;
    Quaternion rotation() const;
    Vector3 lossyScale() const;
    void SetPosition(const Vector3& world);
    void SetRotation(const Quaternion& world);
    void SetPositionAndRotation(const Vector3& p, const Quaternion& r) {
        SetPosition(p);
        SetRotation(r);
    }
    Vector3 forward() const { return rotation() * Vector3(0, 0, 1); }
    Vector3 right() const { return rotation() * Vector3(1, 0, 0); }
    Vector3 up() const { return rotation() * Vector3(0, 1, 0); }
    Vector3 eulerAngles() const;  // degrees
    void SetEulerAngles(const Vector3& degrees);
    Vector3 localEulerAngles() const;
    void SetLocalEulerAngles(const Vector3& degrees);

    Matrix4 localToWorldMatrix() const;
    Matrix4 worldToLocalMatrix() const;
    Vector3 TransformPoint(const Vector3& local) const;
    Vector3 InverseTransformPoint(const Vector3& world) const;
    Vector3 TransformDirection(const Vector3& local) const { return rotation() * local; }
    Vector3 InverseTransformDirection(const Vector3& world) const {
        return glm::inverse(rotation()) * world;
    }
    void Translate(const Vector3& delta) { SetPosition(position() + delta); }
    void Rotate(const Vector3& eulerDegrees);  // about local axes
    void LookAt(const Vector3& target, const Vector3& worldUp = Vector3(0, 1, 0));

    // Hierarchy.
    Transform* parent() const { return parent_; }
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return int(children_.size()); }
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& children() const { return children_; }
    int GetSiblingIndex() const;  // of a root object: scans every object of the world
    void SetSiblingIndex(int index);
    void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    // "a/b/c": each step looks through one level's children only, never the whole subtree.
    Transform* Find(std::string_view path) const;
    // The first object named `name` below this one, depth-first: each child, then its whole
    // subtree, before the next child; inactive objects included, this object itself not.
    // Walks the subtree, so look once (Awake, Start) rather than every frame.
    Transform* FindDescendant(std::string_view name) const;
    Transform* root();
    bool IsChildOf(const Transform* other) const;

    bool WantsFrameHooks() const override { return false; }
    const char* TypeName() const override { return "Transform"; }
    void VisitFields(FieldVisitor& v) const override {
        v.Visit("localPosition, localRotation, localScale", localPosition, localRotation,
                localScale);
    }

private:
    friend class GameObject;
    friend class World;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
};

// [SECTION] GameObject
class GameObject : public Object {
public:
    std::string name;
    std::string tag = "Untagged";
    int layer = 0;

    Transform& transform() const { return *transform_; }
    World& world() const { return *world_; }
    int sceneHandle() const { return sceneHandle_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void SetActive(bool value);
    bool CompareTag(std::string_view t) const { return tag == t; }

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = component.get();
        Attach(std::move(component));
        return raw;
    }
    // This object's components only, a cast each; the ...InChildren forms search a subtree.
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (!c->pendingDestroy_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    // Allocates the list.
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->pendingDestroy_) out.push_back(t);
        return out;
    }
    // Depth-first from this object; inactive objects only when asked. They walk the subtree
    // (the single form up to its first match), casting every component, and allocate a list:
    // per-frame code keeps the result in a Ref instead.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    // Walks up the parents, checking each one's components.
    template <class T>
    T* GetComponentInParent() const;

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    GameObject(World& world, std::string name);
    ~GameObject() override;

private:
    friend class World;
    friend class Component;
    friend class Transform;
    void Attach(std::unique_ptr<Component> component);
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const;

    World* world_;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool pendingDestroy_ = false;
    int sceneHandle_ = 0;
};

// [SECTION] Templates
// A template ("prefab") builds a fresh object tree under the root it is given. Instantiate
// names the root "<name>(Clone)"; ids and store keys made from an object's name strip it.
struct Prefab {
    std::string name;
    std::function<void(GameObject& root)> build;
    explicit operator bool() const { return bool(build); }
    BOLEIA_RECORD(name)
};

// [SECTION] inline templates
template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}

template <class T>
void GameObject::CollectInChildren(std::vector<T*>& out, bool includeInactive,
                                   bool firstOnly) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (auto& c : components_) {
        if (c->pendingDestroy_) continue;
        if (auto* t = dynamic_cast<T*>(c.get())) {
            out.push_back(t);
            if (firstOnly) return;
        }
    }
    for (Transform* child : transform_->children()) {
        child->gameObject().CollectInChildren(out, includeInactive, firstOnly);
        if (firstOnly && !out.empty()) return;
    }
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive, true);
    return out.empty() ? nullptr : out.front();
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive, false);
    return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const Transform* t = transform_; t; t = t->parent())
        if (T* found = t->gameObject().GetComponent<T>()) return found;
    return nullptr;
}

inline Transform& Component::transform() const {
    return gameObject_->transform();
}

}  // namespace boleia
