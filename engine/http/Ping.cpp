/*
 * Starts the ping during construction; address_ must be initialised before probe_, which reads it.
 */
#include "engine/http/Ping.h"

namespace engine {

Ping::Ping(std::string address) : address_(std::move(address)), probe_(Network::StartPing(address_)) {}

Ping::~Ping() = default;

}  // namespace engine
