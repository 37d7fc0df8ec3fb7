// Game objects, components and transforms: hierarchy, activation and world-space maths.
#include "platform/core/object.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace boleia {

// [SECTION] Component
World& Component::world() const {
    // gameObject_ is filled in by Attach after the component has been constructed, so a
    // component's constructor must not call this; Awake is the earliest hook that can.
    return gameObject_->world();
}

// The flag changes before the world is told, so the world's handler reads the new value. Setting
// the same value again does not notify it.
void Component::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    gameObject_->world().OnComponentEnabledChanged(*this);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && gameObject_->activeInHierarchy() && !pendingDestroy_;
}

bool Component::CompareTag(std::string_view tag) const {
    return gameObject_->CompareTag(tag);
}

// A component reads as "Door (Transform)". A null pointer fails both casts and gives "?".
std::string ObjectDisplayName(const Object* object) {
    if (auto* go = dynamic_cast<const GameObject*>(object)) return go->name;
    if (auto* c = dynamic_cast<const Component*>(object))
        return c->gameObject().name + " (" + c->TypeName() + ")";
    return "?";
}

// [SECTION] GameObject
GameObject::GameObject(World& world, std::string objectName)
    : name(std::move(objectName)), world_(&world) {
    // The Transform is linked by hand instead of through Attach, so the world gets no
    // OnComponentAdded for it, and it sits first in components_.
    auto t = std::make_unique<Transform>();
    t->gameObject_ = this;
    transform_ = t.get();
    components_.push_back(std::move(t));
}

GameObject::~GameObject() {
    // Components go before the object, so their life tokens read empty first.
    while (!components_.empty()) components_.pop_back();
}

// One inactive object anywhere on the way up to the root is enough to make this false.
bool GameObject::activeInHierarchy() const {
    for (const Transform* t = transform_; t; t = t->parent())
        if (!t->gameObject().activeSelf_) return false;
    return true;
}

void GameObject::SetActive(bool value) {
    if (activeSelf_ == value) return;
    // The world hears only about a change of the effective state. Under an inactive parent, both
    // readings are false: activeSelf_ is stored, but no hook is triggered.
    bool wasActive = activeInHierarchy();
    activeSelf_ = value;
    bool nowActive = activeInHierarchy();
    if (wasActive == nowActive) return;
    if (nowActive)
        world_->OnObjectActivated(*this);
    else
        world_->OnObjectDeactivated(*this);
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    component->gameObject_ = this;
    // The reference is taken before the move empties the pointer; the world is notified once the
    // object owns the component.
    Component& added = *component;
    components_.push_back(std::move(component));
    world_->OnComponentAdded(added);
}

// [SECTION] Transform
// Translation · rotation · scale, written out: the rotation's columns scaled, the position as
// the last column.
static Matrix4 LocalMatrix(const Transform& t) {
    Matrix4 m = glm::toMat4(t.localRotation);
    m[0] *= t.localScale.x;
    m[1] *= t.localScale.y;
    m[2] *= t.localScale.z;
    // The whole column is replaced after scaling, so the object's own scale never affects its
    // position.
    m[3] = Vector4(t.localPosition, 1);
    return m;
}

Matrix4 Transform::localToWorldMatrix() const {
    // From the root down: ((root · a) · b) · this.
    const Transform* chain[64];
    int n = 0;
    for (const Transform* t = this; t && n < 64; t = t->parent_) chain[n++] = t;
    // An array filled by exactly 64 transforms is still complete if the last one is a root. Beyond
    // that, each recursive call drops one level until the rest fits: a depth of 65 recurses once.
    if (n == 64 && chain[63]->parent_) {  // deeper than any scene builds: the plain way
        Matrix4 local = LocalMatrix(*this);
        return parent_ ? parent_->localToWorldMatrix() * local : local;
    }
    Matrix4 m = LocalMatrix(*chain[n - 1]);
    for (int i = n - 2; i >= 0; --i) m = m * LocalMatrix(*chain[i]);
    return m;
}

Matrix4 Transform::worldToLocalMatrix() const {
    return glm::inverse(localToWorldMatrix());
}

// Only the parent's matrix is needed, because an object's own rotation and scale do not move its
// origin.
Vector3 Transform::position() const {
    if (!parent_) return localPosition;
    return Vector3(parent_->localToWorldMatrix() * Vector4(localPosition, 1));
}

Quaternion Transform::rotation() const {
    return parent_ ? parent_->rotation() * localRotation : localRotation;
}

// Scales multiply per axis and ignore rotation: a parent of (2, 1, 1) and a child of (1, 3, 1)
// give (2, 3, 1). Under a rotated, unevenly scaled parent this is only an approximation, as the
// matrix then holds skew.
Vector3 Transform::lossyScale() const {
    return parent_ ? parent_->lossyScale() * localScale : localScale;
}

void Transform::SetPosition(const Vector3& world) {
    localPosition = parent_ ? Vector3(parent_->worldToLocalMatrix() * Vector4(world, 1)) : world;
}

void Transform::SetRotation(const Quaternion& world) {
    localRotation = parent_ ? glm::inverse(parent_->rotation()) * world : world;
}

