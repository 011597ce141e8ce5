#pragma once
// The callback types passed across subsystems for completion, failure and change notices.
// All of them are the engine's multicast event: handlers run in the order they were added,
// invoking one with no handler does nothing, and a lambda converts to any of them.
//
//   void Show(XQ::VoidCallback onDone = nullptr);   ...   onDone.Invoke();
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Event.h"

namespace engine {
class Texture2D;
class Sprite;
struct Color;
}  // namespace engine

namespace XQ {

using VoidCallback = engine::Event<>;
using IntegerCallback = engine::Event<int>;
using LongCallback = engine::Event<int64_t>;
using StringCallback = engine::Event<const std::string&>;
using BooleanCallback = engine::Event<bool>;
using TextureCallback = engine::Event<const std::shared_ptr<engine::Texture2D>&>;
using SpriteCallback = engine::Event<const std::shared_ptr<engine::Sprite>&>;
using SpriteColorCallback = engine::Event<const std::shared_ptr<engine::Sprite>&, const engine::Color&>;

}  // namespace XQ
