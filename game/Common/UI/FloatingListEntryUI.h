#pragma once
// Keeps a pinned copy of one row of a scrolling list (the player's own leaderboard row) at the
// top or bottom edge of the visible area while the row is scrolled out of view, and fades the
// copy out while the row is in view.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/math/Vector2.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"

namespace XQ::Common::UI {

class FloatingListEntryUI : public engine::Component {
    ENGINE_COMPONENT(FloatingListEntryUI)
public:
    engine::Ref<engine::ScrollRect> scrollRect;
    engine::Ref<engine::RectTransform> targetEntry;  // the row to pin
    engine::Ref<engine::RectTransform> fixedEntry;   // the pinned copy over the list
    engine::Vector2 FixedEntryPosOffset;
    bool autoCloneTarget = false;
    bool alwaysShowBottomIfMissing = true;
    float transitionSpeed = 30.0f;  // per second
    bool moveFixedEntrySmoothly = false;
    ENGINE_FIELDS(scrollRect, targetEntry, fixedEntry, FixedEntryPosOffset, autoCloneTarget,
                  alwaysShowBottomIfMissing, transitionSpeed, moveFixedEntrySmoothly)

    engine::Ref<engine::RectTransform> scrollViewport;
    engine::Ref<engine::CanvasGroup> fixedEntryCanvas;

    // With autoCloneTarget the pinned copy is made anew from the row (replacing the copy made
    // from an earlier row).
    void SetTarget(engine::RectTransform* newTarget);
    // Whether the row's position lies inside the viewport on screen.
    bool IsTargetInView() const;

    void Awake() override;
    void Update() override;

private:
    void MakeCopy();
    void Fade(bool show, float t);
    void PlaceAtBottom(float t);
    void PlaceAtNearerEdge(float t);
    void MoveTo(engine::Vector3 worldEdgePoint, float offsetYSign, float t);
    float EdgeY(float side) const;

    engine::Ref<engine::GameObject> madeCopy_;
};

}  // namespace XQ::Common::UI
