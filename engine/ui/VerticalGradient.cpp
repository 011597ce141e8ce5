/*
 * Tints quads by corner height in two passes: the first finds the vertical extent of all affected
 * quads together, the second multiplies each corner's colour by the blend for its height.
 */
#include "engine/ui/VerticalGradient.h"

#include <algorithm>

namespace engine {

void VerticalGradient::ModifyQuads(std::vector<UiQuad>& quads, size_t first) {
    if (!isActiveAndEnabled() || first >= quads.size()) return;
    float lo = 1e30f, hi = -1e30f;
    for (size_t i = first; i < quads.size(); ++i)
        for (const Vector2& p : quads[i].pos) {
            lo = std::min(lo, p.y);
            hi = std::max(hi, p.y);
        }
    const float span = hi - lo;
    for (size_t i = first; i < quads.size(); ++i) {
        UiQuad& q = quads[i];
        for (size_t k = 0; k < 4; ++k) {
            // With lo 10 and span 20, a corner at y 15 gets t 0.25. Without height there is
            // nothing to divide by, so t is 1, the top colour.
            const float t = span > 1e-6f ? (q.pos[k].y - lo) / span : 1.0f;
            const Color g = Color::Lerp(bottomColor, topColor, t);
            const Color& c = q.cornerColors[k];
            q.cornerColors[k] = Color(c.r * g.r, c.g * g.g, c.b * g.b, c.a * g.a);
        }
    }
}

}  // namespace engine
