/*
 * Finds the screen box around one graphic's quads by scanning the whole list; the first matching
 * corner seeds both limits, and clip rectangles are not taken into account.
 */
#include "engine/ui/UiDrawList.h"

#include <algorithm>

namespace engine {

Rect UiDrawList::BoundsOf(const Component* owner) const {
    bool any = false;
    Vector2 lo, hi;
    for (const UiQuad& q : quads) {
        if (q.owner != owner) continue;
        for (const Vector2& p : q.pos) {
            if (!any) {
                lo = hi = p;
                any = true;
            }
            lo = Vector2::Min(lo, p);
            hi = Vector2::Max(hi, p);
        }
    }
    return any ? Rect::MinMaxRect(lo.x, lo.y, hi.x, hi.y) : Rect();
}

}  // namespace engine
