#pragma once
// The layout rectangle of a UI element: anchors (fractions of the parent's rectangle), a
// pivot, an anchored position and a size delta. The plain transform's local position follows
// from them and is kept in step both ways (moving the transform moves the anchored position).
//
//   rect size        = parent size * (anchorMax - anchorMin) + sizeDelta
//   pivot position   = parent rect min + parent size * lerp(anchorMin, anchorMax, pivot) + anchoredPosition
//   offsetMin / Max  = the rectangle's corners relative to its anchor corners
//
// Add it with GameObject::AddComponent<RectTransform>() (it replaces the plain transform).
#include <array>
#include <utility>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"

namespace engine {

class Graphic;
class CanvasGroup;
class LayoutElement;
class BaseMeshEffect;
class ILayoutElement;
class ILayoutController;

// The UI parts found on one object, looked up once per change of its component list (the
// layout and drawing walk every object each frame).
struct UiRoles {
    uint64_t key = 0;
    Graphic* graphic = nullptr;  // the first graphic
    std::vector<CanvasGroup*> groups;
    std::vector<LayoutElement*> layoutElements;
    std::vector<std::pair<Component*, ILayoutElement*>> elements;  // by layout priority
    std::vector<std::pair<Component*, ILayoutController*>> selfControllers, groupControllers;
    std::vector<BaseMeshEffect*> effects;
    Component* clip = nullptr;  // a Mask or RectMask2D
    Component* mask = nullptr;  // a Mask
};

class RectTransform : public Transform {
    ENGINE_COMPONENT(RectTransform)
public:
    enum class Axis { Horizontal, Vertical };
    enum class Edge { Left, Right, Top, Bottom };

    RectTransform();

    Vector2 anchorMin() const { return anchorMin_; }
    void set_anchorMin(Vector2 v);
    Vector2 anchorMax() const { return anchorMax_; }
    void set_anchorMax(Vector2 v);
    Vector2 anchoredPosition() const { return anchoredPosition_; }
    void set_anchoredPosition(Vector2 v);
    Vector2 sizeDelta() const { return sizeDelta_; }
    void set_sizeDelta(Vector2 v);
    Vector2 pivot() const { return pivot_; }
    void set_pivot(Vector2 v);
    Vector3 anchoredPosition3D() const;
    void set_anchoredPosition3D(Vector3 v);
    Vector2 offsetMin() const { return anchoredPosition_ - Vector2::Scale(sizeDelta_, pivot_); }
    void set_offsetMin(Vector2 v);
    Vector2 offsetMax() const {
        return anchoredPosition_ + Vector2::Scale(sizeDelta_, Vector2(1, 1) - pivot_);
    }
    void set_offsetMax(Vector2 v);
    // All at once (one update of the children).
    void Set(Vector2 anchorMin, Vector2 anchorMax, Vector2 anchoredPosition, Vector2 sizeDelta,
             Vector2 pivot);

    // The rectangle in local space (relative to the pivot).
    Rect rect() const;
    // Corners in world space: bottom-left, top-left, top-right, bottom-right.
    std::array<Vector3, 4> GetWorldCorners() const;
    std::array<Vector3, 4> GetLocalCorners() const;
    // Sizes one axis keeping the anchors (sizeDelta changes).
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // Anchors to one parent edge with an inset and a size.
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);
    // Stretches over the whole parent.
    void StretchToParent();

    // Screen pixels (origin bottom-left) to a point in this rectangle's local space, through
    // its canvas; false when the point misses the canvas plane.
    bool ScreenPointToLocalPoint(Vector2 screen, Vector2& local) const;
    // A local point (relative to the pivot) to screen pixels.
    Vector2 LocalPointToScreenPoint(Vector2 local) const;
    // Whether a screen point falls inside the rectangle (edges included).
    bool ContainsScreenPoint(Vector2 screen) const;

    // The parent's rectangle (a root rectangle: its own size around its position).
    Rect parentRect() const;
    RectTransform* parentRectTransform() const;

    // Brings the local position in line with the layout values (done by the UI step for
    // every rectangle; call it after changing values of the parent chain by hand).
    void SyncLocalPosition();
    // The same for this rectangle and every rectangle under it.
    void SyncTree();

    // The UI components on this object (refreshed when its components change).
    const UiRoles& roles() const;

    // Grows whenever this rectangle's size or anchors change (layout caches use it).
    uint64_t layoutVersion() const { return layoutVersion_; }

    template <class Self_, class Visitor_>
    static void VisitFields(Self_& self, Visitor_& v) {
        v("anchorMin", self.anchorMin_);
        v("anchorMax", self.anchorMax_);
        v("anchoredPosition", self.anchoredPosition_);
        v("sizeDelta", self.sizeDelta_);
        v("pivot", self.pivot_);
    }

protected:
    void OnPoseChanged() override;

private:
    void Changed(bool sizeChanged);
    Vector2 AnchorReference() const;

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 anchoredPosition_;
    Vector2 sizeDelta_{100.0f, 100.0f};
    Vector2 pivot_{0.5f, 0.5f};
    void InvalidateRect() const { rectValid_ = false; }
    Vector3 syncedLocal_;
    mutable Rect rectCache_;
    mutable bool rectValid_ = false;
    mutable UiRoles roles_;
    bool syncing_ = false;
    bool synced_ = false;
    uint64_t layoutVersion_ = 1;
};

}  // namespace engine
