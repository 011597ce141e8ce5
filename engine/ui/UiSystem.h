#pragma once
// The UI step of the frame. After LateUpdate: root canvases take the screen size and scale,
// layout groups and fitters run, rectangles are brought in line, and the draw list is built
// (headless too). In the render phase the list goes to the renderer's UI batch. Pointer
// events come in at the start of the frame (EventSystem).
#include <functional>
#include <memory>

#include "engine/render/Texture2D.h"
#include "engine/text/Font.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiDrawList.h"

namespace engine {

class Canvas;

class UiSystem {
public:
    static void EnsureRegistered();
    // Canvas sizes, layout, rectangle positions: everything raycasts and drawing need.
    static void UpdateLayout();
    // The draw list of every root canvas, in order.
    static void BuildDrawList();
    // UpdateLayout then BuildDrawList (the after-late step).
    static void Frame();
    // Hands the draw list to the UI batch (the render step).
    static void Submit();
    static const UiDrawList& drawList();

    // Graphics under a root canvas in drawing order, with the state their ancestors give them.
    struct Visit {
        Graphic* graphic;
        UiDrawContext context;     // alpha, clip (list unset)
        CanvasGroup::State group;  // combined canvas groups
        int depth;                 // drawing index within the canvas
    };
    static void ForEachGraphic(Canvas* root, const std::function<void(const Visit&)>& fn);

    // The texture of a font's atlas page, refreshed when the page has new glyphs.
    static std::shared_ptr<Texture2D> GlyphTexture(Font& font, int page);
    static void Reset();
};

}  // namespace engine
