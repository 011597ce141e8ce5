/*
 * Builds shadows and outlines by inserting tinted, shifted copies of a graphic's quads ahead of
 * the originals, so that the originals are drawn over them. Both effects touch only the quads from
 * first onwards and share AddCopies.
 */
#include "engine/ui/Shadow.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/Outline.h"

namespace engine {

// The range is copied out before the insert, because inserting into the vector can move its
// storage.
void Shadow::AddCopies(std::vector<UiQuad>& quads, size_t first, size_t end, Vector2 offset) const {
    std::vector<UiQuad> copies(quads.begin() + static_cast<long>(first),
                               quads.begin() + static_cast<long>(end));
    for (UiQuad& q : copies) {
        for (Vector2& p : q.pos) p += offset;
        Color c = effectColor;
        // Lets the copy fade with its source: effect alpha 0.5 on a quad of alpha 0.8 gives 0.4.
        if (useGraphicAlpha) c.a *= q.color.a;
        q.color = c;
    }
    quads.insert(quads.begin() + static_cast<long>(first), copies.begin(), copies.end());
}

namespace {
// Converts effect distances to the root canvas's scale; without a canvas they are used as they
// are.
float ScaleOf(const Component* c) {
    Canvas* cv = c->gameObject()->GetComponentInParent<Canvas>(true);
    return cv ? cv->rootCanvas()->scaleFactor() : 1.0f;
}
}  // namespace

void Shadow::ModifyQuads(std::vector<UiQuad>& quads, size_t first) {
    if (!isActiveAndEnabled() || first >= quads.size()) return;
    AddCopies(quads, first, quads.size(), effectDistance * ScaleOf(this));
}

void Outline::ModifyQuads(std::vector<UiQuad>& quads, size_t first) {
    if (!isActiveAndEnabled() || first >= quads.size()) return;
    const Vector2 d = effectDistance * ScaleOf(this);
    const Vector2 offsets[4] = {{d.x, d.y}, {d.x, -d.y}, {-d.x, d.y}, {-d.x, -d.y}};
    // Each pass puts its copies in front; the originals stay last (on top), so the source
    // range moves back by one set each time.
    const size_t n = quads.size() - first;
    for (int i = 0; i < 4; ++i) {
        const size_t src = first + static_cast<size_t>(i) * n;
        std::vector<UiQuad> originals(quads.begin() + static_cast<long>(src),
                                      quads.begin() + static_cast<long>(src + n));
        // AddCopies leaves the tinted set in the first n entries of tmp, and only those are
        // inserted; the originals are already in quads. Ten quads end up as fifty after the four
        // passes.
        std::vector<UiQuad> tmp = originals;
        AddCopies(tmp, 0, n, offsets[i]);
        quads.insert(quads.begin() + static_cast<long>(first), tmp.begin(),
                     tmp.begin() + static_cast<long>(n));
    }
}

}  // namespace engine
