/*
 * Checks materials, textures and sprites on a headless screen, from edits in memory to assets
 * loaded by path. Cases that need files create a ContentDir, write bytes into it and then load by
 * path without the extension, so the folder object has to stay alive until the loads are done.
 * Failures are judged twice, by the object that comes back and by the number of log entries, which
 * is why a LogCapture is opened or cleared just before the call under test.
 */
#include <stb_image_write.h>

#include "RenderTestUtil.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"

using engine::Color;
using engine::Color32;
using engine::Material;
using engine::Texture2D;

namespace {

class MaterialTextureTest : public RenderTest {};

// Builds the string from a range, not from a C string, so zero bytes inside the encoded image are
// kept.
std::string Bytes(const std::vector<std::uint8_t>& v) {
    return std::string(v.begin(), v.end());
}

TEST_F(MaterialTextureTest, MaterialPropertiesKeywordsAndShaders) {
    Material m(engine::Shader::Find("Standard"));
    EXPECT_EQ(m.shader()->kind(), engine::ShaderKind::Lit);
    EXPECT_EQ(m.color(), Color::white());
    m.set_color(Color::red());
    m.SetFloat("_Glossiness", 0.25f);
    m.SetColor("_EmissionColor", Color(0, 0, 1));
    m.set_mainTextureScale({4, 2});
    m.set_mainTextureOffset({0.5f, 0});
    EXPECT_EQ(m.GetColor("_Color"), Color::red());
    EXPECT_FLOAT_EQ(m.GetFloat("_Glossiness"), 0.25f);
    // An unset float reads as 0 without failing; HasProperty below is what tells "unset" from "set
    // to 0".
    EXPECT_FLOAT_EQ(m.GetFloat("_Missing"), 0.0f);
    EXPECT_TRUE(m.HasProperty("_EmissionColor"));
    EXPECT_FALSE(m.HasProperty("_Missing"));
    EXPECT_EQ(m.mainTextureScale(), engine::Vector2(4, 2));
    EXPECT_FALSE(m.IsKeywordEnabled("_EMISSION"));
    m.EnableKeyword("_EMISSION");
    EXPECT_TRUE(m.IsKeywordEnabled("_EMISSION"));
    m.DisableKeyword("_EMISSION");
    EXPECT_FALSE(m.IsKeywordEnabled("_EMISSION"));
    EXPECT_EQ(m.renderQueue(), 2000);
    EXPECT_EQ(engine::Shader::Find("Lit/Transparent")->renderQueue(), 3000);

    // An unknown shader name falls back to the lit kind with one warning, so the result can be
    // dereferenced. The capture starts here so that the earlier lookups don't count.
    engine::LogCapture logs;
    auto odd = engine::Shader::Find("Custom/Whatever");
    EXPECT_EQ(odd->kind(), engine::ShaderKind::Lit);
    EXPECT_EQ(logs.Count(engine::LogLevel::Warning), 1);
}

TEST_F(MaterialTextureTest, RendererInstanceMaterialsLeaveTheSharedOneAlone) {
    auto shared = std::make_shared<Material>();
    auto* go = engine::GameObject::Create("Car");
    auto* r = go->AddComponent<engine::MeshRenderer>();
    // Both slots hold the same material, so the checks below can show that copies are made per
    // slot.
    r->sharedMaterials = {shared, shared};
    auto own = r->material();
    EXPECT_NE(own, shared);
    EXPECT_EQ(r->material(), own);  // made once
    own->set_color(Color::blue());
    EXPECT_EQ(shared->color(), Color::white());
    // The copy has taken over slot 0, so the shared accessor now returns it as well.
    EXPECT_EQ(r->sharedMaterial(), own);
    // materials() gives each remaining slot its own copy: slot 0 already has one and keeps it,
    // slot 1 still held the shared material and gets a new one.
    auto all = r->materials();
    EXPECT_EQ(all[0], own);
    EXPECT_NE(all[1], shared);
    r->set_castShadows(false);
    EXPECT_EQ(r->shadowCastingMode, engine::ShadowCastingMode::Off);
}

TEST_F(MaterialTextureTest, PixelsReadWriteWrapAndPngRoundTrip) {
    // Valid texels are x 0 to 2 and y 0 to 1. The unequal sides would expose swapped width and
    // height.
    Texture2D t(3, 2);
    t.SetPixel(0, 0, Color::red());
    t.SetPixel(2, 1, Color(0, 1, 0, 0.5f));
    t.SetPixel(7, 7, Color::blue());  // ignored
    EXPECT_EQ(t.GetPixel32(0, 0), Color32(255, 0, 0, 255));
    t.wrapMode = engine::TextureWrapMode::Repeat;
    // Repeat wraps each axis by its size: 3 mod 3 = 0 and 2 mod 2 = 0, which is the red texel.
    EXPECT_EQ(t.GetPixel32(3, 2), Color32(255, 0, 0, 255));
    t.wrapMode = engine::TextureWrapMode::Clamp;
    // Clamp stops at the last texel of each axis, so (5, 5) reads (2, 1).
    EXPECT_EQ(t.GetPixel32(5, 5), t.GetPixel32(2, 1));
    auto before = t.version();
    t.Apply();
    EXPECT_GT(t.version(), before);
    EXPECT_EQ(t.nativeTexture(), 0u);  // no context headless

    engine::LogCapture logs;
    // A 3x2 texture needs 6 colours and gets 5. Nothing is written, so texel (0, 0) stays red
    // instead of turning white.
    t.SetPixels(std::vector<Color>(5, Color::white()));  // wrong size: refused
    EXPECT_EQ(logs.Count(engine::LogLevel::Error), 1);
    EXPECT_EQ(t.GetPixel32(0, 0), Color32(255, 0, 0, 255));

    auto png = t.EncodeToPNG();
    // Starts at another size on purpose: LoadImage has to take the dimensions from the file. The
    // half-transparent green texel makes the comparison cover alpha too.
    Texture2D back(1, 1);
    ASSERT_TRUE(back.LoadImage(png));
    EXPECT_EQ(back.width(), 3);
    EXPECT_EQ(back.height(), 2);
    EXPECT_EQ(back.GetPixels32(), t.GetPixels32());  // rows kept bottom to top
}

TEST_F(MaterialTextureTest, TexturesLoadFromPngAndJpegAndBrokenOnesShowMagenta) {
    ContentDir content;
    Texture2D src(4, 4);
    src.Fill(Color(0, 0, 1));
    // y counts from the bottom, so y = 3 is the first row stored in the PNG. If loading did not
    // flip the rows back, red would turn up at (0, 0).
    src.SetPixel(0, 3, Color::red());  // top-left in the file
    content.Write("Tex/Blue.png", Bytes(src.EncodeToPNG()));
    std::vector<std::uint8_t> jpg;
    std::vector<unsigned char> rgb(16 * 16 * 3, 0);
    for (size_t i = 0; i < rgb.size(); i += 3) rgb[i + 1] = 255;  // green
    // The encoder may deliver its output in several pieces, so the callback appends to the vector
    // passed as context and must not overwrite it.
    stbi_write_jpg_to_func(
        [](void* c, void* d, int n) {
            auto* v = static_cast<std::vector<std::uint8_t>*>(c);
            v->insert(v->end(), static_cast<std::uint8_t*>(d), static_cast<std::uint8_t*>(d) + n);
        },
        &jpg, 16, 16, 3, rgb.data(), 90);
    content.Write("Tex/Green.jpg", Bytes(jpg));
    // The PNG signature is intact but no valid chunk follows, so the file exists and still can't
    // be decoded.
    content.Write("Tex/Broken.png", "\x89PNG\r\n\x1a\nthis is not the rest of a png");

    auto blue = engine::Resources::Load<Texture2D>("Tex/Blue");
    ASSERT_NE(blue, nullptr);
    EXPECT_EQ(blue->GetPixel32(0, 3), Color32(255, 0, 0, 255));
    EXPECT_EQ(blue->GetPixel32(1, 1), Color32(0, 0, 255, 255));
    auto green = engine::Resources::Load<Texture2D>("Tex/Green");
    ASSERT_NE(green, nullptr);
    EXPECT_EQ(green->width(), 16);
    // JPEG is lossy, hence bounds instead of exact colours.
    EXPECT_GT(green->GetPixel(8, 8).g, 0.9f);
    EXPECT_LT(green->GetPixel(8, 8).r, 0.1f);

    engine::LogCapture logs;
    // A missing file is null without an error, while a file that exists but can't be decoded gives
    // a magenta placeholder and one error.
    EXPECT_EQ(engine::Resources::Load<Texture2D>("Tex/Missing"), nullptr);
    EXPECT_EQ(logs.Count(engine::LogLevel::Error), 0);
    auto broken = engine::Resources::Load<Texture2D>("Tex/Broken");
    ASSERT_NE(broken, nullptr);
    EXPECT_TRUE(broken->isPlaceholder());
    EXPECT_EQ(broken->GetPixel32(0, 0), Color32(255, 0, 255, 255));
    EXPECT_EQ(logs.Count(engine::LogLevel::Error), 1);
    logs.Clear();
    // Unlike Load, this never-null route treats a missing file as an error.
    auto ref = Texture2D::LoadOrPlaceholder("Tex/Missing");
    EXPECT_TRUE(ref->isPlaceholder());
    EXPECT_EQ(logs.Count(engine::LogLevel::Error), 1);

    Texture2D t(2, 2);
    logs.Clear();
    EXPECT_FALSE(t.LoadImage({}));
    EXPECT_EQ(t.width(), 2);
    EXPECT_EQ(logs.Count(engine::LogLevel::Error), 1);

    // The requested type decides what the path yields: the same PNG becomes a sprite covering the
    // whole 4x4 image.
    auto sprite = engine::Resources::Load<engine::Sprite>("Tex/Blue");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->rect, engine::Rect(0, 0, 4, 4));
    EXPECT_EQ(engine::Resources::Load<engine::Sprite>("Tex/Missing"), nullptr);
}

