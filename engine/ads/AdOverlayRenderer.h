#pragma once
// Draws AdOverlay's views through the renderer's UI batch, over the game's own UI: the banner
// strips, then the full-screen card, then the consent dialog, each marked as a test advert.
// Runs in the render phase while anything is on screen; headless the batch is still filled,
// so tests can read what was drawn.
namespace engine::ads {

class AdOverlayRenderer {
public:
    // Submits this frame's overlay quads (the loop does this; tests may call it).
    static void Draw();
    // Off: nothing is drawn (the views and taps keep working).
    static void set_enabled(bool on);
    static bool enabled();
    static void Reset();
};

}  // namespace engine::ads