// Euler angles in degrees, applied Z, then X, then Y about fixed axes (q = Ry · Rx · Rz).
static Quaternion FromEuler(const Vector3& degrees) {
    Vector3 r = glm::radians(degrees);
    return glm::angleAxis(r.y, Vector3(0, 1, 0)) * glm::angleAxis(r.x, Vector3(1, 0, 0)) *
           glm::angleAxis(r.z, Vector3(0, 0, 1));
}

static Vector3 ToEuler(const Quaternion& q) {
    // Inverse of FromEuler (YXZ order).
    Matrix4 m = glm::toMat4(q);
    // m[2][1] is -sin(x). The clamp keeps rounding slightly past 1 from turning asin into NaN.
    float x = std::asin(-glm::clamp(m[2][1], -1.f, 1.f));
    float y, z;
    if (std::abs(m[2][1]) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // With x at about 90 or -90 degrees, Y and Z turn about the same axis and cannot be told
        // apart, so all of the turn goes into y: (90, 50, 20) reads back as (90, 30, 0).
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    Vector3 d = glm::degrees(Vector3(x, y, z));
    // Negative angles wrap into 0..360, so -10 reads back as 350.
    for (int i = 0; i < 3; ++i)
        if (d[i] < 0) d[i] += 360.f;
    return d;
}

Vector3 Transform::eulerAngles() const {
    return ToEuler(rotation());
}
void Transform::SetEulerAngles(const Vector3& degrees) {
    SetRotation(FromEuler(degrees));
}
Vector3 Transform::localEulerAngles() const {
    return ToEuler(localRotation);
}
void Transform::SetLocalEulerAngles(const Vector3& degrees) {
    localRotation = FromEuler(degrees);
}

Vector3 Transform::TransformPoint(const Vector3& local) const {
    return Vector3(localToWorldMatrix() * Vector4(local, 1));
}

Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
    return Vector3(worldToLocalMatrix() * Vector4(world, 1));
}

void Transform::Rotate(const Vector3& eulerDegrees) {
    localRotation = localRotation * FromEuler(eulerDegrees);
}

void Transform::LookAt(const Vector3& target, const Vector3& worldUp) {
    Vector3 dir = target - position();
    // A target at this very position gives no direction, and normalizing it would produce NaN, so
    // the rotation stays as it was.
    if (glm::length(dir) < 1e-6f) return;
    SetRotation(glm::quatLookAtLH(glm::normalize(dir), worldUp));
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    // IsChildOf counts the transform itself, so this also rejects parenting it to itself. Either
    // case would make a loop that the walks up parent_ never leave.
    if (newParent && newParent->IsChildOf(this)) {
        Log::Error("SetParent: cannot parent a transform under its own child");
        return;
    }
    // The world pose and active state are read before relinking, since all of them are worked out
    // through parent_.
    Vector3 p = position();
    Quaternion r = rotation();
    Vector3 s = lossyScale();
    bool wasActive = gameObject().activeInHierarchy();
    if (parent_) std::erase(parent_->children_, this);
    parent_ = newParent;
    if (parent_) parent_->children_.push_back(this);
    world().OnParentChanged();
    if (worldPositionStays) {
        SetPosition(p);
        SetRotation(r);
        Vector3 ps = parent_ ? parent_->lossyScale() : Vector3(1);
        // A world scale of 6 under a parent scale of 2 becomes a local 3. The lower bound avoids
        // dividing by zero under a flattened parent.
        localScale = s / glm::max(ps, Vector3(1e-6f));
    }
    // Moving between active and inactive parents can switch the object on or off without
    // SetActive. The world is told last, when links and pose are settled.
    bool nowActive = gameObject().activeInHierarchy();
    if (wasActive != nowActive) {
        if (nowActive)
            world().OnObjectActivated(gameObject());
        else
            world().OnObjectDeactivated(gameObject());
    }
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= int(children_.size())) {
        Log::Error("Transform child out of bounds");
        return nullptr;
    }
    return children_[size_t(index)];
}

int Transform::GetSiblingIndex() const {
    // A root is in no parent's list, so its index is its place among the world's root objects.
    if (!parent_) {
        auto roots = world().RootObjects();
        for (size_t i = 0; i < roots.size(); ++i)
            if (&roots[i]->transform() == this) return int(i);
        return 0;
    }
    for (size_t i = 0; i < parent_->children_.size(); ++i)
        if (parent_->children_[i] == this) return int(i);
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& list = parent_->children_;
    std::erase(list, this);
    // The transform is already out of the list, so size() is the last valid slot and any large
    // index means "last". Moving A to 2 in A, B, C leaves B, C, then inserts at 2: B, C, A.
    index = std::clamp(index, 0, int(list.size()));
    list.insert(list.begin() + index, this);
}

// An empty path returns this transform. Each step takes the first child of that name and never
// backtracks, so a later sibling with the same name is not tried when the rest of the path fails.
Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view step = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        const Transform* next = nullptr;
        for (Transform* child : current->children_)
            if (child->gameObject().name == step) {
                next = child;
                break;
            }
        if (!next) return nullptr;
        current = next;
    }
    return const_cast<Transform*>(current);
}

Transform* Transform::FindDescendant(std::string_view name) const {
    for (Transform* child : children_) {
        if (child->gameObject().name == name) return child;
        if (Transform* deeper = child->FindDescendant(name)) return deeper;
    }
    return nullptr;
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

// True for the transform itself as well as for any ancestor.
bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

}  // namespace boleia
