/*
 * Keeps each node's local pose as the source of truth and derives world values from it on demand.
 * Setters write local fields and call MarkDirty, which pushes staleness down the subtree; getters
 * call UpdateWorld, which pulls fresh values from the ancestors first. World setters convert into
 * the parent's space before storing. Reparenting also moves the object between root lists and
 * scenes, and switches its tree on or off when its effective activity changes.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace engine {

Transform::Transform() = default;
Transform::~Transform() = default;

// Recurses even when the node is already dirty, so every descendant's version grows on each
// change. The flag is set before the hook, so a hook that reads world values gets new ones.
void Transform::MarkDirty() {
    dirty_ = true;
    ++version_;
    hasChanged = true;
    OnPoseChanged();
    for (Transform* c : children_) c->MarkDirty();
}

void Transform::UpdateWorld() const {
    // Stopping here relies on MarkDirty having reached the whole subtree: a clean node implies
    // unchanged ancestors.
    if (!dirty_) return;
    if (parent_) {
        parent_->UpdateWorld();
        worldRotation_ = parent_->worldRotation_ * localRotation_;
        // Multiplied axis by axis, ignoring rotation: parent (2,1,1) and local (3,1,1) give
        // (6,1,1). Any skew from a rotated child under uneven scale shows up in the matrix alone.
        worldScale_ = Vector3::Scale(parent_->worldScale_, localScale_);
        localToWorld_ = parent_->localToWorld_ * Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
        worldPosition_ = parent_->localToWorld_.MultiplyPoint3x4(localPosition_);
    } else {
        worldRotation_ = localRotation_;
        worldScale_ = localScale_;
        worldPosition_ = localPosition_;
        localToWorld_ = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    }
    dirty_ = false;
}

void Transform::set_localPosition(Vector3 v) {
    localPosition_ = v;
    MarkDirty();
}

void Transform::set_localRotation(Quaternion q) {
    localRotation_ = q;
    MarkDirty();
}

void Transform::set_localScale(Vector3 v) {
    localScale_ = v;
    MarkDirty();
}

void Transform::SetLocalPositionAndRotation(Vector3 p, Quaternion q) {
    localPosition_ = p;
    localRotation_ = q;
    MarkDirty();
}

Vector3 Transform::position() const {
    UpdateWorld();
    return worldPosition_;
}

void Transform::set_position(Vector3 v) {
    // The parent's inverse matrix undoes its position, rotation and scale together.
    localPosition_ = parent_ ? parent_->worldToLocalMatrix().MultiplyPoint3x4(v) : v;
    MarkDirty();
}

Quaternion Transform::rotation() const {
    UpdateWorld();
    return worldRotation_;
}

void Transform::set_rotation(Quaternion q) {
    // World is parent times local, so local is the parent's inverse times world.
    localRotation_ = parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q;
    MarkDirty();
}

Vector3 Transform::lossyScale() const {
    UpdateWorld();
    return worldScale_;
}

void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
    if (parent_) {
        localPosition_ = parent_->worldToLocalMatrix().MultiplyPoint3x4(p);
        localRotation_ = Quaternion::Inverse(parent_->rotation()) * q;
    } else {
        localPosition_ = p;
        localRotation_ = q;
    }
    MarkDirty();
}

const Matrix4x4& Transform::localToWorldMatrix() const {
    UpdateWorld();
    return localToWorld_;
}

Matrix4x4 Transform::worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }

Vector3 Transform::TransformPoint(Vector3 p) const { return localToWorldMatrix().MultiplyPoint3x4(p); }
Vector3 Transform::InverseTransformPoint(Vector3 p) const { return worldToLocalMatrix().MultiplyPoint3x4(p); }
Vector3 Transform::TransformVector(Vector3 v) const { return localToWorldMatrix().MultiplyVector(v); }
Vector3 Transform::InverseTransformVector(Vector3 v) const { return worldToLocalMatrix().MultiplyVector(v); }

void Transform::Translate(Vector3 t, Space relativeTo) {
    if (relativeTo == Space::World) set_position(position() + t);
    else set_position(position() + TransformDirection(t));
}

void Transform::Rotate(Vector3 euler, Space relativeTo) {
    Quaternion q = Quaternion::Euler(euler);
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    if (relativeTo == Space::Self) set_localRotation(localRotation_ * q);
    else set_rotation(q * rotation());
}

void Transform::Rotate(Vector3 axis, float angle, Space relativeTo) {
    if (relativeTo == Space::Self) set_localRotation(localRotation_ * Quaternion::AngleAxis(angle, axis));
    else set_rotation(Quaternion::AngleAxis(angle, axis) * rotation());
}

void Transform::RotateAround(Vector3 point, Vector3 axis, float angle) {
    Quaternion q = Quaternion::AngleAxis(angle, axis);
    Vector3 pos = position();
    // Swings the offset from the pivot and turns the object by the same amount: pivot (1,0,0),
    // position (3,0,0) and 180 degrees about y end at (-1,0,0).
    SetPositionAndRotation(point + q * (pos - point), q * rotation());
}

void Transform::LookAt(Vector3 target, Vector3 worldUp) {
    Vector3 dir = target - position();
    // Within about 1e-6 units there is no usable direction, so the rotation stays.
    if (dir.sqrMagnitude() < 1e-12f) return;
    set_rotation(Quaternion::LookRotation(dir, worldUp));
}

void Transform::LookAt(const Transform* target, Vector3 worldUp) {
    if (target) LookAt(target->position(), worldUp);
}

// Leaves the object in neither a child list nor the root list; SetParent links it again straight
// after.
void Transform::Unlink() {
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
        parent_ = nullptr;
    } else {
        Runtime::Get().RemoveRoot(gameObject());
    }
}

void Transform::SetParent(Transform* p, bool worldPositionStays) {
    if (p == parent_) return;
    // A cycle would make the upward walks and MarkDirty run forever. A null parent passes and
    // makes the object a root.
    if (p == this || (p && p->IsChildOf(this))) {
        Log::Error("[Transform] cannot parent \"" + name() + "\" under its own child");
        return;
    }
    GameObject* go = gameObject();
    auto& rt = Runtime::Get();
    // Activity and world pose must be read before Unlink, while the old parent still defines them.
    const bool wasActive = go->activeInHierarchy();
    const Vector3 worldPos = position();
    const Quaternion worldRot = rotation();
    const Vector3 worldScale = lossyScale();
    Unlink();
    parent_ = p;
    if (p) {
        p->children_.push_back(this);
        if (p->gameObject()->sceneHandle() != go->sceneHandle())
            rt.SetSceneRecursive(go, p->gameObject()->sceneHandle());
    } else {
        // Objects in the hidden scene are not entered in a root list.
        if (go->sceneHandle() != kHiddenScene) rt.AddRoot(go);
    }
    if (worldPositionStays) {
        if (p) {
            localPosition_ = p->worldToLocalMatrix().MultiplyPoint3x4(worldPos);
            localRotation_ = Quaternion::Inverse(p->rotation()) * worldRot;
            Vector3 ps = p->lossyScale();
            // Undoes the parent's scale per axis, 6 under 2 giving 3. An axis the parent flattens
            // to 0 gets 0 instead of a division by zero.
            auto div = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
            localScale_ = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
        } else {
            localPosition_ = worldPos;
            localRotation_ = worldRot;
            localScale_ = worldScale;
        }
    }
    MarkDirty();
    for (Component* c : go->components()) c->OnTransformParentChanged();
    // Runs after the links, scene and pose are final, so activation code sees the finished
    // hierarchy.
    const bool nowActive = go->activeInHierarchy();
    if (wasActive && !nowActive) rt.DeactivateTree(go);
    else if (!wasActive && nowActive) rt.ActivateTree(go);
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (t->parent_) t = t->parent_;
    return const_cast<Transform*>(t);
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) {
        Log::Error("[Transform] child index " + std::to_string(index) + " out of range on \"" + name() + "\"");
        return nullptr;
    }
    return children_[index];
}

int Transform::GetSiblingIndex() const {
    if (parent_) {
        auto& sib = parent_->children_;
        return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
    }
    if (auto* s = Runtime::Get().FindScene(gameObject()->sceneHandle())) {
        auto it = std::find(s->roots.begin(), s->roots.end(), gameObject());
        return static_cast<int>(it - s->roots.begin());
    }
    // An object whose scene cannot be found reports 0.
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    auto move = [index](auto& list, auto* item) {
        auto it = std::find(list.begin(), list.end(), item);
        if (it == list.end()) return;
        list.erase(it);
        // Clamped after the removal, so the index is the final place: moving a to 2 in [a,b,c,d]
        // gives [b,c,a,d], and a huge index means last.
        int i = std::max(0, std::min(index, static_cast<int>(list.size())));
        list.insert(list.begin() + i, item);
    };
    if (parent_) {
        move(parent_->children_, this);
        // Order does not alter the pose, yet this still raises `hasChanged` and the version
        // through the subtree. Reordering roots does not.
        MarkDirty();
    } else if (auto* s = Runtime::Get().FindScene(gameObject()->sceneHandle())) {
        move(s->roots, gameObject());
    }
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        // The first child with the name wins at each level, without backtracking: if it lacks the
        // next part, a later namesake is not tried.
        for (Transform* c : cur->children_)
            if (c->name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path = path.substr(slash + 1);
    }
    // Still at the start means the path was empty, which yields null.
    return cur == this ? nullptr : const_cast<Transform*>(cur);
}

// A transform counts as a child of itself; a null `other` gives false.
bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

void Transform::DetachChildren() {
    // Works on a copy because each SetParent erases from `children_`.
    auto kids = children_;
    for (Transform* c : kids) c->SetParent(nullptr, true);
}

}  // namespace engine