TEST_F(MaterialTextureTest, MaterialFilesAndSprites) {
    ContentDir content;
    Texture2D src(2, 2);
    src.Fill(Color::white());
    content.Write("Tex/White.png", Bytes(src.EncodeToPNG()));
    content.Write(
        "Mat/Road.mat.json",
        R"({"shader": "Unlit", "color": [1, 0.5, 0], "mainTexture": "Tex/White", "mainTextureScale": [4, 4],
                      "floats": {"_Cutoff": 0.3}, "keywords": ["_EMISSION"]})");
    // The shader must be a string; a number makes the whole material unusable, and loading then
    // gives a magenta material instead of null.
    content.Write("Mat/Bad.mat.json", R"({"shader": 5})");
    content.Write("Mat/NoTex.mat.json", R"({"mainTexture": "Tex/Gone"})");
    auto road = engine::Resources::Load<Material>("Mat/Road");
    ASSERT_NE(road, nullptr);
    EXPECT_EQ(road->shader()->kind(), engine::ShaderKind::Unlit);
    // The file lists three colour components; alpha is filled in as 1.
    EXPECT_EQ(road->color(), Color(1, 0.5f, 0, 1));
    EXPECT_EQ(road->mainTextureScale(), engine::Vector2(4, 4));
    EXPECT_TRUE(road->IsKeywordEnabled("_EMISSION"));
    EXPECT_FLOAT_EQ(road->GetFloat("_Cutoff"), 0.3f);
    ASSERT_NE(road->mainTexture(), nullptr);
    EXPECT_EQ(road->mainTexture()->width(), 2);

    engine::LogCapture logs;
    auto bad = engine::Resources::Load<Material>("Mat/Bad");
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->color(), Color::magenta());
    EXPECT_EQ(logs.Count(engine::LogLevel::Error), 1);
    logs.Clear();
    auto noTex = engine::Resources::Load<Material>("Mat/NoTex");
    // Only the texture is replaced here, the material itself loads. The cast is needed because
    // isPlaceholder is asked of a Texture2D.
    auto tex = std::dynamic_pointer_cast<Texture2D>(noTex->mainTexture());
    ASSERT_NE(tex, nullptr);
    EXPECT_TRUE(tex->isPlaceholder());
    EXPECT_EQ(logs.Count(engine::LogLevel::Error), 1);

    auto atlas = std::make_shared<Texture2D>(64, 32);
    // The pivot is given as a fraction and stored in pixels: 0.5 * 32 = 16 and 0.25 * 32 = 8. In
    // the 64x32 atlas the rect starts at u = 16 / 64 = 0.25 and spans 32 / 64 = 0.5. At 32 pixels
    // per unit it is 1 unit wide.
    auto s = engine::Sprite::Create(atlas, engine::Rect(16, 0, 32, 32), {0.5f, 0.25f}, 32, {2, 2, 2, 2});
    EXPECT_EQ(s->pivot, engine::Vector2(16, 8));
    EXPECT_EQ(s->normalizedPivot(), engine::Vector2(0.5f, 0.25f));
    EXPECT_EQ(s->uvRect(), engine::Rect(0.25f, 0, 0.5f, 1));
    EXPECT_EQ(s->worldSize(), engine::Vector2(1, 1));
    // The rect is cut to the atlas: 64 - 48 = 16 columns remain, and 32 rows.
    auto clipped = engine::Sprite::Create(atlas, engine::Rect(48, 0, 64, 64));
    EXPECT_EQ(clipped->rect, engine::Rect(48, 0, 16, 32));
    EXPECT_EQ(engine::Sprite::Create(nullptr, engine::Rect(0, 0, 4, 4))->texture, Texture2D::whiteTexture());
}

}  // namespace
