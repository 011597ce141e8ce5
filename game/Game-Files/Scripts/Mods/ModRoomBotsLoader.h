#pragma once
// Fills a mode room with its bot cars. The modes are not in the game yet: outside a mode room
// there is nothing to load, and there are no mode rooms.
class ModRoomBotsLoader {
public:
    static void Load() {}
};
