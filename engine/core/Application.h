#pragma once
// The running application: quitting, identity, and where its data lives.
#include <string>

#include "engine/core/Event.h"

namespace engine {

enum class RuntimePlatform { LinuxPlayer, Android, Headless };

class Application {
public:
    // Asks the loop to stop after this frame; OnApplicationQuit hooks run first.
    static void Quit(int exitCode = 0);
    static bool quitRequested();
    static int exitCode();
    static bool isQuitting();
    static bool isPlaying() { return true; }
    static bool isMobilePlatform();
    static RuntimePlatform platform();
    static void set_platform(RuntimePlatform p);

    static std::string version();
    static void set_version(std::string v);
    static std::string identifier();
    static void set_identifier(std::string id);
    static std::string productName() { return "cargame"; }
    // The user's data folder: $CARGAME_DATA, else $XDG_DATA_HOME/cargame, else ~/.local/share/cargame.
    static std::string persistentDataPath();
    static int targetFrameRate;
    static bool runInBackground;

    static Event<> quitting;
    // Foreground/background notices (phone pause).
    static Event<bool> focusChanged;

    static void Reset();
};

}  // namespace engine
