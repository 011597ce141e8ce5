/*
 * Checks room membership once, in Awake, and destroys the object when the flag for that state is
 * set.
 */
#include "game/Game-Files/Scripts/Maps/OnlineObjectRemover.h"

#include "engine/core/GameObject.h"
#include "game/Networking/NetworkSession.h"

void OnlineObjectRemover::Awake() {
    const bool inRoom = XQ::Photon::NetworkSession::InRoom();
    if ((inRoom && DestroyIfOnline) || (!inRoom && DestroyIfOffline)) engine::Object::Destroy(gameObject());
}
