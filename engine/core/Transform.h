/*
 * Declares the component that places an object relative to its parent and links it into the tree.
 * Local setters store directly, while world setters first convert into the parent's space; both
 * end by marking the subtree stale. Const getters refresh the cached world values when needed, and
 * readers can detect changes through `hasChanged`, `version()` or the OnPoseChanged hook.
 */
#pragma once
// Position, rotation and scale in a hierarchy. World values are cached and recomputed when
// the transform or one of its parents changes.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {

// Whether an offset or turn is taken along the world's axes or the object's own.
enum class Space { World, Self };

class Transform : public Component {
public:
    Transform();
    ~Transform() override;
    const char* typeName() const override { return "Transform"; }
    bool isBehaviour() const override { return false; }

    // ---- local ----
    Vector3 localPosition() const { return localPosition_; }
    void set_localPosition(Vector3 v);
    Quaternion localRotation() const { return localRotation_; }
    void set_localRotation(Quaternion q);
    Vector3 localScale() const { return localScale_; }
    void set_localScale(Vector3 v);
    // Derived from the quaternion, so the angles read back need not be the ones that were set.
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void set_localEulerAngles(Vector3 e) { set_localRotation(Quaternion::Euler(e)); }
    void SetLocalPositionAndRotation(Vector3 p, Quaternion q);

    // ---- world ----
    Vector3 position() const;
    void set_position(Vector3 v);
    Quaternion rotation() const;
    void set_rotation(Quaternion q);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void set_eulerAngles(Vector3 e) { set_rotation(Quaternion::Euler(e)); }
    // A per-axis product up the chain, exact only where no rotated child sits under uneven scale.
    Vector3 lossyScale() const;
    void SetPositionAndRotation(Vector3 p, Quaternion q);
    // Refers to the cache itself: a later recompute changes what the reference shows, so copy it
    // to keep an old pose.
    const Matrix4x4& localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const;

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }
    void set_forward(Vector3 f) { set_rotation(Quaternion::LookRotation(f)); }
    // Measured from the world's up axis, not the current pose, so any earlier heading is replaced.
    void set_up(Vector3 u) { set_rotation(Quaternion::FromToRotation(Vector3::up(), u)); }
    void set_right(Vector3 r) { set_rotation(Quaternion::FromToRotation(Vector3::right(), r)); }

    Vector3 TransformPoint(Vector3 p) const;
    Vector3 InverseTransformPoint(Vector3 p) const;
    // Rotation only, keeping the length. TransformVector applies scale as well, and TransformPoint
    // adds position too.
    Vector3 TransformDirection(Vector3 d) const { return rotation() * d; }
    Vector3 InverseTransformDirection(Vector3 d) const { return Quaternion::Inverse(rotation()) * d; }
    Vector3 TransformVector(Vector3 v) const;
    Vector3 InverseTransformVector(Vector3 v) const;

    void Translate(Vector3 t, Space relativeTo = Space::Self);
    void Rotate(Vector3 euler, Space relativeTo = Space::Self);
    void Rotate(Vector3 axis, float angle, Space relativeTo = Space::Self);
    void RotateAround(Vector3 point, Vector3 axis, float angle);
    void LookAt(Vector3 target, Vector3 worldUp = Vector3::up());
    void LookAt(const Transform* target, Vector3 worldUp = Vector3::up());

    // ---- hierarchy ----
    Transform* parent() const { return parent_; }
    void set_parent(Transform* p) { SetParent(p, true); }
    // Keeps the world pose when worldPositionStays, else keeps the local values.
    void SetParent(Transform* p, bool worldPositionStays = true);
    Transform* root() const;
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    // The live list; reparenting or reordering while iterating it invalidates iterators, so loop
    // over a copy.
    const std::vector<Transform*>& children() const { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    // Relies on SetSiblingIndex clamping to the end of the list.
    void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
    // A child by name, or a path "a/b/c" below this transform.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform* other) const;
    void DetachChildren();

    // Set whenever the pose changes; whoever reads it clears it.
    bool hasChanged = false;
    // Grows whenever this transform's world pose changes (own or a parent's change).
    uint64_t version() const { return version_; }

protected:
    // Subclasses (layout rectangles) hear of changes to the pose or the parent.
    virtual void OnPoseChanged() {}

private:
    friend class GameObject;
    friend class Runtime;
    // Must follow every write to a local field or to `parent_`, or the getters go on returning old
    // world values.
    void MarkDirty();
    void UpdateWorld() const;
    void Unlink();

    Vector3 localPosition_;
    Quaternion localRotation_ = Quaternion::identity();
    Vector3 localScale_ = Vector3::one();
    // Links do not own. The destructor neither unlinks nor deletes children, so whoever destroys a
    // transform must deal with both sides.
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    // Starts true so the first world read computes the cache. Const getters write these mutable
    // fields, so even reads need one thread.
    mutable bool dirty_ = true;
    mutable Vector3 worldPosition_;
    mutable Quaternion worldRotation_ = Quaternion::identity();
    mutable Vector3 worldScale_ = Vector3::one();
    mutable Matrix4x4 localToWorld_ = Matrix4x4::identity();
    // Starts at 1, so a reader that remembers 0 sees the first pose as a change.
    uint64_t version_ = 1;
};

}  // namespace engine
