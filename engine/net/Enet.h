#pragma once
// One-time ENet start-up shared by the client layer and the room server.
namespace engine::net {
// Safe from any thread; false when ENet cannot start (then nothing networked works).
bool EnsureEnet();
}  // namespace engine::net
