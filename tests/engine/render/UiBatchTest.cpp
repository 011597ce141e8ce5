/*
 * Queues quads and triangles through static UiBatch calls and inspects the command and vertex
 * lists they build up. Neighbouring calls share a command while their texture and clip stay the
 * same. The lists last until PlayerLoop::Step ends the frame, so they are read before the step,
 * and afterwards only the previous frame's count remains.
 */
#include "RenderTestUtil.h"
#include "engine/core/Log.h"
#include "engine/render/Texture2D.h"
#include "engine/render/UiBatch.h"

using engine::UiBatch;

namespace {

class UiBatchTest : public RenderTest {};

TEST_F(UiBatchTest, MergesLikeCallsKeepsOrderAndClearsEachFrame) {
    auto tex = std::make_shared<engine::Texture2D>(2, 2);
    engine::Rect clip(0, 0, 50, 50);
    UiBatch::DrawQuad(engine::Rect(0, 0, 10, 10), engine::Color::white());
    UiBatch::DrawQuad(engine::Rect(10, 0, 10, 10), engine::Color::red());  // same state: merged
    UiBatch::DrawQuad(engine::Rect(0, 0, 10, 10), engine::Color::white(), tex);
    UiBatch::DrawQuad(engine::Rect(0, 0, 10, 10), engine::Color::white(), tex, engine::Rect(0, 0, 1, 1),
                      &clip);
    UiBatch::DrawQuad(engine::Rect(0, 0, 10, 10), engine::Color::white());
    ASSERT_EQ(UiBatch::commands().size(), 4u);
    EXPECT_EQ(UiBatch::commands()[0].indexCount, 12u);
    EXPECT_EQ(UiBatch::commands()[1].texture, tex);
    EXPECT_EQ(*UiBatch::commands()[2].clip, clip);
    // Indices run on across commands: 12 for the merged pair, then 6 for each of the next two
    // quads, so the fourth command starts at 12 + 6 + 6 = 24.
    EXPECT_EQ(UiBatch::commands()[3].firstIndex, 24u);
    EXPECT_EQ(UiBatch::vertices()[4].color, engine::Color32(255, 0, 0, 255));
    EXPECT_EQ(UiBatch::vertices()[5].position, engine::Vector2(10, 10));  // top-left of the second quad
    engine::PlayerLoop::Step(1);
    EXPECT_TRUE(UiBatch::commands().empty());
    EXPECT_EQ(UiBatch::lastFrameCommandCount(), 4);
}

TEST_F(UiBatchTest, BadIndicesDropTheCallAndEmptyClipsDrawNothing) {
    engine::LogCapture logs;
    engine::UiVertex v[3] = {};
    std::uint32_t bad[3] = {0, 1, 3};
    // Three vertices allow indices 0 to 2, so the 3 is out of range and the whole call is refused
    // with one logged error.
    UiBatch::DrawTriangles(v, bad);
    EXPECT_TRUE(UiBatch::commands().empty());
    EXPECT_EQ(logs.Count(engine::LogLevel::Error), 1);
    engine::Rect empty(5, 5, 0, 10);
    UiBatch::DrawQuad(engine::Rect(0, 0, 1, 1), engine::Color::white(), nullptr, engine::Rect(0, 0, 1, 1),
                      &empty);
    EXPECT_TRUE(UiBatch::commands().empty());
}

}  // namespace
